// The settings files on POSIX: line feeds, and the user's configuration under ~/.config.
#include "settings/settings_platform.h"

#include <QStandardPaths>

namespace quorvel::settings_platform {

QLatin1StringView lineEnd() {
    return QLatin1StringView("\n");
}

QString userConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace quorvel::settings_platform
