// Recording a run's pages as the streaming writer would.
#include "pdf/pdf_page_run.h"

#include "common/error.h"

namespace quorvel {

// Records drawing calls into target(): m_head until the first addPage(), then the recording of the
// newest page. Images and shared drawings are looked up in the two tables given here, which the
// run never extends, and a missing image or a new shared drawing ends it with Unpredictable. Late
// texts only get a numbered place, counted on from m_firstLate.
PdfPageRun::PdfPageRun(QHash<QString, int> images, QHash<QString, int> sharedForms, int firstLate)
    : m_images(std::move(images))
    , m_sharedForms(std::move(sharedForms))
    , m_firstLate(firstLate) {}

std::unique_ptr<PdfPageRun> PdfPageRun::startingAt(int firstLate) const {
    return std::make_unique<PdfPageRun>(m_images, m_sharedForms, firstLate);
}

void PdfPageRun::addPage(double widthMm, double heightMm) {
    m_pages.push_back({widthMm, heightMm, std::make_shared<PdfPageRecording>(), 0});
}

void PdfPageRun::draw(const DrawOp &op) {
    drawOnto(target(), op, [this](const QString &path) {
        // constFind() keeps the implicitly shared table from being copied, which find() on a
        // non-const hash could do. The lookup runs before content.image(), so a throw leaves no
        // half-recorded image.
        const auto found = m_images.constFind(path);
        if (found == m_images.cend())
            throw Unpredictable();
        return *found;
    });
}

void PdfPageRun::take(DrawOp &&op) {
    // Images go through draw() for their number; the other kinds are moved into the recording
    // without a copy.
    if (op.kind == DrawOp::Kind::Image || !target().keep(std::move(op)))
        draw(op);
}

int PdfPageRun::reserveLater() {
    // Handles count from 0 and resource names from 1: with m_firstLate 5, the first call returns
    // handle 5 and records form 6, the second returns 6 and records 7.
    const int handle = m_firstLate + m_lateTexts++;
    target().form(PdfResource::LateForm, handle + 1);
    if (m_pages.empty())
        ++m_headLateTexts;
    else
        ++m_pages.back().lateTexts;
    return handle;
}

void PdfPageRun::drawLater(int, const DrawOp &) {
    throw Error(QStringLiteral("A run of the report's pages cannot draw its late texts itself."));
}

bool PdfPageRun::useShared(const QString &key, double dx, double dy) {
    const auto found = m_sharedForms.constFind(key);
    if (found == m_sharedForms.cend())
        return false;
    target().form(PdfResource::SharedForm, *found, dx, dy);
    return true;
}

void PdfPageRun::beginShared(const QString &) {
    throw Unpredictable();
}

void PdfPageRun::save(const QString &) {
    throw Error(QStringLiteral("A run of the report's pages cannot be saved on its own."));
}

} // namespace quorvel
