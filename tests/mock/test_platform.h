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

// Sets the environment variable `name` to `value` as the platform's programs see text: UTF-8 on
// POSIX, UTF-16 on Windows (where the 8-bit environment is the ANSI code page's).
void setEnvironment(const char *name, const QString &value);

// The program search path of a child that is to find programs in `folder` and nowhere else the
// tests put one: `folder` alone on POSIX; on Windows `folder` before this program's own path,
// which holds the DLL folders and Windows' own, but no PowerShell.
[[nodiscard]] QString searchPathOnly(const QString &folder);

// What a child wrote to a text stream, as text with line feeds: on Windows its C library ends
// each line it writes with CR LF.
[[nodiscard]] QString textOfStream(const QByteArray &bytes);

// The environment variable that names the user's configuration folder: XDG_CONFIG_HOME on
// POSIX, LOCALAPPDATA on Windows.
[[nodiscard]] const char *userConfigVariable();

// A file's POSIX mode, or -1 when it cannot be looked at or the platform has no modes (Windows,
// whose access lists Wine does not keep for files).
[[nodiscard]] int fileMode(const QString &path);

// Sets a file's mode where the platform has modes; does nothing on Windows.
[[nodiscard]] bool setFileMode(const QString &path, int mode);

// Writes `bytes` to the new file `path` with the access the POSIX `mode` gives others: on POSIX
// that mode; on Windows an access list given as the file is made (which Wine keeps as the file's
// mode) letting its user in, and Everyone read where `mode` lets others read (04) and change where
// they may write (02). A group has no counterpart there. Returns whether the file has that
// access: Wine keeps an access list as the file's mode, less the umask. Fails the calling test
// when the file cannot be written.
[[nodiscard]] bool writeFileWithAccess(const QString &path, const QByteArray &bytes, int mode);

// How a secret file's check names the access `writeFileWithAccess` gave others with `mode`.
[[nodiscard]] QString othersAccessText(int mode);

// Whether `a` and `b` name the same file (two names of one hard-linked file count as one): the
// device and inode on POSIX, the volume and file index on Windows.
[[nodiscard]] bool sameFile(const QString &a, const QString &b);

// The system's words for a path whose folder does not exist.
[[nodiscard]] QString missingFolderReason();

} // namespace quorvel::test
