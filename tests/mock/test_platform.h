// What the tests ask of the platform where Windows and POSIX answer differently.
#pragma once

#include <QString>

namespace quorvel::test {

// Whether the process `pid` is still running (a zombie awaiting its parent counts as ended).
[[nodiscard]] bool processIsRunning(qint64 pid);

// Puts `program` at `path`, so that a search of the folder's programs finds it by that name: a
// symbolic link on POSIX, a copy on Windows (where Qt's link is a shortcut file).
[[nodiscard]] bool placeProgram(const QString &program, const QString &path);

// The environment variable that names the user's configuration folder: XDG_CONFIG_HOME on
// POSIX, LOCALAPPDATA on Windows.
[[nodiscard]] const char *userConfigVariable();

} // namespace quorvel::test
