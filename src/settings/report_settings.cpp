// The report settings file: three lines, logo path, cover path, output folder.
#include "settings/report_settings.h"

#include "settings/settings_file.h"

#include <cstdio>

namespace quorvel {

void loadReportSettings(ReportSettings &settings, const QString &folder) {
    const auto lines =
        settings_file::readLines(settings_file::pathIn(folder, ReportSettingsFileName));
    if (!lines)
        return;
    QString *const targets[] = {&settings.logo, &settings.cover, &settings.outputFolder};
    for (qsizetype i = 0; i < lines->size() && i < qsizetype(std::size(targets)); ++i)
        *targets[i] = lines->at(i);
}

void saveReportSettings(const ReportSettings &settings, const QString &folder) {
    const QString path = settings_file::pathIn(folder, ReportSettingsFileName);
    settings_file::refuseLineBreaks(path,
                                    {{QLatin1StringView("Company Logo"), settings.logo},
                                     {QLatin1StringView("Cover"), settings.cover},
                                     {QLatin1StringView("Output Report"), settings.outputFolder}});
    settings_file::writeLines(path, {settings.logo, settings.cover, settings.outputFolder}, false);
    std::fputs("Config File Created.\n", stdout);
    std::fflush(stdout);
}

} // namespace quorvel
