// The security score of earlier runs: each run the history keeps carries its score in a small
// file beside its record sets, so the trend does not depend on re-running old checks with
// today's exceptions.
#pragma once

#include "security/security_assessment.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quorvel::security {

inline const QString kScoreFileName = QStringLiteral("security-score.json");

struct ScorePoint {
    QDateTime time;
    int score = 0;

    friend bool operator==(const ScorePoint &, const ScorePoint &) = default;
};

// {"version":1,"score":N,"categories":[{"category":…,"score":…}]}
[[nodiscard]] QByteArray scoreFileText(const SecurityAssessment &assessment);

// The score a run folder's score file holds; nothing when the run kept none (a run made
// without the security findings). Throws Error for a file that cannot be read or holds no score.
[[nodiscard]] std::optional<int> scoreOfRun(const QString &runFolder);

} // namespace quorvel::security
