// The changes section at the end: one row per change since an earlier run, or one line saying
// that nothing changed.
#include "report/report_date.h"
#include "report/report_document.h"

#include <array>

namespace quorvel {

namespace {
// Prints the list of changes as a three-column table on a landscape page of its own, under a title
// with the date of the earlier run. One table of widths serves both headings and rows, which keeps
// them aligned: from x = 10 the columns start at 10, 55 and 175. With no changes, a single
// sentence replaces the rows.
struct Column {
    const char16_t *heading;
    double width;
};
constexpr std::array<Column, 3> kColumns = {{
    {u"Change", 45},
    {u"Account or computer", 120},
    {u"Details", 90},
}};
} // namespace

void ReportDocument::PrintChanges(const Changes &changes) {
    addPage(Orientation::Landscape);

    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    setXY(10, 27);
    cell(50, -8, QStringLiteral("Changes since ") + reportDateText(changes.since), Align::Left,
         After::Right);

    setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
    setXY(10, 34);
    for (const Column &column : kColumns)
        cell(column.width, -8, QString::fromUtf16(column.heading), Align::Left, After::Right);

    beginTableRows();
    setXY(10, 37);
    // The sentence gets the first two columns together, 45 + 120 = 165 mm, as it would not suit
    // the narrow first one.
    if (changes.list.empty()) {
        cell(kColumns[0].width + kColumns[1].width, 5,
             QStringLiteral("Nothing changed since the earlier run."), Align::Left,
             After::NextLine);
        return;
    }
    // Changes keep the order of the list; the third cell ends the row.
    for (const Change &change : changes.list) {
        cell(kColumns[0].width, 5, changeKindText(change.kind), Align::Left, After::Right);
        cell(kColumns[1].width, 5, change.subject, Align::Left, After::Right);
        cell(kColumns[2].width, 5, change.detail, Align::Left, After::NextLine);
    }
}

} // namespace quorvel
