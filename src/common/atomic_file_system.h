// The few system calls of the atomic file writer, one set for each platform
// (atomic_file_posix.cpp, atomic_file_win.cpp): what stands in a place, an exclusive create, the
// checked write, the flush and the renames. A handle is a descriptor on POSIX and a HANDLE on
// Windows; -1 is none. Every failure leaves its code for lastError().
#pragma once

#include <QString>

namespace quorvel::file_system {

// What is found in a place, looked at without following a link.
enum class Kind { Missing, Regular, Link, Folder, Other, Unknown };
struct Target {
    Kind kind;
    int permissions = 0; // of a regular file
    int error = 0;       // of Unknown
};

// The code of the last failed call, for qt_error_string().
int lastError();

Target inspect(const QString &path);
// A new file that was not there before, or -1. `permissions` apply where the platform has them.
qintptr createExclusive(const QString &path, int permissions);
bool alreadyExists(int error);
bool setPermissions(qintptr handle, int permissions);
// Bytes written, or -1.
long long writeSome(qintptr handle, const char *data, long long size);
// Whether a failed call is to be retried as it was.
bool interrupted(int error);
bool syncFile(qintptr handle);
bool closeFile(qintptr handle);
// Renames `from` over `to`, replacing what is there.
bool replaceFile(const QString &from, const QString &to);
// Renames `from` to `to` only when nothing is there; fails with alreadyExists() otherwise.
bool moveToNew(const QString &from, const QString &to);
// Renames the folder `from` to `to` only when nothing is there, not even an empty folder; fails
// with alreadyExists() otherwise.
bool renameFolder(const QString &from, const QString &to);
// A second name `to` for the file `from`; fails where the file system has none (another device, no
// hard links).
bool hardLink(const QString &from, const QString &to);
void removeFile(const QString &path);
// A new folder that was not there before; `permissions` apply where the platform has them.
bool makeFolder(const QString &path, int permissions);
// Makes a rename into `folder` survive a power cut where the platform needs that asked for. The
// new file is in place already when this runs, so a failure is left unreported.
void syncFolder(const QString &folder);

} // namespace quorvel::file_system
