// quorvel-report's options of the report's additions: --history, --keep, --compare, --summary,
// --stale-days and --csv, read into one ReportExtras.
#pragma once

#include "job/report_extras.h"

#include <QCommandLineParser>

#include <optional>

namespace quorvel {

void addReportExtrasOptions(QCommandLineParser &parser);

// The extras the command line asks for; nothing after writing a usage error to `usageError`
// (--keep and --stale-days take whole numbers, --keep only with --history).
[[nodiscard]] std::optional<ReportExtras> reportExtrasOf(const QCommandLineParser &parser,
                                                         QString &usageError);

} // namespace quorvel
