// The report job's front end for quorvel-report: the settings come from the command line, a
// missing output folder is created, and status texts are printed on standard output.
#pragma once

#include "job/report_front_end.h"

namespace quorvel {

class CommandLineFrontEnd : public ReportFrontEnd {
public:
    explicit CommandLineFrontEnd(ReportSettings settings)
        : m_settings(std::move(settings)) {}

    [[nodiscard]] ReportSettings reportSettings() const override { return m_settings; }

    // The command line's answer to a missing output folder: create it. Throws Error when it
    // cannot be created.
    void BrowseRptPath() override;

    // The settings of a command-line run are its options, not the desktop's settings file, so
    // nothing is written.
    void SaveRptConfigurations() override {}

    void showStatus(const QString &text) override;

private:
    ReportSettings m_settings;
};

} // namespace quorvel
