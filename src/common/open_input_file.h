// The platform's half of the input-file reader (input_file_posix.cpp, input_file_win.cpp): a
// file opened only after its checks, its size as it reported it, and its bytes read in turn.
#pragma once

#include "common/input_file.h"

#include <QString>

#include <optional>

namespace quorvel {

class OpenInputFile {
public:
    // The file at `path`, or nothing when nothing is there and `missingIsNothing`. Throws
    // InputFileError for anything else that keeps it from being read: not a regular file, larger
    // than `maxBytes`, or refused by the system.
    static std::optional<OpenInputFile> open(const QString &path, qint64 maxBytes,
                                             bool missingIsNothing);

    OpenInputFile(OpenInputFile &&other) noexcept;
    OpenInputFile(const OpenInputFile &) = delete;
    OpenInputFile &operator=(const OpenInputFile &) = delete;
    OpenInputFile &operator=(OpenInputFile &&) = delete;
    ~OpenInputFile();

    [[nodiscard]] qint64 size() const { return m_size; }

    // Up to `bytes` into `into`; 0 at the end. Throws InputFileError.
    qint64 read(char *into, qint64 bytes);

private:
    OpenInputFile(QString path, qintptr handle);

    // No descriptor on POSIX, INVALID_HANDLE_VALUE on Windows: what a moved-from file holds.
    static constexpr qintptr NoHandle = -1;

    QString m_path;
    qintptr m_handle; // a descriptor on POSIX, a HANDLE on Windows
    qint64 m_size = 0;
};

// The reason of a file larger than `maxBytes`, in the words every refusal uses.
QString tooLarge(qint64 maxBytes);

} // namespace quorvel
