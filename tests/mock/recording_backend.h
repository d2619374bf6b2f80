// A PdfBackend that keeps every page and drawing call, in millimetres, for tests to inspect.
#pragma once

#include "pdf/pdf_backend.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace quorvel::test {

struct RecordedPage {
    double width = 0;
    double height = 0;
    std::vector<DrawOp> ops;

    // The drawn texts in drawing order, decoded from Windows-1252.
    [[nodiscard]] QStringList texts() const;
    // The first text op whose text equals `text`; null when none does.
    [[nodiscard]] const DrawOp *findText(const QString &text) const;
    [[nodiscard]] std::vector<const DrawOp *> ofKind(DrawOp::Kind kind) const;
};

struct Recording {
    std::vector<RecordedPage> pages;
    QStringList savedPaths;
};

class RecordingBackend final : public PdfBackend {
public:
    explicit RecordingBackend(std::shared_ptr<Recording> recording)
        : m_recording(std::move(recording)) {}
    void addPage(double widthMm, double heightMm) override;
    void draw(const DrawOp &op) override;
    int reserveLater() override;
    void drawLater(int handle, const DrawOp &op) override;
    void save(const QString &path) override;

private:
    std::shared_ptr<Recording> m_recording;
    std::vector<std::size_t> m_later; // the page of each reserved place
};

// Decodes Windows-1252 bytes of a recorded text.
[[nodiscard]] QString decodeWinAnsi(const std::string &bytes);

} // namespace quorvel::test
