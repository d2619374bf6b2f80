// Page numbers of later sections, drawn once the pages are known.
#include "report/page_reference_backend.h"

#include "common/error.h"
#include "pdf/pdf_writer.h"

#include <string>

namespace quorvel {

// Holds back the first text drawn after referNext, reserves its place in the inner backend and
// fills that place at save. setSectionPages must have run by then, because save looks each section
// up in that table.
void PageReferenceBackend::referNext(const QString &section, double rightMm) {
    m_next.emplace(section, rightMm);
}

void PageReferenceBackend::draw(const DrawOp &op) {
    if (m_next && op.kind == DrawOp::Kind::Text) {
        m_references.push_back({inner().reserveLater(), op, m_next->first, m_next->second});
        m_next.reset();
        return;
    }
    inner().draw(op);
}

void PageReferenceBackend::take(DrawOp &&op) {
    if (m_next && op.kind == DrawOp::Kind::Text) {
        draw(op);
        return;
    }
    inner().take(std::move(op));
}

void PageReferenceBackend::save(const QString &path) {
    for (Reference &reference : m_references) {
        // A section missing from the table reads as 0, so real pages count from 1.
        const int page = m_pages.value(reference.section);
        if (page <= 0)
            throw Error(QStringLiteral("The report names the page of a section it does not hold "
                                       "(\"%1\").")
                            .arg(reference.section));
        reference.op.text = std::to_string(page);
        // The number starts its own width to the left of rightMm: 5 mm wide and ending at 190, it
        // starts at 185.
        reference.op.x = reference.rightMm - advanceWidth(reference.op.font, reference.op.text) *
                                                 reference.op.fontSizePt / PdfWriter::kPointsPerMm;
        inner().drawLater(reference.handle, reference.op);
    }
    m_references.clear();
    inner().save(path);
}

} // namespace quorvel
