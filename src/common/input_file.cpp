// Reading an input file up to its bound, whole or in pieces, through the platform's opener
// (input_file_posix.cpp, input_file_win.cpp) that checks it first.
#include "common/input_file.h"

#include "common/open_input_file.h"

#include <algorithm>
#include <utility>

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

} // namespace

QString tooLarge(qint64 maxBytes) {
    return QStringLiteral("it is larger than %1, the most such a file may hold")
        .arg(sizeText(maxBytes));
}

namespace {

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

// A descriptor and a HANDLE are both kept as a number, so an open file moves the same way on each
// platform; only closing it differs.
OpenInputFile::OpenInputFile(QString path, qintptr handle)
    : m_path(std::move(path))
    , m_handle(handle) {}

OpenInputFile::OpenInputFile(OpenInputFile &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_handle(std::exchange(other.m_handle, NoHandle))
    , m_size(other.m_size) {}

InputFileError::InputFileError(const QString &path, QString reason)
    : Error(QStringLiteral("the file \"%1\" cannot be read: %2").arg(path, reason))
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

} // namespace quorvel
