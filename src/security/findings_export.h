// The findings as data for other programs: the rows of findings.csv and the JSON of
// --findings-json, both views of one assessment.
#pragma once

#include "security/security_assessment.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include <vector>

namespace quorvel::security {

// The version of the JSON's layout, raised whenever a key changes meaning or goes.
inline constexpr int kFindingsJsonVersion = 1;

// findings.csv: a heading row, then one row per check and object, the accepted ones included
// (status "accepted"); an object whose exception has expired has the status "exception expired".
// The values as they are: the CSV writer keeps a spreadsheet from running one as a formula.
[[nodiscard]] std::vector<QStringList> findingsTable(const SecurityAssessment &assessment);

// The JSON document of --findings-json (UTF-8, indented):
//   version, generated (ISO 8601, local time with its offset), score (null, as each category's,
//   when the sets hold no security data), maximumScore,
//   categories: [{category, score}], findings: [{check, title, category, severity, points,
//   object, detail, exceptionExpired?: {owner, reason, expires}}], accepted: [{check, title,
//   severity, object, detail, owner, reason, expires}], notEvaluated: [{check, title, reason}].
[[nodiscard]] QByteArray findingsJson(const SecurityAssessment &assessment,
                                      const QDateTime &generated);

} // namespace quorvel::security
