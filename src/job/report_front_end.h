// What the report job needs from the front end that started it: the three report settings as
// they stand, the folder chooser, saving the settings, the status line and the progress.
#pragma once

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

    // The run has reached another step. Comes between the two status texts; a front end that
    // shows no progress ignores it.
    virtual void showProgress(const ReportProgress &progress) { static_cast<void>(progress); }
};

} // namespace quorvel
