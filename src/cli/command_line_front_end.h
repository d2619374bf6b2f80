// The report job's front end for quorvel-report: the settings come from the command line, the
// data source and the progress go to standard error, the final status to standard output, and
// --quiet keeps all of it back.
#pragma once

#include "cli/progress_line.h"
#include "job/report_front_end.h"
#include "job/report_progress.h"

#include <QElapsedTimer>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace quorvel {

class CommandLineFrontEnd : public ReportFrontEnd {
public:
    CommandLineFrontEnd(ReportSettings settings, bool quiet, ProgressLine progress);
    ~CommandLineFrontEnd() override;

    CommandLineFrontEnd(const CommandLineFrontEnd &) = delete;
    CommandLineFrontEnd &operator=(const CommandLineFrontEnd &) = delete;

    [[nodiscard]] ReportSettings reportSettings() const override { return m_settings; }

    // The job makes a missing output folder itself (ReportJob::setMakeOutputFolder), so this
    // is never asked; should it be, there is nobody to ask.
    void BrowseRptPath() override;

    // The settings of a command-line run are its options, not the desktop's settings file, so
    // nothing is written.
    void SaveRptConfigurations() override {}

    // Kept, not printed: the last status is printed once the run has ended (printLastStatus).
    void showStatus(const QString &text) override { m_status = text; }

    void showDataSource(const DataSource &source) override;
    // On a terminal every update, with a clock that keeps running between them; elsewhere one
    // line as each step begins.
    void showProgress(const ReportProgress &progress) override;
    // "Creating report... " and "Report was created... " say no more than the progress does;
    // standard output is kept for the report's path, which scripts read.
    void showNote(const QString &note) override { static_cast<void>(note); }
    void showNotice(const QString &notice) override;

    // The run is over: the progress line is taken away for good.
    void finishProgress();

    // "Report created: [ <path> ]" on standard output, once the run has ended.
    void printLastStatus();

    // A line on standard output (unless quiet) or, always, standard error, with the progress
    // line out of its way.
    void printOut(const QString &line);
    void printError(const QString &line);

private:
    void print(std::FILE *stream, const QString &line);
    void tick(std::stop_token stop);

    ReportSettings m_settings;
    bool m_quiet;
    ProgressLine m_progress;
    // Whether standard output shares the progress line's terminal, and so must wait for it.
    bool m_outputOnTerminal;
    QString m_status;

    // The clock redraws the last step from its own thread; the mutex keeps its lines and the
    // run's apart.
    std::mutex m_lineMutex;
    std::condition_variable_any m_wake;
    ReportProgress m_lastStep;
    QElapsedTimer m_sinceLastStep;
    bool m_stepShown = false;
    std::jthread m_clock;
};

} // namespace quorvel
