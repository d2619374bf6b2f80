// Reading a file the program takes as input (images, record sets, settings): only a regular file,
// only up to a size bound, and never a wait on a pipe or a device.
#pragma once

#include "common/error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

// Why an input file was refused. message() names the file; reason() is the bare cause, for a
// caller that words the failure in its own terms ("the image \"…\" cannot be read: <reason>").
class InputFileError : public Error {
public:
    InputFileError(const QString &path, QString reason);

    [[nodiscard]] const QString &reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};

// The whole file. Refused with InputFileError when it does not exist, cannot be opened or read,
// is not a regular file (a folder, a named pipe, a device, a socket, a loop of symbolic links),
// or holds more than `maxBytes`. Symbolic links to a regular file are followed.
[[nodiscard]] QByteArray readInputFile(const QString &path, qint64 maxBytes);

// How much of a file readInputFileInPieces reads at a time unless told otherwise: few calls, and
// nothing beside a large set.
inline constexpr qsizetype kInputPieceBytes = 4 * 1024 * 1024;

// The same file in pieces of up to `pieceBytes`, each handed to `consume` as it is read and not
// kept, so that a large file is never in memory whole. Refused as readInputFile refuses it; a
// file found larger than `maxBytes` midway is refused after the pieces before.
void readInputFileInPieces(const QString &path, qint64 maxBytes,
                           const std::function<void(QByteArrayView piece)> &consume,
                           qsizetype pieceBytes = kInputPieceBytes);

// The same, but nothing when no file is there at all (nor a symbolic link's target), so that a
// missing optional file is told apart from one that is there and unusable.
[[nodiscard]] std::optional<QByteArray> readInputFileIfPresent(const QString &path,
                                                               qint64 maxBytes);

// Whether anything is at `path` that readInputFile would have to judge: false only when nothing
// is there (or a symbolic link points nowhere); true for a pipe, a folder or a loop of links.
[[nodiscard]] bool inputFilePresent(const QString &path);

} // namespace quorvel
