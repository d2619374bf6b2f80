// The timing backend: forwards to the real backend and stamps the first drawing of each title.
#include "bench/phase_timing_backend.h"

#include "pdf/pdf_page_run.h"

namespace quorvel::bench {

// Page counts and times are gathered around calls that all end in the inner backend. draw() and
// take() both run mark() before they pass the operation on, because take() gives it away. m_unseen
// starts at the number of titles, so mark() stops comparing texts once each has its time.
PhaseTimingBackend::PhaseTimingBackend(std::unique_ptr<PdfBackend> inner,
                                       const QElapsedTimer &clock,
                                       const std::vector<std::string> &titlePrefixes)
    : ForwardingBackend(std::move(inner))
    , m_clock(clock)
    , m_unseen(titlePrefixes.size()) {
    for (const std::string &prefix : titlePrefixes)
        m_marks.push_back({prefix, -1});
}

void PhaseTimingBackend::addPage(double widthMm, double heightMm) {
    ++m_pages;
    inner().addPage(widthMm, heightMm);
}

void PhaseTimingBackend::draw(const DrawOp &op) {
    mark(op);
    inner().draw(op);
}

void PhaseTimingBackend::take(DrawOp &&op) {
    mark(op);
    inner().take(std::move(op));
}

void PhaseTimingBackend::mark(const DrawOp &op) {
    if (m_unseen > 0 && op.kind == DrawOp::Kind::Text) {
        for (Mark &mark : m_marks) {
            if (mark.atNs < 0 && op.text.starts_with(mark.titlePrefix)) {
                mark.atNs = m_clock.nsecsElapsed();
                --m_unseen;
                // One drawing stamps one mark at most; with two equal prefixes, the second
                // matching drawing stamps the second mark.
                break;
            }
        }
    }
}

bool PhaseTimingBackend::takePages(PdfPageRun &run) {
    // Counted before the call, as the inner backend gets the run by non-const reference and may
    // empty it.
    const auto pages = static_cast<int>(run.pages().size());
    if (!inner().takePages(run))
        return false;
    m_pages += pages;
    return true;
}

void PhaseTimingBackend::save(const QString &path) {
    m_saveStartNs = m_clock.nsecsElapsed();
    inner().save(path);
    m_saveEndNs = m_clock.nsecsElapsed();
}

} // namespace quorvel::bench
