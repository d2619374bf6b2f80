// Page numbers of later sections, drawn once the pages are known.
#include "report/page_reference_backend.h"

#include "common/error.h"
#include "pdf/pdf_writer.h"

#include <string>

namespace quorvel {

PageReferenceBackend::PageReferenceBackend(std::unique_ptr<PdfBackend> inner)
    : m_inner(std::move(inner)) {}

void PageReferenceBackend::referNext(const QString &section, double rightMm) {
    m_next.emplace(section, rightMm);
}

void PageReferenceBackend::addPage(double widthMm, double heightMm) {
    m_inner->addPage(widthMm, heightMm);
}

void PageReferenceBackend::draw(const DrawOp &op) {
    if (m_next && op.kind == DrawOp::Kind::Text) {
        m_references.push_back({m_inner->reserveLater(), op, m_next->first, m_next->second});
        m_next.reset();
        return;
    }
    m_inner->draw(op);
}

int PageReferenceBackend::reserveLater() {
    return m_inner->reserveLater();
}

void PageReferenceBackend::drawLater(int handle, const DrawOp &op) {
    m_inner->drawLater(handle, op);
}

bool PageReferenceBackend::useShared(const QString &key, double dx, double dy) {
    return m_inner->useShared(key, dx, dy);
}

void PageReferenceBackend::beginShared(const QString &key) {
    m_inner->beginShared(key);
}

void PageReferenceBackend::endShared() {
    m_inner->endShared();
}

void PageReferenceBackend::save(const QString &path) {
    for (Reference &reference : m_references) {
        const int page = m_pages.value(reference.section);
        if (page <= 0)
            throw Error(QStringLiteral("The report names the page of a section it does not hold "
                                       "(\"%1\").")
                            .arg(reference.section));
        reference.op.text = std::to_string(page);
        reference.op.x = reference.rightMm - advanceWidth(reference.op.font, reference.op.text) *
                                                 reference.op.fontSizePt / PdfWriter::kPointsPerMm;
        m_inner->drawLater(reference.handle, reference.op);
    }
    m_references.clear();
    m_inner->save(path);
}

} // namespace quorvel
