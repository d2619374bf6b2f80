// Recording the calls of a run of pages.
#include "pdf/pdf_run.h"

#include "common/error.h"

namespace quorvel {

// Keeps the calls of a run in m_calls, in order, while the operations of a shared drawing go to
// m_sharedOps instead. m_inShared, set between openShared() and closeShared(), chooses between the
// two lists. A use of a shared drawing leaves one Shared call that points into m_shared, whose
// entry marks its stretch of m_sharedOps. Opening a page, reserving a late text or using another
// shared drawing inside one throws before anything is recorded.
void PdfRun::addPage(double widthMm, double heightMm) {
    if (m_inShared)
        throw Error(QStringLiteral("A shared drawing of the report opened a page."));
    Call call;
    call.kind = Call::Kind::Page;
    call.width = widthMm;
    call.height = heightMm;
    m_calls.push_back(std::move(call));
}

void PdfRun::draw(const DrawOp &op) {
    if (m_inShared) {
        m_sharedOps.push_back(op);
        return;
    }
    // A new Call is of kind Draw already, so only the operation needs filling in.
    Call call;
    call.op = op;
    m_calls.push_back(std::move(call));
}

void PdfRun::take(DrawOp &&op) {
    if (m_inShared) {
        m_sharedOps.push_back(std::move(op));
        return;
    }
    Call call;
    call.op = std::move(op);
    m_calls.push_back(std::move(call));
}

int PdfRun::reserveLater() {
    // A late text inside a shared drawing would be drawn by reference elsewhere: the document
    // could not tell which place it is.
    if (m_inShared)
        throw Error(QStringLiteral("A shared drawing of the report holds the page count."));
    Call call;
    call.kind = Call::Kind::Reserve;
    // The same number the caller gets back: the first place is 0, the next 1.
    call.index = static_cast<std::size_t>(m_reserved);
    m_calls.push_back(std::move(call));
    return m_reserved++;
}

void PdfRun::drawLater(int, const DrawOp &) {
    throw Error(QStringLiteral("A run of the report's pages cannot draw its late texts itself."));
}

void PdfRun::save(const QString &) {
    throw Error(QStringLiteral("A run of the report's pages cannot be saved on its own."));
}

std::size_t PdfRun::useShared(const QString &key, double x, double y, const GraphicsState &before,
                              const Rotation &rotation) {
    if (m_inShared)
        throw Error(QStringLiteral("A shared drawing of the report holds another one."));
    const std::size_t use = m_shared.size();
    Call call;
    call.kind = Call::Kind::Shared;
    call.index = use;
    m_calls.push_back(std::move(call));
    // Starts as an empty stretch of operations with `after` equal to `before`, which holds for a
    // use that draws nothing until sharedLeft() sets the state.
    m_shared.push_back(
        {key, x, y, before, rotation, before, false, m_sharedOps.size(), m_sharedOps.size()});
    return use;
}

// Acts on the newest use, so it has to follow the useShared() call it belongs to.
void PdfRun::openShared() {
    m_inShared = true;
    m_shared.back().drawn = true;
}

void PdfRun::closeShared() {
    m_inShared = false;
    // With 3 operations stored before the use and 5 drawn in it, the entry covers [3, 8).
    m_shared.back().endOp = m_sharedOps.size();
}

} // namespace quorvel
