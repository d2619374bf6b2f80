// The atomic file writer's system calls on POSIX: lstat, open with O_EXCL and O_NOFOLLOW, fchmod,
// write, fsync, rename, a hard link for a rename that never replaces, and the folder's fsync.
#include "common/atomic_file_system.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::file_system {

int lastError() {
    return errno;
}

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

} // namespace

Target inspect(const QString &path) {
    struct stat status {};
    if (lstat(native(path).constData(), &status) != 0) {
        if (errno == ENOENT)
            return {Kind::Missing};
        return {Kind::Unknown, 0, errno};
    }
    if (S_ISLNK(status.st_mode))
        return {Kind::Link};
    if (S_ISDIR(status.st_mode))
        return {Kind::Folder};
    if (!S_ISREG(status.st_mode))
        return {Kind::Other};
    // A file its owner made read-only stays as it is, although its folder would allow the rename.
    if (access(native(path).constData(), W_OK) != 0)
        return {Kind::Unknown, 0, errno};
    return {Kind::Regular, static_cast<int>(status.st_mode & 0777)};
}

qintptr createExclusive(const QString &path, int permissions) {
    return open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                static_cast<mode_t>(permissions));
}

bool alreadyExists(int error) {
    return error == EEXIST || error == ENOTEMPTY;
}

bool setPermissions(qintptr descriptor, int permissions) {
    return fchmod(static_cast<int>(descriptor), static_cast<mode_t>(permissions)) == 0;
}

long long writeSome(qintptr descriptor, const char *data, long long size) {
    return ::write(static_cast<int>(descriptor), data, static_cast<size_t>(size));
}

bool interrupted(int error) {
    return error == EINTR;
}

bool syncFile(qintptr descriptor) {
    return fsync(static_cast<int>(descriptor)) == 0;
}

bool closeFile(qintptr descriptor) {
    return close(static_cast<int>(descriptor)) == 0;
}

bool replaceFile(const QString &from, const QString &to) {
    return rename(native(from).constData(), native(to).constData()) == 0;
}

// A hard link fails when the name is taken, so a file that appeared meanwhile is never replaced.
bool moveToNew(const QString &from, const QString &to) {
    if (link(native(from).constData(), native(to).constData()) != 0)
        return false;
    unlink(native(from).constData());
    return true;
}

bool renameFolder(const QString &from, const QString &to) {
    if (renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(),
                  RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without RENAME_NOREPLACE: rename(2) would replace an empty folder, so the name
    // is looked at first.
    if (inspect(to).kind != Kind::Missing) {
        errno = EEXIST;
        return false;
    }
    return rename(native(from).constData(), native(to).constData()) == 0;
}

bool hardLink(const QString &from, const QString &to) {
    return link(native(from).constData(), native(to).constData()) == 0;
}

void removeFile(const QString &path) {
    unlink(native(path).constData());
}

// The mode is given to mkdir(2) itself: the folder is never there with wider permissions.
bool makeFolder(const QString &path, int permissions) {
    return mkdir(native(path).constData(), static_cast<mode_t>(permissions)) == 0;
}

// The rename is in the folder's entry, which reaches the disk with the folder's own fsync.
void syncFolder(const QString &folder) {
    const int descriptor = open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    static_cast<void>(fsync(descriptor));
    close(descriptor);
}

} // namespace quorvel::file_system
