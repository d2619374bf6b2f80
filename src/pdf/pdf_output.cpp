// The PDF's bytes on their way to the file: buffered, spooled to a temporary file, and copied
// into the target by the atomic file writer once the document is complete.
#include "pdf/pdf_output.h"

#include "common/atomic_file.h"
#include "common/error.h"

#include <QDir>

#include <vector>

namespace quorvel {

namespace {
constexpr std::size_t kBufferBytes = 1 << 20;
}

PdfOutput::PdfOutput()
    : m_file(QDir::tempPath() + QStringLiteral("/quorvel-report-XXXXXX.pdf")) {
    if (!m_file.open())
        throw Error(QStringLiteral("No temporary file can be created for the report: %1.")
                        .arg(m_file.errorString()));
    m_buffer.reserve(kBufferBytes);
}

void PdfOutput::append(std::string_view bytes) {
    m_buffer.append(bytes);
    if (m_buffer.size() >= kBufferBytes)
        flush();
}

void PdfOutput::flush() {
    if (m_buffer.empty())
        return;
    if (m_file.write(m_buffer.data(), static_cast<qint64>(m_buffer.size())) !=
        static_cast<qint64>(m_buffer.size()))
        throw Error(QStringLiteral("The report could not be written to a temporary file: %1.")
                        .arg(m_file.errorString()));
    m_written += m_buffer.size();
    m_buffer.clear();
}

void PdfOutput::commit(const QString &path) {
    flush();
    // The buffered tail reaches the temporary file here; a full disk shows now or never.
    if (!m_file.flush())
        throw Error(QStringLiteral("The report could not be written to a temporary file: %1.")
                        .arg(m_file.errorString()));
    AtomicFile target(path, QStringLiteral("the report file \"%1\" cannot be written: %2"));
    target.open();
    if (!m_file.seek(0))
        throw Error(QStringLiteral("The report's temporary file cannot be read back: %1.")
                        .arg(m_file.errorString()));
    std::vector<char> chunk(kBufferBytes);
    for (;;) {
        const qint64 read = m_file.read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (read < 0)
            throw Error(QStringLiteral("The report's temporary file cannot be read back: %1.")
                            .arg(m_file.errorString()));
        if (read == 0)
            break;
        target.write(QByteArrayView(chunk.data(), read));
    }
    if (static_cast<std::size_t>(m_file.pos()) != m_written)
        throw Error(QStringLiteral("The report's temporary file cannot be read back: it "
                                   "holds fewer bytes than were written."));
    target.commit();
}

} // namespace quorvel
