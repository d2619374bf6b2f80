// The rows of a table drawn in runs of pages on several threads and handed on in order. The rows
// are drawn here until two pages in a row have begun in the same position; from then on the
// position each later page begins in is known, so a run of pages can be drawn anywhere by a page
// model of its own that starts there. Each run is checked, before it is taken, to start where the
// one before it ended; a table that breaks the pattern has its remaining rows drawn here.
#include "pdf/pdf_writer.h"

#include "common/error.h"
#include "common/quiet_threads.h"
#include "pdf/pdf_page_run.h"
#include "pdf/pdf_run.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quorvel {

namespace {

// Pages a run holds: enough to make handing a run over cheap beside drawing it, few enough that
// the runs waiting to be taken hold little.
constexpr std::size_t kPagesPerRun = 4;
// Runs drawn ahead of the one taken, per drawing thread.
constexpr std::size_t kRunsAheadPerThread = 3;

bool samePlaceOnPage(PdfWriter::Position a, const PdfWriter::Position &b) {
    a.pageCount = b.pageCount;
    return a == b;
}

// The threads drawing the runs, each taking the next run not yet drawn, and the runs drawn.
class RunDrawing {
public:
    // A run is recorded as pages the backend takes whole (`pages`) where it can be, else call by
    // call (`run`).
    struct Drawn {
        std::unique_ptr<PdfWriter> writer;
        PdfPageRun *pages = nullptr;
        PdfRun *run = nullptr;
        std::exception_ptr failure;
        bool done = false;
    };
    using DrawRun = std::function<Drawn(std::size_t)>;

    RunDrawing(std::size_t runs, int threads, DrawRun drawRun)
        : m_drawn(runs)
        , m_ahead(kRunsAheadPerThread * static_cast<std::size_t>(threads))
        , m_drawRun(std::move(drawRun)) {
        try {
            startQuietThreads([&] {
                for (int i = 0; i < threads; ++i)
                    m_threads.emplace_back([this] { work(); });
            });
        } catch (...) {
            stop();
            throw;
        }
    }
    ~RunDrawing() { stop(); }
    RunDrawing(const RunDrawing &) = delete;
    RunDrawing &operator=(const RunDrawing &) = delete;

    // Run `run` once drawn; the threads may then draw one more run ahead.
    [[nodiscard]] Drawn take(std::size_t run) {
        Drawn drawn;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_drawn[run].done; });
            drawn = std::move(m_drawn[run]);
            m_taken = run + 1;
        }
        m_changed.notify_all();
        return drawn;
    }

    // Stops the threads once their runs in hand are drawn.
    void stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        for (std::thread &thread : m_threads) {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    void work() {
        for (;;) {
            std::size_t run = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] {
                    return m_stopping || m_next >= m_drawn.size() || m_next < m_taken + m_ahead;
                });
                if (m_stopping || m_next >= m_drawn.size())
                    return;
                run = m_next++;
            }
            Drawn drawn = m_drawRun(run);
            {
                const std::lock_guard lock(m_mutex);
                drawn.done = true;
                m_drawn[run] = std::move(drawn);
            }
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed; // a run drawn or taken, or the threads stop
    std::vector<Drawn> m_drawn;
    std::size_t m_next = 0;  // the next run to draw
    std::size_t m_taken = 0; // runs taken
    std::size_t m_ahead;
    bool m_stopping = false;
    DrawRun m_drawRun;
    std::vector<std::thread> m_threads;
};

} // namespace

PdfWriter::Position PdfWriter::position() const {
    return m_at;
}

void PdfWriter::resume(const Position &position) {
    m_at = position;
}

void PdfWriter::startRun(const Position &position, PdfRun &run) {
    resume(position);
    m_run = &run;
}

void PdfWriter::drawRowsHere(std::size_t first, std::size_t end,
                             const std::function<void(PdfWriter &, std::size_t)> &drawRow,
                             const std::function<void(std::size_t)> &rowStarting) {
    for (std::size_t row = first; row < end; ++row) {
        rowStarting(row);
        drawRow(*this, row);
    }
}

