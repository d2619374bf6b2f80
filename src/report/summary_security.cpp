// The security block of the summary page: the score with its categories, the findings by
// severity, and the score of the runs the history keeps; or, without security data, that the
// run could not be scored.
#include "common/count_text.h"
#include "report/report_date.h"
#include "report/report_document.h"

#include <array>

namespace quorvel {

namespace {

using namespace security;

// The newest runs of the trend; older ones are left to the section's chart.
constexpr std::size_t kMaxTrendRuns = 6;

// One constant for the rows that point at the section, so the text they pass cannot differ from
// row to row.
const QString kSection = QStringLiteral("Security Findings");

// Used for the total and for each category: a score of 12 under a cap of 100 reads "12 of 100".
QString ofCap(int score, int cap) {
    return groupedNumber(score) + QStringLiteral(" of ") + groupedNumber(cap);
}

// Date and clock time come from the same QDateTime without conversion, so both are in whatever
// time zone the value carries.
QString runTimeText(const QDateTime &time) {
    return reportDateText(time.date()) + u' ' + time.toString(QStringLiteral("HH:mm"));
}

} // namespace

void ReportDocument::summarySecurity(const SecurityAssessment &assessment,
                                     const std::vector<ScorePoint> &trend) {
    // The worst total is derived from the category table, so adding a category raises it without a
    // change here.
    const int maximum = kCategoryCap * static_cast<int>(kCategories.size());
    if (!assessment.collected) {
        // An unscored run leaves before any score or finding is written, so a missing evaluation
        // can't read as zero points. The earlier runs' scores are still shown.
        summaryHeading(QStringLiteral("Security score"), {}, false);
        summaryNote(QStringLiteral("This run could not be scored: the record sets hold no "
                                   "security data, so no check was evaluated."));
        // False because this run has no score: the last point belongs to an earlier run and must
        // not be marked as this one.
        summaryScoreTrend(trend, false);
        return;
    }
    summaryHeading(QStringLiteral("Security score (0 is best)"), QStringLiteral("Points"), false);
    summaryRow(QStringLiteral("Security score"), ofCap(assessment.score, maximum), {}, kSection);
    // A category and its score are paired by index alone, so categoryScores must keep the order of
    // kCategories.
    for (std::size_t i = 0; i < kCategories.size(); ++i)
        summaryRow(QString(categoryName(kCategories.at(i))),
                   ofCap(assessment.categoryScores.at(i), kCategoryCap), {}, {}, true);

    // Objects not excepted, by severity, highest first.
    std::array<qsizetype, 4> objects{};
    // The severity's numeric value is the array index, so the four severities must have the values
    // 0 to 3; at() throws for a fifth. Sizes are added per finding: an object named by two
    // findings counts twice.
    for (const Finding &finding : assessment.findings)
        objects.at(static_cast<std::size_t>(finding.check.severity)) +=
            static_cast<qsizetype>(finding.objects.size());
    summaryHeading(QStringLiteral("Security findings"), QStringLiteral("Objects"), false);
    // The order of the rows is spelled out here and does not depend on the enum's values. A
    // severity without objects still gets its row, with 0.
    for (const Severity severity :
         {Severity::Critical, Severity::High, Severity::Medium, Severity::Low}) {
        QString name(severityName(severity));
        name[0] = name[0].toUpper();
        summaryRow(name, groupedNumber(objects.at(static_cast<std::size_t>(severity))), {},
                   kSection);
    }
    summaryRow(QStringLiteral("Accepted risks"),
               groupedNumber(static_cast<qsizetype>(assessment.accepted.size())), {}, kSection);
    summaryRow(QStringLiteral("Checks not evaluated"),
               QStringLiteral("%1 of %2")
                   .arg(groupedNumber(assessment.notEvaluatedCount()),
                        groupedNumber(static_cast<qsizetype>(assessment.outcomes.size()))),
               {}, kSection);

    summaryScoreTrend(trend, true);
}

// The points must be in time order, oldest first: the tail is taken as the newest runs, and with
// endsWithThisRun the last point as this run.
void ReportDocument::summaryScoreTrend(const std::vector<ScorePoint> &trend, bool endsWithThisRun) {
    // One point is this run alone, already shown above.
    if (trend.size() < (endsWithThisRun ? 2U : 1U))
        return;
    summaryHeading(QStringLiteral("Security score of the kept runs"), QStringLiteral("Score"),
                   false);
    // With 9 points first is 3: the note counts 3 earlier runs and the rows show points 3 to 8.
    // With 6 or fewer it is 0 and the note is left out.
    const std::size_t first = trend.size() > kMaxTrendRuns ? trend.size() - kMaxTrendRuns : 0;
    if (first > 0)
        summaryNote(countText(static_cast<qsizetype>(first), QStringLiteral("earlier run")) +
                    QStringLiteral(" in the section's chart."));
    for (std::size_t i = first; i < trend.size(); ++i) {
        const bool latest = endsWithThisRun && i + 1 == trend.size();
        summaryRow(latest ? runTimeText(trend[i].time) + QStringLiteral(" (this run)")
                          : runTimeText(trend[i].time),
                   groupedNumber(trend[i].score), {}, latest ? kSection : QString());
    }
}

} // namespace quorvel
