// Where the PDF's bytes go while it is written: a buffer in front of a temporary file, so
// memory stays flat however long the report, and at the end the copy into the target through
// the atomic file writer.
#pragma once

#include <QString>
#include <QTemporaryFile>

#include <string>
#include <string_view>

namespace quorvel {

class PdfOutput {
public:
    // Creates the temporary file; throws Error when none can be created.
    PdfOutput();

    // Throws Error when the temporary file cannot take the bytes (a full disk).
    void append(std::string_view bytes);
    // The number of bytes appended so far: where the next byte lands in the file.
    [[nodiscard]] std::size_t position() const { return m_written + m_buffer.size(); }

    // Writes everything appended to `path`, replacing a file there only when all of it was
    // written and read back. Throws Error.
    void commit(const QString &path);

private:
    void flush();

    QTemporaryFile m_file;
    std::string m_buffer;
    std::size_t m_written = 0;
};

} // namespace quorvel
