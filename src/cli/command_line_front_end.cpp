// quorvel-report's side of the report job.
#include "cli/command_line_front_end.h"

#include "cli/console.h"
#include "cli/data_source_line.h"
#include "cli/standard_streams.h"
#include "common/error.h"

#include <chrono>

namespace quorvel {

namespace {

// Twice a second keeps the seconds of the clock from ever seeming to stand still.
constexpr std::chrono::milliseconds kClockInterval(500);

} // namespace

CommandLineFrontEnd::CommandLineFrontEnd(ReportSettings settings, bool quiet, ProgressLine progress)
    : m_settings(std::move(settings))
    , m_quiet(quiet)
    , m_progress(progress)
    , m_outputOnTerminal(standardOutputIsTerminal()) {}

CommandLineFrontEnd::~CommandLineFrontEnd() {
    finishProgress();
}

void CommandLineFrontEnd::BrowseRptPath() {
    throw Error(QStringLiteral("no output folder given"));
}

void CommandLineFrontEnd::showDataSource(const DataSource &source) {
    if (!m_quiet)
        print(stderr, dataSourceLine(source));
}

// Updates the shared step under the mutex and leaves the redraws between updates to tick, whose
// thread is started by the first update on a terminal.
void CommandLineFrontEnd::showProgress(const ReportProgress &progress) {
    if (m_quiet)
        return;
    // Returning from this branch also means that no clock thread runs when the progress goes to a
    // file or pipe.
    if (!m_progress.onTerminal()) {
        // A log keeps the steps, not every count on the way through one.
        if (progress.done < 0)
            m_progress.show(progressText(progress));
        return;
    }
    const std::scoped_lock lock(m_lineMutex);
    m_lastStep = progress;
    // Restarted with each update, so the clock adds only the time since then: a step reported at
    // 3000 ms shows 3500 ms half a second later.
    m_sinceLastStep.start();
    m_stepShown = true;
    m_progress.show(progressText(progress));
    if (!m_clock.joinable())
        m_clock = std::jthread([this](std::stop_token stop) { tick(std::move(stop)); });
}

void CommandLineFrontEnd::tick(std::stop_token stop) {
    std::unique_lock lock(m_lineMutex);
    // The wait gives up the mutex, so other lines can be printed meanwhile. It yields false on a
    // timeout, which redraws, and true on a stop request, which ends the thread.
    while (
        !m_wake.wait_for(lock, stop, kClockInterval, [&stop] { return stop.stop_requested(); })) {
        if (!m_stepShown)
            continue;
        // A copy, since adding to m_lastStep itself would count the same elapsed time again at the
        // next tick.
        ReportProgress now = m_lastStep;
        now.elapsedMs += m_sinceLastStep.elapsed();
        m_progress.show(progressText(now));
    }
}

void CommandLineFrontEnd::finishProgress() {
    // Joined before the mutex is taken: tick needs it to leave its wait, so holding it here would
    // deadlock.
    if (m_clock.joinable()) {
        m_clock.request_stop();
        m_clock.join();
    }
    const std::scoped_lock lock(m_lineMutex);
    m_stepShown = false;
    m_progress.finish();
}

void CommandLineFrontEnd::showNotice(const QString &notice) {
    if (!m_quiet)
        print(stderr, notice);
}

void CommandLineFrontEnd::printLastStatus() {
    finishProgress();
    printOut(m_status);
}

void CommandLineFrontEnd::printOut(const QString &line) {
    if (!m_quiet)
        print(stdout, line);
}

void CommandLineFrontEnd::printError(const QString &line) {
    print(stderr, line);
}

void CommandLineFrontEnd::print(std::FILE *stream, const QString &line) {
    // Held from clear to redraw, so the clock cannot draw in between.
    const std::scoped_lock lock(m_lineMutex);
    const bool inTheWay = stream == stderr || m_outputOnTerminal;
    if (inTheWay)
        m_progress.clear();
    printText(stream, line + u'\n');
    if (inTheWay)
        m_progress.redraw();
}

} // namespace quorvel