void PdfWriter::drawRows(std::size_t count, const RunWriterMaker &makeWriter,
                         const std::function<void(PdfWriter &, std::size_t)> &drawRow,
                         const std::function<void(std::size_t)> &rowStarting) {
    const int threads = m_backend->threads();
    if (threads <= 1 || m_run) {
        drawRowsHere(0, count, drawRow, rowStarting);
        return;
    }

    // Here until two pages in a row begin in the same position: the row that began the later
    // one, the position before it and the rows a page holds.
    std::optional<Position> lastBreak;
    std::size_t lastBreakRow = 0;
    std::size_t lastBreakPending = 0;
    std::size_t lateTextsPerPage = 0;
    std::optional<Position> pattern;
    std::size_t patternRow = 0;
    std::size_t perPage = 0;
    std::size_t row = 0;
    while (row < count && !pattern) {
        const Position before = position();
        rowStarting(row);
        drawRow(*this, row);
        const int opened = m_at.pageCount - before.pageCount;
        if (opened > 1) {
            drawRowsHere(row + 1, count, drawRow, rowStarting);
            return;
        }
        if (opened == 1) {
            if (lastBreak && samePlaceOnPage(*lastBreak, before)) {
                pattern = before;
                patternRow = row;
                perPage = row - lastBreakRow;
                lateTextsPerPage = m_pending.size() - lastBreakPending;
            }
            lastBreak = before;
            lastBreakRow = row;
            lastBreakPending = m_pending.size();
        }
        ++row;
    }
    if (!pattern)
        return;
    // The rest of the page the pattern's row began.
    const std::size_t firstRunRow = std::min(count, patternRow + perPage);
    drawRowsHere(row, firstRunRow, drawRow, rowStarting);
    if (firstRunRow == count)
        return;

    const std::size_t rowsPerRun = perPage * kPagesPerRun;
    const std::size_t runs = (count - firstRunRow + rowsPerRun - 1) / rowsPerRun;
    const auto firstRow = [&](std::size_t run) { return firstRunRow + run * rowsPerRun; };
    const auto endRow = [&](std::size_t run) { return std::min(count, firstRow(run + 1)); };
    const auto startOf = [&](std::size_t run) {
        Position start = *pattern;
        start.pageCount += static_cast<int>((firstRow(run) - patternRow) / perPage);
        return start;
    };

    // What the backend and this page model have numbered before run `fromRun`: a run that draws
    // nothing else is recorded as the backend's own pages. Renewed after each run handed on call
    // by call, which may have numbered more.
    struct Numbered {
        std::shared_ptr<PdfPageRun> pages;
        QHash<QString, std::vector<SharedDrawing>> shared;
        std::size_t fromRun;
    };
    std::mutex numberedMutex;
    std::shared_ptr<const Numbered> numbered;
    const auto renewNumbered = [&](std::size_t fromRun) {
        auto renewed =
            std::make_shared<const Numbered>(Numbered{m_backend->pageRun(), m_shared, fromRun});
        const std::lock_guard lock(numberedMutex);
        numbered = std::move(renewed);
    };
    renewNumbered(0);
    RunDrawing drawing(runs, threads - 1, [&](std::size_t run) {
        RunDrawing::Drawn drawn;
        std::shared_ptr<const Numbered> known;
        {
            const std::lock_guard lock(numberedMutex);
            known = numbered;
        }
        if (known->pages) {
            try {
                const auto pagesBefore = (run - known->fromRun) * kPagesPerRun;
                std::unique_ptr<PdfPageRun> pages = known->pages->startingAt(
                    known->pages->firstLate() + static_cast<int>(pagesBefore * lateTextsPerPage));
                drawn.pages = pages.get();
                drawn.writer = makeWriter(std::move(pages));
                drawn.writer->m_shared = known->shared;
                drawn.writer->resume(startOf(run));
                for (std::size_t i = firstRow(run); i < endRow(run); ++i)
                    drawRow(*drawn.writer, i);
                return drawn;
            } catch (const PdfPageRun::Unpredictable &) {
                drawn = {};
            } catch (...) {
                drawn = {};
                drawn.failure = std::current_exception();
                return drawn;
            }
        }
        try {
            auto recorder = std::make_unique<PdfRun>();
            drawn.run = recorder.get();
            drawn.writer = makeWriter(std::move(recorder));
            drawn.writer->startRun(startOf(run), *drawn.run);
            for (std::size_t i = firstRow(run); i < endRow(run); ++i)
                drawRow(*drawn.writer, i);
        } catch (...) {
            drawn.failure = std::current_exception();
        }
        return drawn;
    });
    Position reached = position();
    for (std::size_t run = 0; run < runs; ++run) {
        if (!(reached == startOf(run))) {
            // The table did not keep to its pattern: what is left is drawn here.
            drawing.stop();
            resume(reached);
            drawRowsHere(firstRow(run), count, drawRow, rowStarting);
            return;
        }
        RunDrawing::Drawn drawn = drawing.take(run);
        if (drawn.failure)
            std::rethrow_exception(drawn.failure);
        for (std::size_t i = firstRow(run); i < endRow(run); ++i)
            rowStarting(i);
        if (drawn.pages) {
            if (!m_backend->takePages(*drawn.pages)) {
                drawing.stop();
                resume(reached);
                drawRowsHere(firstRow(run), count, drawRow, [](std::size_t) {});
                return;
            }
            // The run's late texts have the numbers the backend just reserved.
            m_pending.insert(m_pending.end(), drawn.writer->m_pending.begin(),
                             drawn.writer->m_pending.end());
        } else {
            replayRun(*drawn.writer, *drawn.run);
            renewNumbered(run + 1);
        }
        reached = drawn.writer->position();
    }
    resume(reached);
}

void PdfWriter::replayRun(const PdfWriter &writer, PdfRun &run) {
    for (PdfRun::Call &call : run.calls()) {
        switch (call.kind) {
        case PdfRun::Call::Kind::Page:
            m_backend->addPage(call.width, call.height);
            break;
        case PdfRun::Call::Kind::Draw:
            m_backend->take(std::move(call.op));
            break;
        case PdfRun::Call::Kind::Reserve: {
            PendingText pending = writer.m_pending.at(call.index);
            pending.handle = m_backend->reserveLater();
            m_pending.push_back(std::move(pending));
            break;
        }
        case PdfRun::Call::Kind::Shared: {
            // Decided here, in the document's order: drawn where the document first uses it,
            // shown by reference everywhere else.
            const PdfRun::SharedUse &use = run.sharedUses().at(call.index);
            m_at.state = use.before;
            m_at.rotation = use.rotation;
            drawShared(use.key, use.x, use.y, [&] {
                if (!use.drawn)
                    throw Error(QStringLiteral("A shared drawing of the report was used before "
                                               "it was drawn."));
                for (std::size_t op = use.firstOp; op < use.endOp; ++op)
                    m_backend->draw(run.sharedOps()[op]);
                m_at.state = use.after;
            });
            break;
        }
        }
    }
}

} // namespace quorvel
