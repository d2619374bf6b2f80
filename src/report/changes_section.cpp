// The changes section at the end: the changes since an earlier run topic by topic, each under a
// heading with its count, every page with the title and the column headings; one line when
// nothing changed or when this run is the history's first.
#include "common/count_text.h"
#include "report/fitted_text.h"
#include "report/report_date.h"
#include "report/report_document.h"

#include <array>

namespace quorvel {

namespace {
// Lays out a change list as tables on landscape pages, one table per topic. PrintChanges walks the
// list once and compares each change's topic with the one before; changesTitle heads each page,
// and changesTopicHeading opens a table or its continuation. They share the cursor: each step
// leaves y where the next begins, and the page-break tests read it. The list has to arrive grouped
// by topic, as a topic that came back later would get a second heading with its full count again.
struct Column {
    const char16_t *heading;
    double width;
};
// PrintChanges lists a row's texts in this same order. The widths add up to 259.4, so a row that
// starts at x = 10 ends at 269.4.
constexpr std::array<Column, 3> kColumns = {{
    {u"Change", 38},
    {u"Account or computer", 135},
    {u"Details", 86.4},
}};
constexpr double kLeft = 10;
constexpr double kRowHeight = 5;
constexpr double kTextSize = 9;
constexpr double kTopicGap = 4;
constexpr double kTopicHeading = 7;
constexpr double kColumnHeadings = 6;
} // namespace

void ReportDocument::changesTitle(const Changes &changes, bool continued) {
    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    setXY(kLeft, 27);
    QString title = QStringLiteral("Changes");
    if (!changes.baseline)
        title += QStringLiteral(" since ") + reportDateText(changes.since.date()) + u' ' +
                 changes.since.toString(QStringLiteral("HH:mm"));
    if (continued)
        title += QStringLiteral(" (continued)");
    // The negative height puts the cell above the cursor, from y = 19 to 27, and After::NextLine
    // then leaves y at 19. Without the setXY below, the next text would be drawn over the title.
    cell(0, -8, title, Align::Left, After::NextLine);
    setXY(kLeft, 30);
}

// Works down from the cursor: starting at y = 34, the topic cell ends at 41, the column headings
// at 47, and the first row begins at 47.5. `count` is the topic's total, so a continued heading
// repeats the same number.
void ReportDocument::changesTopicHeading(ChangeTopic topic, qsizetype count, bool continued) {
    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
    setXY(kLeft, y());
    cell(0, kTopicHeading,
         changeTopicText(topic) + QStringLiteral(" (") +
             countText(count, QStringLiteral("change")) +
             (continued ? QStringLiteral(", continued)") : QStringLiteral(")")),
         Align::Left, After::NextLine);

    setTextColor(96, 96, 96);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), kTextSize);
    setXY(kLeft, y());
    for (const Column &column : kColumns)
        cell(column.width, kColumnHeadings, QString::fromUtf16(column.heading), Align::Left,
             After::Right);
    setDrawColor(128, 128, 128);
    line(kLeft + 1, y() + kColumnHeadings, pageWidth() - kLeft, y() + kColumnHeadings);
    setXY(kLeft, y() + kColumnHeadings + 0.5);
    // The rows depend on this reset: PrintChanges sets no font between them, and it measures their
    // texts as regular Times at kTextSize.
    setTextColor(0, 0, 0);
    setFont(QStringLiteral("Times"), QString(), kTextSize);
}

void ReportDocument::PrintChanges(const Changes &changes) {
    addPage(Orientation::Landscape);
    changesTitle(changes, false);
    setTextColor(0, 0, 0);
    setFont(QStringLiteral("Times"), QString(), kTextSize);
    if (changes.baseline || changes.list.empty()) {
        lineFeed(2);
        cell(0, kRowHeight,
             changes.baseline
                 ? QStringLiteral("This run is the baseline: the history holds no earlier run to "
                                  "compare with, and the next run compares with this one.")
                 : QStringLiteral("Nothing changed since the earlier run."),
             Align::Left, After::NextLine);
        return;
    }

    const auto counts = countByTopic(changes.list);
    std::optional<ChangeTopic> current;
    // Rows break to a new page here rather than in the page model, so that every page carries
    // the title, the topic and the column headings.
    for (const Change &change : changes.list) {
        const ChangeTopic topic = topicOf(change);
        const qsizetype count = counts.at(static_cast<std::size_t>(topic));
        // An empty optional is unequal to every topic, so the first change takes this branch too
        // and gets its heading.
        if (topic != current) {
            current = topic;
            // 4 + 7 + 6 + 5 = 22 must be left above the break line. The last 5 is the topic's
            // first row; without it a heading could stand at the foot of a page with its rows
            // overleaf.
            if (y() + kTopicGap + kTopicHeading + kColumnHeadings + kRowHeight > breakLine()) {
                addPage(Orientation::Landscape);
                changesTitle(changes, true);
            } else {
                lineFeed(kTopicGap);
            }
            changesTopicHeading(topic, count, false);
        } else if (y() + kRowHeight > breakLine()) {
            addPage(Orientation::Landscape);
            changesTitle(changes, true);
            lineFeed(kTopicGap);
            changesTopicHeading(topic, count, true);
        }
        setXY(kLeft, y());
        const QString texts[] = {changeKindText(change.kind), change.subject, change.detail};
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            const double width = kColumns[i].width;
            // The cell keeps a margin on both sides of its text, hence the narrower width for the
            // cut. Only the last column moves to the next line, which lowers y by the row height
            // for the next break test.
            cell(width, kRowHeight,
                 fittedText(texts[i], CoreFont::TimesRoman, kTextSize,
                            width - 2 * PdfWriter::kCellMargin),
                 Align::Left, i + 1 < kColumns.size() ? After::Right : After::NextLine);
        }
    }
}

} // namespace quorvel
