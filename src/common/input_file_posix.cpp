// Opening an input file on POSIX: checked with stat before it is opened, opened without
// blocking, checked again on the open descriptor (so nothing swapped in between is read).
#include "common/open_input_file.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

// ENOTDIR means that a parent in the path is not a folder, so nothing can be at the path either.
bool isMissing(int code) {
    return code == ENOENT || code == ENOTDIR;
}

QString systemReason(int code) {
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("it does not exist");
    case ELOOP:
        return QStringLiteral("its symbolic links form a loop");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

QString notRegular(mode_t mode) {
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file");
    return QStringLiteral("it is not a regular file");
}

} // namespace

std::optional<OpenInputFile> OpenInputFile::open(const QString &path, qint64 maxBytes,
                                                 bool missingIsNothing) {
    if (path.isEmpty())
        throw InputFileError(path, QStringLiteral("no file was named"));
    const QByteArray name = QFile::encodeName(path);
    // Serves both stat and open, so a file that vanishes between the two calls is still treated as
    // missing.
    const auto refuse = [&](int code) -> std::optional<OpenInputFile> {
        if (missingIsNothing && isMissing(code))
            return std::nullopt;
        throw InputFileError(path, systemReason(code));
    };

    // Judged before opening: opening a device or a pipe can itself have effects, or wait.
    struct stat named {};
    // stat follows symbolic links, so a link is judged by its target: one that points nowhere
    // gives ENOENT and counts as missing, while a loop gives ELOOP and is refused.
    if (::stat(name.constData(), &named) != 0)
        return refuse(errno);
    if (!S_ISREG(named.st_mode))
        throw InputFileError(path, notRegular(named.st_mode));
    if (named.st_size > maxBytes)
        throw InputFileError(path, tooLarge(maxBytes));

    // Should a pipe have taken the file's place since stat, O_NONBLOCK keeps open from waiting for
    // a writer. From here on `file` owns the descriptor, so each throw below closes it; a failed
    // open gives -1, which equals NoHandle, and nothing is closed.
    OpenInputFile file(path,
                       ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.m_handle < 0)
        return refuse(errno);
    const int fd = static_cast<int>(file.m_handle);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        throw InputFileError(path, systemReason(errno));
    if (!S_ISREG(opened.st_mode))
        throw InputFileError(path, notRegular(opened.st_mode));
    // Device and inode together identify a file, so a different regular file put under the same
    // name is caught too.
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        throw InputFileError(path, QStringLiteral("it was replaced while it was being opened"));
    // The file may have grown since its size was checked by name; the readers keep the bound by
    // counting the bytes they receive.
    file.m_size = opened.st_size;
    return file;
}

OpenInputFile::~OpenInputFile() {
    if (m_handle != NoHandle)
        ::close(static_cast<int>(m_handle));
}

// May give fewer bytes than asked, so callers repeat until 0. A read interrupted by a signal
// before any data came is tried again.
qint64 OpenInputFile::read(char *into, qint64 bytes) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(m_handle), into, std::size_t(bytes));
        if (got >= 0)
            return got;
        if (errno != EINTR)
            throw InputFileError(m_path, systemReason(errno));
    }
}

bool inputFilePresent(const QString &path) {
    if (path.isEmpty())
        return false;
    struct stat named {};
    // errno is looked at only when stat has failed. A failure such as EACCES counts as present, so
    // that reading the file then reports the reason.
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 || !isMissing(errno);
}

} // namespace quorvel
