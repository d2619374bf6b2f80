// Reading an input file: checked with stat before it is opened, opened without blocking, checked
// again on the open descriptor (so nothing swapped in between is read), read up to its bound.
#include "common/input_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvel {

namespace {

// Every read goes through OpenInputFile::open, which either returns the owner of an open file or
// throws InputFileError. readWhole collects the bytes in one buffer for readInputFile and
// readInputFileIfPresent, while readInputFileInPieces hands out one reused buffer. The size taken
// at opening only refuses early and sizes the buffer; the bound is enforced on the bytes counted
// while reading. Reasons are fragments without capital or full stop, because InputFileError sets
// them into its own sentence.
QString sizeText(qint64 bytes) {
    constexpr qint64 KiB = 1024;
    // The largest unit that divides evenly is used, so no bound is rounded: 4194304 gives "4 MiB",
    // 1572864 gives "1536 KiB" and 1536 stays "1536 bytes".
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

// ENOTDIR counts too: when a parent in the path is a plain file, nothing can exist below it. A
// loop of links is not missing, so it is refused even for an optional file.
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

// An input file opened after its checks: its size as it reported it, and its bytes read in turn.
class OpenInputFile {
public:
    // The file at `path`, or nothing when nothing is there and `missingIsNothing`. Throws
    // InputFileError for anything else that keeps it from being read.
    static std::optional<OpenInputFile> open(const QString &path, qint64 maxBytes,
                                             bool missingIsNothing) {
        if (path.isEmpty())
            throw InputFileError(path, QStringLiteral("no file was named"));
        const QByteArray name = QFile::encodeName(path);
        // Either returns the empty result or throws, so no caller continues after it.
        const auto refuse = [&](int code) -> std::optional<OpenInputFile> {
            if (missingIsNothing && isMissing(code))
                return std::nullopt;
            throw InputFileError(path, systemReason(code));
        };

        // Judged before opening: opening a device or a pipe can itself have effects, or wait.
        struct stat named {};
        // stat follows links, so a link is judged by what it points to.
        if (::stat(name.constData(), &named) != 0)
            return refuse(errno);
        if (!S_ISREG(named.st_mode))
            throw InputFileError(path, notRegular(named.st_mode));
        if (named.st_size > maxBytes)
            throw InputFileError(path, tooLarge(maxBytes));

        // The object owns the descriptor from here on, so each throw below closes it. O_NONBLOCK
        // keeps the open from waiting on a pipe put in place after the stat, and O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        OpenInputFile file(path,
                           ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        // A file deleted since the stat ends here and is still treated as missing.
        if (file.m_fd < 0)
            return refuse(errno);
        struct stat opened {};
        if (::fstat(file.m_fd, &opened) != 0)
            throw InputFileError(path, systemReason(errno));
        if (!S_ISREG(opened.st_mode))
            throw InputFileError(path, notRegular(opened.st_mode));
        // Device and inode together identify a file, so another regular file under the same name
        // is noticed as well.
        if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
            throw InputFileError(path, QStringLiteral("it was replaced while it was being opened"));
        file.m_size = opened.st_size;
        return file;
    }

    // The source is left with -1, so just one destructor closes the descriptor; open relies on
    // this when it returns the file inside an optional.
    OpenInputFile(OpenInputFile &&other) noexcept
        : m_path(std::move(other.m_path))
        , m_fd(std::exchange(other.m_fd, -1))
        , m_size(other.m_size) {}
    OpenInputFile(const OpenInputFile &) = delete;
    OpenInputFile &operator=(const OpenInputFile &) = delete;
    OpenInputFile &operator=(OpenInputFile &&) = delete;
    ~OpenInputFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    [[nodiscard]] qint64 size() const { return m_size; }

    // Up to `bytes` into `into`; 0 at the end.
    qint64 read(char *into, qint64 bytes) {
        // A signal arriving before any byte was read is no failure, so the read is repeated.
        for (;;) {
            const ssize_t got = ::read(m_fd, into, std::size_t(bytes));
            if (got >= 0)
                return got;
            if (errno != EINTR)
                throw InputFileError(m_path, systemReason(errno));
        }
    }

private:
    OpenInputFile(QString path, int fd)
        : m_path(std::move(path))
        , m_fd(fd) {}

    QString m_path;
    int m_fd;
    qint64 m_size = 0;
};

#else

// Elsewhere Qt's file information stands in for stat; a Windows path names no pipe or device
// that QFileInfo calls a file.
class OpenInputFile {
public:
    static std::optional<OpenInputFile> open(const QString &path, qint64 maxBytes,
                                             bool missingIsNothing) {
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
        OpenInputFile file(path);
        if (!file.m_file->open(QIODevice::ReadOnly))
            throw InputFileError(path, file.m_file->errorString());
        return file;
    }

    [[nodiscard]] qint64 size() const { return m_file->size(); }

    qint64 read(char *into, qint64 bytes) {
        const qint64 got = m_file->read(into, bytes);
        if (got < 0)
            throw InputFileError(m_file->fileName(), m_file->errorString());
        return got;
    }

private:
    explicit OpenInputFile(const QString &path)
        : m_file(std::make_unique<QFile>(path)) {}

    // Held by pointer because a QFile cannot be moved, while open has to move this object into its
    // result.
    std::unique_ptr<QFile> m_file;
};

#endif

// The whole file. Its size may have changed since it was judged, and some files report none:
// read to the end, but never more than one byte past the bound.
std::optional<QByteArray> readWhole(const QString &path, qint64 maxBytes, bool missingIsNothing) {
    std::optional<OpenInputFile> file = OpenInputFile::open(path, maxBytes, missingIsNothing);
    if (!file)
        return std::nullopt;
    QByteArray bytes;
    // The extra byte lets the end be seen without growing: a 10-byte file gets 11 bytes, the first
    // read fills 10 and the next returns 0.
    bytes.resize(qsizetype(std::min<qint64>(file->size(), maxBytes) + 1));
    qint64 total = 0;
    for (;;) {
        // A full buffer must grow or be refused, since a read of no bytes returns 0 and would pass
        // for the end. With a reported size of 0 and a bound of 100 it grows 1, 2, 4 up to 64,
        // then 101; filling that proves the file too large.
        if (total == bytes.size()) {
            if (total > maxBytes)
                throw InputFileError(path, tooLarge(maxBytes));
            bytes.resize(qsizetype(std::min<qint64>(total * 2, maxBytes + 1)));
        }
        const qint64 got = file->read(bytes.data() + total, bytes.size() - total);
        if (got == 0)
            break;
        total += got;
    }
    if (total > maxBytes)
        throw InputFileError(path, tooLarge(maxBytes));
    bytes.truncate(qsizetype(total));
    return bytes;
}

} // namespace

// Both arguments go into one arg() call, so a "%2" inside the path is not replaced. The base is
// built before m_reason, so the reason is still intact when the message uses it.
InputFileError::InputFileError(const QString &path, QString reason)
    : Error(QStringLiteral("The file \"%1\" cannot be read: %2.").arg(path, reason))
    , m_reason(std::move(reason)) {}

QByteArray readInputFile(const QString &path, qint64 maxBytes) {
    // Never empty here: with missingIsNothing false, a missing file throws instead.
    return *readWhole(path, maxBytes, false);
}

void readInputFileInPieces(const QString &path, qint64 maxBytes,
                           const std::function<void(QByteArrayView piece)> &consume,
                           qsizetype pieceBytes) {
    std::optional<OpenInputFile> file = OpenInputFile::open(path, maxBytes, false);
    // At least one byte, as an empty buffer would make the first read look like the end.
    QByteArray piece(std::max<qsizetype>(pieceBytes, 1), Qt::Uninitialized);
    qint64 total = 0;
    // An empty file ends the loop at once, without a call to consume.
    while (const qint64 got = file->read(piece.data(), piece.size())) {
        total += got;
        // Checked before handing over: with a bound of 10 and pieces of 4, consume gets 8 bytes
        // and the third piece throws.
        if (total > maxBytes)
            throw InputFileError(path, tooLarge(maxBytes));
        // The view points into the reused buffer, so consume must copy what it wants to keep.
        consume(QByteArrayView(piece.constData(), qsizetype(got)));
    }
}

std::optional<QByteArray> readInputFileIfPresent(const QString &path, qint64 maxBytes) {
    return readWhole(path, maxBytes, true);
}

bool inputFilePresent(const QString &path) {
    // An empty path counts as absent here, yet readInputFileIfPresent throws for it.
    if (path.isEmpty())
        return false;
#ifdef Q_OS_UNIX
    struct stat named {};
    // Failures such as a denied folder count as present, so the later read reports the reason.
    return ::stat(QFile::encodeName(path).constData(), &named) == 0 || !isMissing(errno);
#else
    return QFileInfo::exists(path);
#endif
}

} // namespace quorvel
