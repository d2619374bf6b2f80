// The window's side of the report job, reached from the job's thread.
#include "shell/worker_front_end.h"

#include "common/error.h"
#include "shell/background_command.h"

namespace quorvel {

// Carries each call of the job to the window through callOnOwnThread, whose result tells whether
// the call was made. Calls that the job depends on hand that result to require, which throws Error
// on false; the two display calls drop it.
void WorkerFrontEnd::require(bool done) const {
    if (!done)
        throw Error(QStringLiteral("the window was closed"));
}

ReportSettings WorkerFrontEnd::reportSettings() const {
    ReportSettings settings;
    // Capturing by reference works because the call is waited for: `settings` is filled before it
    // is returned.
    require(m_command.callOnOwnThread([&] { settings = m_window.reportSettings(); }));
    return settings;
}

void WorkerFrontEnd::BrowseRptPath() {
    require(m_command.callOnOwnThread([&] { m_window.BrowseRptPath(); }));
}

void WorkerFrontEnd::SaveRptConfigurations() {
    require(m_command.callOnOwnThread([&] { m_window.SaveRptConfigurations(); }));
}

void WorkerFrontEnd::showStatus(const QString &text) {
    static_cast<void>(m_command.callOnOwnThread([&] { m_window.showStatus(text); }));
}

void WorkerFrontEnd::showProgress(const ReportProgress &progress) {
    static_cast<void>(m_command.callOnOwnThread([&] { m_window.showProgress(progress); }));
}

} // namespace quorvel
