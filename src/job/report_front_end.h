// What the report job needs from the front end that started it: the three report settings as
// they stand, the folder chooser, saving the settings, the status line, the data source, the
// progress and the report's notes.
#pragma once

#include "directory/data_source.h"
#include "job/report_progress.h"
#include "settings/report_settings.h"

#include <QString>

namespace quorvel {

class ReportFrontEnd {
public:
    virtual ~ReportFrontEnd() = default;

    // The logo, cover and output-folder texts as they stand now (not as last saved).
    [[nodiscard]] virtual ReportSettings reportSettings() const = 0;

    // Asks for an output folder; a chosen folder replaces the output-folder text, a cancel
    // leaves it as it was.
    virtual void BrowseRptPath() = 0;

    // Writes the three settings as they now stand to the report settings file.
    virtual void SaveRptConfigurations() = 0;

    // Replaces the whole status line.
    virtual void showStatus(const QString &text) = 0;

    // The job has chosen where the record sets come from and starts collecting them. By
    // default a report of the sample data that nobody asked for says so on standard error.
    virtual void showDataSource(const DataSource &source);

    // The run has reached another step. Comes between the two status texts; a front end that
    // shows no progress ignores it.
    virtual void showProgress(const ReportProgress &progress) { static_cast<void>(progress); }

    // One of the report's progress notes ("Creating report... "); by default a line on
    // standard output.
    virtual void showNote(const QString &note);

    // Something the collection met that the report does not show (a domain controller that
    // could not be read); by default a line on standard error.
    virtual void showNotice(const QString &notice);
};

} // namespace quorvel
