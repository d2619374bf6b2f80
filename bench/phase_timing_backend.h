// A PDF backend that hands every call on to the real one and notes when each report section
// begins (by its title), how many pages were added and how long writing the file took. The report
// exposes no timing hooks, and its section titles are fixed texts, so the titles serve as marks.
#pragma once

#include "pdf/forwarding_backend.h"

#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

namespace quorvel::bench {

class PhaseTimingBackend final : public ForwardingBackend {
public:
    struct Mark {
        std::string titlePrefix; // Windows-1252 bytes, as the page model hands them on
        qint64 atNs = -1;        // nanoseconds on `clock` when first drawn; -1 when never
    };

    // `clock` must be running and outlive the backend; `titlePrefixes` are the sections' title
    // beginnings in the order the report draws them.
    PhaseTimingBackend(std::unique_ptr<PdfBackend> inner, const QElapsedTimer &clock,
                       const std::vector<std::string> &titlePrefixes);

    void addPage(double widthMm, double heightMm) override;
    void draw(const DrawOp &op) override;
    void take(DrawOp &&op) override;
    // The pages of a run drawn elsewhere count as drawn.
    [[nodiscard]] bool takePages(PdfPageRun &run) override;
    void save(const QString &path) override;

    [[nodiscard]] const std::vector<Mark> &marks() const { return m_marks; }
    [[nodiscard]] int pages() const { return m_pages; }
    [[nodiscard]] qint64 saveStartNs() const { return m_saveStartNs; }
    [[nodiscard]] qint64 saveEndNs() const { return m_saveEndNs; }

private:
    // Stamps `op` when it is the first drawing of a title.
    void mark(const DrawOp &op);

    const QElapsedTimer &m_clock;
    std::vector<Mark> m_marks;
    std::size_t m_unseen;
    int m_pages = 0;
    qint64 m_saveStartNs = -1;
    qint64 m_saveEndNs = -1;
};

} // namespace quorvel::bench
