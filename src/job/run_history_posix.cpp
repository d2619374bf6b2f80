// Removing a tree on POSIX: openat/unlinkat relative to an open folder, so that no path is ever
// resolved through a link.
#include "job/run_history_files.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::history_files {

namespace {

QByteArray native(const QString &path) {
    return QFile::encodeName(path);
}

QString reasonOf(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Removes every entry of the open folder `folder`; the errno of the first failure, else 0.
int removeEntries(int folder) {
    const int listing = dup(folder);
    if (listing < 0)
        return errno;
    DIR *dir = fdopendir(listing);
    if (dir == nullptr) {
        const int error = errno;
        close(listing);
        return error;
    }
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);

    int failure = 0;
    const auto fail = [&failure](int error) {
        if (failure == 0)
            failure = error;
    };
    for (const std::string &name : names) {
        struct stat status {};
        if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                fail(errno);
            continue;
        }
        if (!S_ISDIR(status.st_mode)) {
            if (unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
                fail(errno);
            continue;
        }
        // O_NOFOLLOW: a folder swapped for a link since fstatat is refused, not entered.
        const int child =
            openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child < 0) {
            fail(errno);
            continue;
        }
        const int error = removeEntries(child);
        close(child);
        if (error != 0)
            fail(error);
        else if (unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0)
            fail(errno);
    }
    return failure;
}

} // namespace

QString removeTree(const QString &path) {
    const int top = open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (top < 0)
        return reasonOf(errno);
    const int error = removeEntries(top);
    close(top);
    if (error != 0)
        return reasonOf(error);
    if (rmdir(native(path).constData()) != 0)
        return reasonOf(errno);
    return {};
}

} // namespace quorvel::history_files
