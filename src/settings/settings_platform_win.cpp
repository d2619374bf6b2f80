// The settings files on Windows: CR LF line ends as Notepad writes them, and the user's
// configuration in the local (not roaming) application data folder, since the passphrase in it
// belongs to this machine's settings files.
#include "settings/settings_platform.h"

#include <QStandardPaths>

namespace quorvel::settings_platform {

QLatin1StringView lineEnd() {
    return QLatin1StringView("\r\n");
}

// Qt answers FOLDERID_LocalAppData (%LOCALAPPDATA%) for the generic configuration on Windows.
QString userConfigFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace quorvel::settings_platform
