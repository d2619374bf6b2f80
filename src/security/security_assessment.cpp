// Applying the accepted risks and counting the score.
#include "security/security_assessment.h"

#include <algorithm>

namespace quorvel::security {

namespace {

// Turns the checks' outcomes into findings, accepted objects and a score. assessSecurity runs the
// checks, then asks this lookup twice for each found object: for a live exception, which moves the
// object to the accepted list, then for an expired one, which stays attached to it as a note. The
// score is counted last, from what is left. Identifiers must match exactly, object names in any
// case, and the first match wins.
const AcceptedRisk *exceptionFor(const std::vector<AcceptedRisk> &exceptions,
                                 const CheckDefinition &check, const FoundObject &object,
                                 bool wantLive, const QDate &today) {
    for (const AcceptedRisk &risk : exceptions) {
        // An exception still holds on its expiry day: one that expires today is live, and becomes
        // expired tomorrow.
        const bool live = risk.expires >= today;
        if (live == wantLive && check.id == risk.check &&
            object.name.compare(risk.object, Qt::CaseInsensitive) == 0)
            return &risk;
    }
    return nullptr;
}

std::size_t categoryIndex(Category category) {
    // A category missing from kCategories would give the array's size, one past the last score, so
    // each enumerator must be listed there.
    return static_cast<std::size_t>(std::find(kCategories.begin(), kCategories.end(), category) -
                                    kCategories.begin());
}

} // namespace

bool SecurityAssessment::hasFindingAtOrAbove(Severity least) const {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const Finding &finding) { return finding.check.severity >= least; });
}

qsizetype SecurityAssessment::notEvaluatedCount() const {
    return std::count_if(outcomes.begin(), outcomes.end(),
                         [](const CheckOutcome &outcome) { return !outcome.evaluated; });
}

SecurityAssessment assessSecurity(const RecordSets &sets, const QDateTime &now, int staleDays,
                                  const std::vector<AcceptedRisk> &exceptions) {
    SecurityAssessment assessment;
    assessment.collected = sets.security.has_value();
    const SecurityView view(sets, now, staleDays);
    assessment.outcomes = runChecks(view);
    const QDate today = now.date();
    for (const CheckOutcome &outcome : assessment.outcomes) {
        Finding finding{outcome.check, {}};
        for (const FoundObject &object : outcome.objects) {
            if (const AcceptedRisk *live =
                    exceptionFor(exceptions, outcome.check, object, true, today)) {
                assessment.accepted.push_back({outcome.check, object, *live});
                continue;
            }
            // Reached only without a live exception, so a renewed risk hides its expired
            // predecessor.
            const AcceptedRisk *expired =
                exceptionFor(exceptions, outcome.check, object, false, today);
            finding.objects.push_back(
                {object, expired ? std::optional<AcceptedRisk>(*expired) : std::nullopt});
        }
        // A check whose objects were all accepted gives no finding and so no points.
        if (!finding.objects.empty())
            assessment.findings.push_back(std::move(finding));
    }
    // Stable, so findings of equal severity keep the order of the outcomes.
    std::stable_sort(
        assessment.findings.begin(), assessment.findings.end(),
        [](const Finding &a, const Finding &b) { return a.check.severity > b.check.severity; });
    for (const Finding &finding : assessment.findings) {
        int &category = assessment.categoryScores[categoryIndex(finding.check.category)];
        // A category at 100 that gains 15 stays at 100.
        category = std::min(kCategoryCap, category + finding.check.points);
    }
    for (const int category : assessment.categoryScores)
        assessment.score += category;
    return assessment;
}

} // namespace quorvel::security
