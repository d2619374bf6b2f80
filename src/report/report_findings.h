// What the optional pages show: the summary figures (the page after the cover) and the changes
// since an earlier run (the section at the end). Plain values, counted by the job.
#pragma once

#include "report/record_changes.h"
#include "report/summary_figures.h"

#include <optional>

namespace quorvel {

struct ReportFindings {
    std::optional<SummaryFigures> summary;
    std::optional<Changes> changes;
};

} // namespace quorvel
