// Pages of a run recorded on another thread exactly as the streaming writer records the pages it
// draws itself, with every image, shared drawing and late text named by the number the writer
// gave it or will give it: the writer then takes the recorded pages whole. A run that draws what
// the writer has not numbered yet cannot be recorded this way, and says so by throwing
// Unpredictable.
#pragma once

#include "pdf/pdf_backend.h"
#include "pdf/pdf_page_recording.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace quorvel {

class PdfPageRun final : public PdfBackend {
public:
    // Thrown when the run draws an image or a shared drawing the writer has not numbered.
    struct Unpredictable {};

    struct Page {
        double width = 0;
        double height = 0;
        std::shared_ptr<PdfPageRecording> recording;
        int lateTexts = 0; // places of late texts reserved on it
    };

    // Numbering images and shared drawings as `images` and `sharedForms` do, and late texts from
    // `firstLate` on.
    PdfPageRun(QHash<QString, int> images, QHash<QString, int> sharedForms, int firstLate);
    // An empty run naming what this one names, its late texts from `firstLate` on.
    [[nodiscard]] std::unique_ptr<PdfPageRun> startingAt(int firstLate) const;

    void addPage(double widthMm, double heightMm) override;
    void draw(const DrawOp &op) override;
    void take(DrawOp &&op) override;
    [[nodiscard]] int reserveLater() override;
    void drawLater(int handle, const DrawOp &op) override;
    [[nodiscard]] bool useShared(const QString &key, double dx, double dy) override;
    void beginShared(const QString &key) override;
    void save(const QString &path) override;

    // The number of the first late text reserved, as the writer must have it.
    [[nodiscard]] int firstLate() const { return m_firstLate; }
    // What the run drew on the page open when it began, and its late texts.
    [[nodiscard]] PdfPageRecording &head() { return m_head; }
    [[nodiscard]] int headLateTexts() const { return m_headLateTexts; }
    // The pages the run opened.
    [[nodiscard]] std::vector<Page> &pages() { return m_pages; }

private:
    [[nodiscard]] PdfPageRecording &target() {
        return m_pages.empty() ? m_head : *m_pages.back().recording;
    }

    QHash<QString, int> m_images;
    QHash<QString, int> m_sharedForms;
    int m_firstLate;
    int m_lateTexts = 0;
    PdfPageRecording m_head;
    int m_headLateTexts = 0;
    std::vector<Page> m_pages;
};

} // namespace quorvel
