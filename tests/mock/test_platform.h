// What the tests ask of the platform where Windows and POSIX answer differently.
#pragma once

#include <QProcess>
#include <QString>

namespace quorvel::test {

// Whether the process `pid` is still running (a zombie awaiting its parent counts as ended).
[[nodiscard]] bool processIsRunning(qint64 pid);

// Puts `program` at `path`, so that a search of the folder's programs finds it by that name: a
// symbolic link on POSIX, a copy on Windows (where Qt's link is a shortcut file).
[[nodiscard]] bool placeProgram(const QString &program, const QString &path);

// Starts `process` without a terminal (a session of its own on POSIX) or console (Windows), as a
// scheduler starts it.
void startWithoutTerminal(QProcess &process);

// Puts the folder `folder` at `path` for a test to read: a symbolic link on POSIX, a copy of its
// files on Windows.
[[nodiscard]] bool placeFolder(const QString &folder, const QString &path);

// The environment variable that names the user's configuration folder: XDG_CONFIG_HOME on
// POSIX, LOCALAPPDATA on Windows.
[[nodiscard]] const char *userConfigVariable();

// A file's permissions as POSIX modes: on Windows 0600 for a file whose protected access list
// lets its user alone in, else 0666 (others may do what the folder's list allows); -1 when the
// file cannot be looked at.
[[nodiscard]] int fileMode(const QString &path);

// The mode fileMode() reports on this platform for a file given `posixMode`.
[[nodiscard]] int platformMode(int posixMode);

// Sets a file's mode where the platform has modes; does nothing on Windows.
[[nodiscard]] bool setFileMode(const QString &path, int mode);

// The system's words for a path whose folder does not exist.
[[nodiscard]] QString missingFolderReason();

// Ends a test program with `status`: by exit() on POSIX; on Windows by terminating the process
// once its output is flushed, without the exit handlers (gui_test_main.h says why).
[[noreturn]] void endTestProgram(int status);

} // namespace quorvel::test
