// The report job's front end for quorvel-report: the settings come from the command line, the
// data source and the progress go to standard error, the report's notes and the final status
// to standard output, and --quiet keeps all of it back.
#pragma once

#include "cli/progress_line.h"
#include "job/report_front_end.h"

namespace quorvel {

class CommandLineFrontEnd : public ReportFrontEnd {
public:
    CommandLineFrontEnd(ReportSettings settings, bool quiet, ProgressLine progress);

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
    void showProgress(const ReportProgress &progress) override;
    void showNote(const QString &note) override;
    void showNotice(const QString &notice) override;

    // The run is over: the progress line is taken away for good.
    void finishProgress() { m_progress.finish(); }

    // "Report created: [ <path> ]" on standard output, once the run has ended.
    void printLastStatus();

    // A line on standard output (unless quiet) or, always, standard error, with the progress
    // line out of its way.
    void printOut(const QString &line);
    void printError(const QString &line);

private:
    void print(std::FILE *stream, const QString &line);

    ReportSettings m_settings;
    bool m_quiet;
    ProgressLine m_progress;
    // Whether standard output shares the progress line's terminal, and so must wait for it.
    bool m_outputOnTerminal;
    QString m_status;
};

} // namespace quorvel
