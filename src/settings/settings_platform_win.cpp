// The settings files on Windows: CR LF line ends as Notepad writes them, and the user's
// configuration in the local (not roaming) application data folder, since the passphrase in it
// belongs to this machine's settings files.
#include "settings/settings_platform.h"

#include <QDir>
#include <QStandardPaths>

namespace quorvel::settings_platform {

QLatin1StringView lineEnd() {
    return QLatin1StringView("\r\n");
}

// %LOCALAPPDATA%, which Windows sets for every user's processes; Qt's answer for the generic
// configuration (FOLDERID_LocalAppData) where it is unset.
QString userConfigFolder() {
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    if (!local.isEmpty())
        return QDir::fromNativeSeparators(local);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

} // namespace quorvel::settings_platform
