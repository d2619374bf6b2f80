// Reading an input file: checked with stat before it is opened, opened without blocking, checked
// again on the open descriptor (so nothing swapped in between is read), read up to its bound.
#include "common/input_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {

// Where the pieces of a file go, and how large they are.
struct PieceConsumer {
    const std::function<void(QByteArrayView)> &consume;
    qsizetype pieceBytes;
};

QString sizeText(qint64 bytes) {
    constexpr qint64 KiB = 1024;
    if (bytes >= KiB * KiB * KiB && bytes % (KiB * KiB * KiB) == 0)
        return QStringLiteral("%1 GiB").arg(bytes / (KiB * KiB * KiB));
    if (bytes >= KiB * KiB && bytes % (KiB * KiB) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (KiB * KiB));
    if (bytes >= KiB && bytes % KiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / KiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString tooLarge(qint64 maxBytes) {
    return QStringLiteral("it is larger than %1, the most such a file may hold")
        .arg(sizeText(maxBytes));
}

#ifdef Q_OS_UNIX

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

class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads the file through `consume` in pieces when one is given, else whole.
std::optional<QByteArray> readChecked(const QString &path, qint64 maxBytes, bool missingIsNothing,
                                      const PieceConsumer *consume = nullptr) {
    if (path.isEmpty())
        throw InputFileError(path, QStringLiteral("no file was named"));
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [&](int code) -> std::optional<QByteArray> {
        if (missingIsNothing && isMissing(code))
            return std::nullopt;
        throw InputFileError(path, systemReason(code));
    };

    // Judged before opening: opening a device or a pipe can itself have effects, or wait.
    struct stat named {};
    if (::stat(name.constData(), &named) != 0)
        return refuse(errno);
    if (!S_ISREG(named.st_mode))
        throw InputFileError(path, notRegular(named.st_mode));
    if (named.st_size > maxBytes)
        throw InputFileError(path, tooLarge(maxBytes));

    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return refuse(errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0)
        throw InputFileError(path, systemReason(errno));
    if (!S_ISREG(opened.st_mode))
        throw InputFileError(path, notRegular(opened.st_mode));
    if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        throw InputFileError(path, QStringLiteral("it was replaced while it was being opened"));

    if (consume != nullptr) {
        QByteArray piece(std::max<qsizetype>(consume->pieceBytes, 1), Qt::Uninitialized);
        qint64 total = 0;
        for (;;) {
            const ssize_t got = ::read(fd.get(), piece.data(), std::size_t(piece.size()));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw InputFileError(path, systemReason(errno));
            }
            if (got == 0)
                return QByteArray();
            total += got;
            if (total > maxBytes)
                throw InputFileError(path, tooLarge(maxBytes));
            consume->consume(QByteArrayView(piece.constData(), got));
        }
    }

    // The size may have changed since, and some files report none: read to the end, but never
    // more than one byte past the bound.
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(opened.st_size, maxBytes) + 1));
    qint64 total = 0;
    for (;;) {
        if (total == bytes.size()) {
            if (total > maxBytes)
                throw InputFileError(path, tooLarge(maxBytes));
            bytes.resize(qsizetype(std::min<qint64>(total * 2, maxBytes + 1)));
        }
        const ssize_t got =
            ::read(fd.get(), bytes.data() + total, std::size_t(bytes.size() - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw InputFileError(path, systemReason(errno));
        }
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        throw InputFileError(path, tooLarge(maxBytes));
    bytes.truncate(qsizetype(total));
    return bytes;
}

#else

// Elsewhere Qt's file information stands in for stat; a Windows path names no pipe or device
// that QFileInfo calls a file.
std::optional<QByteArray> readChecked(const QString &path, qint64 maxBytes, bool missingIsNothing,
                                      const PieceConsumer *consume = nullptr) {
    if (path.isEmpty())
        throw InputFileError(path, QStringLiteral("no file was named"));
    const QFileInfo info(path);
    if (!info.exists()) {
        if (missingIsNothing)
            return std::nullopt;
        throw InputFileError(path, QStringLiteral("it does not exist"));
    }
    if (info.isDir())
        throw InputFileError(path, QStringLiteral("it is a folder, not a file"));
    if (!info.isFile())
        throw InputFileError(path, QStringLiteral("it is not a regular file"));
    if (info.size() > maxBytes)
        throw InputFileError(path, tooLarge(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw InputFileError(path, file.errorString());
    if (consume != nullptr) {
        qint64 total = 0;
        for (;;) {
            const QByteArray piece = file.read(std::max<qsizetype>(consume->pieceBytes, 1));
            if (file.error() != QFileDevice::NoError)
                throw InputFileError(path, file.errorString());
            if (piece.isEmpty())
                return QByteArray();
            total += piece.size();
            if (total > maxBytes)
                throw InputFileError(path, tooLarge(maxBytes));
            consume->consume(QByteArrayView(piece));
        }
    }
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw InputFileError(path, file.errorString());
    if (bytes.size() > maxBytes)
        throw InputFileError(path, tooLarge(maxBytes));
    return bytes;
}

#endif

} // namespace

InputFileError::InputFileError(const QString &path, QString reason)
    : Error(QStringLiteral("The file \"%1\" cannot be read: %2.").arg(path, reason))
    , m_reason(std::move(reason)) {}

QByteArray readInputFile(const QString &path, qint64 maxBytes) {
    return *readChecked(path, maxBytes, false);
}

void readInputFileInPieces(const QString &path, qint64 maxBytes,
                           const std::function<void(QByteArrayView piece)> &consume,
                           qsizetype pieceBytes) {
    const PieceConsumer consumer{consume, pieceBytes};
    (void)readChecked(path, maxBytes, false, &consumer);
}

std::optional<QByteArray> readInputFileIfPresent(const QString &path, qint64 maxBytes) {
    return readChecked(path, maxBytes, true);
}

bool inputFilePresent(const QString &path) {
    if (path.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    struct stat named {};
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 || !isMissing(errno);
#else
    return QFileInfo::exists(path);
#endif
}

} // namespace quorvel
