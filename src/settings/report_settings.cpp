// The report settings file: three lines, logo path, cover path, output folder.
#include "settings/report_settings.h"

#include "settings/settings_file.h"

#include <cstdio>

namespace quorvel {

// Lines are matched to settings by position alone, so the order of the targets below must stay the
// order in which saveReportSettings writes them.
Result<void> loadReportSettings(ReportSettings &settings, const QString &folder) {
    const Result<QStringList> lines =
        settings_file::readLines(settings_file::pathIn(folder, ReportSettingsFileName));
    if (!lines)
        return lines.failure();
    QString *const targets[] = {&settings.logo, &settings.cover, &settings.outputFolder};
    // The loop ends with the shorter list: a file of two lines sets logo and cover and leaves
    // outputFolder as passed in, and a fourth line is ignored. An empty line still counts and
    // clears its setting.
    for (qsizetype i = 0; i < lines->size() && i < qsizetype(std::size(targets)); ++i)
        *targets[i] = lines->at(i);
    return {};
}

Result<void> saveReportSettings(const ReportSettings &settings, const QString &folder) {
    const QString path = settings_file::pathIn(folder, ReportSettingsFileName);
    if (const Result<void> single = settings_file::refuseLineBreaks(
            path, {{QLatin1StringView("Company Logo"), settings.logo},
                   {QLatin1StringView("Cover"), settings.cover},
                   {QLatin1StringView("Output Report"), settings.outputFolder}});
        !single)
        return single;
    // The false selects AtomicFile::Access::Kept instead of OwnerOnly in writeLines.
    const Result<void> written = settings_file::writeLines(
        path, {settings.logo, settings.cover, settings.outputFolder}, false);
    if (!written)
        return written;
    // Reached only after a successful write.
    std::fputs("Config File Created.\n", stdout);
    std::fflush(stdout);
    return {};
}

} // namespace quorvel
