// Inputs that once made the report's work grow faster than their size: many distinct groups and
// very long names that need transliteration. Each case builds its input and times the report.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::bench {

// The size of the synthetic domain each case starts from.
inline constexpr int kHostileBaseAccounts = 10;

// The names of the cases, in the order the benchmark runs them.
[[nodiscard]] QStringList hostileCaseNames();

// What a case holds, for the table, e.g. "10,000 groups of one member".
[[nodiscard]] QString hostileCaseDescription(const QString &name);

// Builds the case's record sets, renders their report into a temporary file and returns the
// seconds that took; throws Error for an unknown name or a failed report.
[[nodiscard]] double runHostileCase(const QString &name);

} // namespace quorvel::bench
