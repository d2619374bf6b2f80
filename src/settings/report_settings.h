// The report settings (logo, cover, output folder) and their file "configurations.cnf".
#pragma once

#include "common/result.h"

#include <QString>

namespace quorvel {

// Three paths, kept exactly as chosen; an empty text means "not set".
struct ReportSettings {
    QString logo;
    QString cover;
    QString outputFolder;

    friend bool operator==(const ReportSettings &, const ReportSettings &) = default;
};

inline constexpr QLatin1StringView ReportSettingsFileName("configurations.cnf");

// Reads "configurations.cnf" in `folder` (empty: the current working directory) over
// `settings`: each of the first three lines, trimmed, replaces its setting; missing lines and a
// missing file change nothing. Fails, leaving `settings` as it was, when the file exists but
// cannot be read.
[[nodiscard]] Result<void> loadReportSettings(ReportSettings &settings,
                                              const QString &folder = QString());

// Replaces "configurations.cnf" in `folder` with the three paths and prints
// "Config File Created." on standard output. On failure nothing is printed and the earlier file
// is intact.
[[nodiscard]] Result<void> saveReportSettings(const ReportSettings &settings,
                                              const QString &folder = QString());

} // namespace quorvel
