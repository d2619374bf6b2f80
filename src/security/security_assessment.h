// The security findings of one run: the checks' outcomes with the accepted risks taken out and
// the score counted, in one place. The report's section, the summary's score, the CSV rows and
// the JSON are all drawn from this value.
#pragma once

#include "directory/record_sets.h"
#include "security/accepted_risks.h"
#include "security/check_run.h"

#include <QDateTime>

#include <array>
#include <optional>
#include <vector>

namespace quorvel::security {

// An object a live exception covers.
struct AcceptedObject {
    CheckDefinition check;
    FoundObject object;
    AcceptedRisk risk;
};

// An object still found, and the exception for it that has expired, if any.
struct ReportedObject {
    FoundObject object;
    std::optional<AcceptedRisk> expired;
};

struct Finding {
    CheckDefinition check;
    std::vector<ReportedObject> objects;
};

struct SecurityAssessment {
    bool collected = false; // whether the run had a security set at all
    // Checks with at least one object not excepted: by severity, highest first, then in the
    // table's order.
    std::vector<Finding> findings;
    std::vector<AcceptedObject> accepted;
    // Every check with what became of it: the coverage list.
    std::vector<CheckOutcome> outcomes;
    // Each category's points (of the findings' checks, once each) capped at 100, in the order
    // of kCategories, and their sum: 0 is the best score, 500 the worst.
    std::array<int, kCategories.size()> categoryScores{};
    int score = 0;

    // Whether a finding at `least` or above is present.
    [[nodiscard]] bool hasFindingAtOrAbove(Severity least) const;
    [[nodiscard]] qsizetype notEvaluatedCount() const;
};

// Every check over the sets, the exceptions applied as of `now`'s date.
[[nodiscard]] SecurityAssessment assessSecurity(const RecordSets &sets, const QDateTime &now,
                                                int staleDays,
                                                const std::vector<AcceptedRisk> &exceptions);

// A category's score: its checks' points summed and capped at 100.
inline constexpr int kCategoryCap = 100;

} // namespace quorvel::security
