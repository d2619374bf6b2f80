// Declaring and reading the options of the report's additions.
#include "cli/report_extras_options.h"

namespace quorvel {

namespace {
// A whole number from `least` to `most`; nothing for any other text.
std::optional<int> wholeNumber(const QString &text, int least, int most) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt accepts blanks around the number and a leading plus, so " 12" and "+12" would both
    // pass as 12 without the last two tests. Text that is no number, or too large for an int,
    // leaves ok false.
    if (!ok || value < least || value > most || text.trimmed() != text || text.startsWith(u'+'))
        return std::nullopt;
    return value;
}
} // namespace

void addReportExtrasOptions(QCommandLineParser &parser) {
    // The defaults 12 and 90 stand here as help text only. The parser is given no default values,
    // so an omitted option leaves what ReportExtras starts with, and the two places must agree.
    parser.addOptions({
        {QStringLiteral("history"),
         QStringLiteral("After every successful report, keep its record sets and a copy of it in "
                        "DIR/YYYY-MM-DDTHHMMSS/, and end the report with the changes since the "
                        "newest run kept there."),
         QStringLiteral("DIR")},
        {QStringLiteral("keep"),
         QStringLiteral("How many runs --history keeps, the newest (default: 12)."),
         QStringLiteral("N")},
        {QStringLiteral("compare"),
         QStringLiteral("End the report with the changes since the record sets of this "
                        "--save-data folder (instead of the history's newest run)."),
         QStringLiteral("DIR")},
        {QStringLiteral("summary"),
         QStringLiteral("Add a summary page with the key figures after the cover.")},
        {QStringLiteral("stale-days"),
         QStringLiteral("An account or computer with no logon for more than N days is stale "
                        "(default: 90)."),
         QStringLiteral("N")},
        {QStringLiteral("csv"),
         QStringLiteral("Also write accounts.csv, group-members.csv and computers.csv into this "
                        "folder."),
         QStringLiteral("DIR")},
    });
}

// addReportExtrasOptions must have run on the parser before it parsed, because the options are
// looked up here by name. The first mistake found ends the reading.
std::optional<ReportExtras> reportExtrasOf(const QCommandLineParser &parser, QString &usageError) {
    ReportExtras extras;
    extras.historyFolder = parser.value(QStringLiteral("history"));
    extras.compareFolder = parser.value(QStringLiteral("compare"));
    extras.summary = parser.isSet(QStringLiteral("summary"));
    extras.csvFolder = parser.value(QStringLiteral("csv"));
    // value() gives an empty text for an option not given, which wholeNumber would refuse; hence
    // the isSet test first.
    if (parser.isSet(QStringLiteral("keep"))) {
        const std::optional<int> keep =
            wholeNumber(parser.value(QStringLiteral("keep")), 1, 100000);
        if (!keep) {
            usageError = QStringLiteral("--keep takes a whole number of runs from 1 to 100000");
            return std::nullopt;
        }
        // An empty folder counts as no history, so "--history=" with "--keep 5" gets this message
        // rather than the one about a missing folder below.
        if (extras.historyFolder.isEmpty()) {
            usageError = QStringLiteral("--keep needs --history");
            return std::nullopt;
        }
        extras.keep = *keep;
    }
    if (parser.isSet(QStringLiteral("stale-days"))) {
        const std::optional<int> days =
            wholeNumber(parser.value(QStringLiteral("stale-days")), 0, 36500);
        if (!days) {
            usageError =
                QStringLiteral("--stale-days takes a whole number of days from 0 to 36500");
            return std::nullopt;
        }
        extras.staleDays = *days;
    }
    // An empty folder reads the same as an option left out, so "--csv=" is refused instead of
    // being taken for no --csv at all.
    for (const char *folder : {"history", "compare", "csv"}) {
        if (parser.isSet(QLatin1String(folder)) && parser.value(QLatin1String(folder)).isEmpty()) {
            usageError = QStringLiteral("--%1 needs a folder").arg(QLatin1String(folder));
            return std::nullopt;
        }
    }
    return extras;
}

} // namespace quorvel
