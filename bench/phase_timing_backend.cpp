// The timing backend: forwards to the real backend and stamps the first drawing of each title.
#include "bench/phase_timing_backend.h"

namespace quorvel::bench {

PhaseTimingBackend::PhaseTimingBackend(std::unique_ptr<PdfBackend> inner,
                                       const QElapsedTimer &clock,
                                       const std::vector<std::string> &titlePrefixes)
    : m_inner(std::move(inner))
    , m_clock(clock)
    , m_unseen(titlePrefixes.size()) {
    for (const std::string &prefix : titlePrefixes)
        m_marks.push_back({prefix, -1});
}

void PhaseTimingBackend::addPage(double widthMm, double heightMm) {
    ++m_pages;
    m_inner->addPage(widthMm, heightMm);
}

void PhaseTimingBackend::draw(const DrawOp &op) {
    if (m_unseen > 0 && op.kind == DrawOp::Kind::Text) {
        for (Mark &mark : m_marks) {
            if (mark.atNs < 0 && op.text.starts_with(mark.titlePrefix)) {
                mark.atNs = m_clock.nsecsElapsed();
                --m_unseen;
                break;
            }
        }
    }
    m_inner->draw(op);
}

int PhaseTimingBackend::reserveLater() {
    return m_inner->reserveLater();
}

void PhaseTimingBackend::drawLater(int handle, const DrawOp &op) {
    m_inner->drawLater(handle, op);
}

// Shared drawings go to the real backend unchanged, so the report is drawn as it would be
// without the timing; a section title is never part of one.
bool PhaseTimingBackend::useShared(const QString &key, double dx, double dy) {
    return m_inner->useShared(key, dx, dy);
}

void PhaseTimingBackend::beginShared(const QString &key) {
    m_inner->beginShared(key);
}

void PhaseTimingBackend::endShared() {
    m_inner->endShared();
}

void PhaseTimingBackend::save(const QString &path) {
    m_saveStartNs = m_clock.nsecsElapsed();
    m_inner->save(path);
    m_saveEndNs = m_clock.nsecsElapsed();
}

} // namespace quorvel::bench
