// What the optional pages show: the summary figures (the page after the cover), the security
// findings (after the computers) and the changes since an earlier run (the section at the end).
// Plain values, counted by the job.
#pragma once

#include "report/record_changes.h"
#include "report/summary_figures.h"
#include "security/score_trend.h"
#include "security/security_assessment.h"

#include <optional>
#include <vector>

namespace quorvel {

struct ReportFindings {
    std::optional<SummaryFigures> summary;
    std::optional<Changes> changes;
    std::optional<security::SecurityAssessment> security;
    // The score of the earlier runs the history keeps and of this one, oldest first.
    std::vector<security::ScorePoint> scoreTrend;
};

} // namespace quorvel
