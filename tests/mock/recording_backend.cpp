// A PdfBackend that keeps every page and drawing call for tests to inspect.
#include "mock/recording_backend.h"

#include <QStringDecoder>

namespace quorvel::test {

// Adds each page, drawing operation and save path to a Recording shared with the test, so nothing
// is rendered or written to disk. addPage must come before draw and reserveLater, as both work on
// the last page. The text queries decode the stored Windows-1252 bytes before they compare or
// return them, with Latin-1 standing in when the decoder is not available.
QString decodeWinAnsi(const std::string &bytes) {
    QStringDecoder decoder("windows-1252");
    if (!decoder.isValid())
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QStringList RecordedPage::texts() const {
    QStringList result;
    for (const DrawOp &op : ops) {
        if (op.kind == DrawOp::Kind::Text)
            result << decodeWinAnsi(op.text);
    }
    return result;
}

// The pointer leads into ops, so it holds only until another operation is added to this page.
const DrawOp *RecordedPage::findText(const QString &text) const {
    for (const DrawOp &op : ops) {
        if (op.kind == DrawOp::Kind::Text && decodeWinAnsi(op.text) == text)
            return &op;
    }
    return nullptr;
}

std::vector<const DrawOp *> RecordedPage::ofKind(DrawOp::Kind kind) const {
    std::vector<const DrawOp *> result;
    for (const DrawOp &op : ops) {
        if (op.kind == kind)
            result.push_back(&op);
    }
    return result;
}

void RecordingBackend::addPage(double widthMm, double heightMm) {
    m_recording->pages.push_back({widthMm, heightMm, {}});
}

void RecordingBackend::draw(const DrawOp &op) {
    m_recording->pages.back().ops.push_back(op);
}

int RecordingBackend::reserveLater() {
    // The page is kept as an index because later addPage calls may move the pages in memory. With
    // two pages recorded it is 1, and the first reservation returns handle 0.
    m_later.push_back(m_recording->pages.size() - 1);
    return static_cast<int>(m_later.size()) - 1;
}

// A text known only at the end joins its page's operations then.
void RecordingBackend::drawLater(int handle, const DrawOp &op) {
    m_recording->pages.at(m_later.at(static_cast<std::size_t>(handle))).ops.push_back(op);
}

void RecordingBackend::save(const QString &path) {
    m_recording->savedPaths << path;
}

} // namespace quorvel::test
