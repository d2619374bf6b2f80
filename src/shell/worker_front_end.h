// The report job's front end while the job runs on the command's thread: every call is carried
// to the window on the GUI thread and waited for, so the widgets are only ever touched there.
#pragma once

#include "job/report_front_end.h"

namespace quorvel {

class BackgroundCommand;

class WorkerFrontEnd : public ReportFrontEnd {
public:
    // `window` is the front end on the GUI thread, `command` the command the job runs in.
    WorkerFrontEnd(ReportFrontEnd &window, const BackgroundCommand &command)
        : m_window(window)
        , m_command(command) {}

    // Once the window is closing these throw Error, which ends the run.
    [[nodiscard]] ReportSettings reportSettings() const override;
    void BrowseRptPath() override;
    void SaveRptConfigurations() override;

    // Once the window is closing there is nothing left to show: these do nothing.
    void showStatus(const QString &text) override;
    void showProgress(const ReportProgress &progress) override;

private:
    void require(bool done) const;

    ReportFrontEnd &m_window;
    const BackgroundCommand &m_command;
};

} // namespace quorvel
