// What the settings files do differently on each platform (settings_platform_posix.cpp,
// settings_platform_win.cpp): the line end they are written with, and the user's own folder for
// the per-user settings passphrase.
#pragma once

#include <QLatin1StringView>
#include <QString>

namespace quorvel::settings_platform {

// "\r\n" on Windows, "\n" elsewhere; reading takes every line end.
QLatin1StringView lineEnd();

// The folder of the user's own configuration: $XDG_CONFIG_HOME or ~/.config on POSIX,
// %LOCALAPPDATA% on Windows.
QString userConfigFolder();

} // namespace quorvel::settings_platform
