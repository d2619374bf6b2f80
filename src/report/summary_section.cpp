// The summary page after the cover: the key figures, the counts of the changes and a bar chart of
// the enabled accounts by days since their last logon.
#include "report/report_date.h"
#include "report/report_document.h"

#include <algorithm>

namespace quorvel {

namespace {
constexpr double kLabelWidth = 130;
constexpr double kFigureWidth = 25;
// Bars start at 52 and the longest ends at 52 + 120 = 172, with its count written from 174.
constexpr double kBarLeft = 52;
constexpr double kBarLongest = 120;
// Six bands take 6 * 7 = 42. With the 10 reserved for the heading, the chart needs 52 above the
// break line to stay on the current page.
constexpr double kBarRow = 7;
} // namespace

// Leaves the font at plain Times 9 in black. The rows that follow rely on this, as `summaryFigure`
// sets neither font nor colour.
void ReportDocument::summaryHeading(const QString &title) {
    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
    lineFeed(3);
    setXY(10, y());
    cell(kLabelWidth, 7, title, Align::Left, After::NextLine);
    setFont(QStringLiteral("Times"), QString(), 9);
    setTextColor(0, 0, 0);
}

// The label cell ends to its right so that the figure lands on the same line; the figure cell then
// moves down, ready for the next row.
void ReportDocument::summaryFigure(const QString &label, qsizetype figure) {
    setXY(10, y());
    cell(kLabelWidth, 5, label, Align::Left, After::Right);
    cell(kFigureWidth, 5, QString::number(figure), Align::Center, After::NextLine);
}

void ReportDocument::PrintSummary(const SummaryFigures &figures,
                                  const std::optional<Changes> &changes) {
    addPage(Orientation::Portrait);
    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    setXY(10, 27);
    cell(50, -8, QStringLiteral("Summary"), Align::Left, After::Right);
    beginTableRows();
    setXY(10, 34);

    const QString days = QString::number(figures.staleDays);
    summaryHeading(QStringLiteral("Accounts"));
    summaryFigure(QStringLiteral("Enabled accounts"), figures.enabledAccounts);
    summaryFigure(QStringLiteral("Disabled accounts"), figures.disabledAccounts);
    summaryFigure(QStringLiteral("Enabled accounts whose password never expires"),
                  figures.passwordNeverExpires);
    summaryFigure(QStringLiteral("Enabled accounts that need no password"),
                  figures.noPasswordRequired);
    summaryFigure(QStringLiteral("Enabled accounts that never logged in"), figures.neverLoggedIn);
    summaryFigure(QStringLiteral("Enabled accounts last logged on more than %1 days ago").arg(days),
                  figures.stale);

    summaryHeading(QStringLiteral("Privileged groups"));
    for (const auto &[group, members] : figures.privilegedGroups)
        summaryFigure(QStringLiteral("Members of ") + group, members);

    summaryHeading(QStringLiteral("Computers"));
    summaryFigure(QStringLiteral("Computers"), figures.computers);
    summaryFigure(QStringLiteral("Computers with no logon in the last %1 days").arg(days),
                  figures.staleComputers);

    // No value leaves the block out altogether, while a value with an empty list prints "Nothing
    // changed".
    if (changes) {
        summaryHeading(QStringLiteral("Changes since ") + reportDateText(changes->since));
        const auto counts = countByKind(changes->list);
        if (changes->list.empty()) {
            setXY(10, y());
            cell(kLabelWidth, 5, QStringLiteral("Nothing changed"), Align::Left, After::NextLine);
        }
        // The index is cast straight to `Change::Kind`, so the order of `counts` must follow the
        // enum's values.
        for (std::size_t kind = 0; kind < counts.size(); ++kind) {
            if (counts.at(kind) > 0)
                summaryFigure(changeKindText(static_cast<Change::Kind>(kind)), counts.at(kind));
        }
    }

    // The chart keeps its rows together: a page of its own when they no longer fit.
    if (y() + 10 + kBarRow * static_cast<double>(figures.logonBands.size()) > breakLine())
        addPage();
    summaryHeading(QStringLiteral("Enabled accounts by days since last logon"));
    // The floor of 1 keeps the width calculation from dividing by zero when no enabled account was
    // counted.
    const qsizetype largest = std::max<qsizetype>(
        1, *std::max_element(figures.logonBands.begin(), figures.logonBands.end()));
    // Bars in the headings' colour; the fill colour is set here, as the tables leave theirs as
    // they please.
    setDrawColor(0, 106, 128);
    setFillColor(0, 106, 128);
    for (std::size_t band = 0; band < figures.logonBands.size(); ++band) {
        const qsizetype count = figures.logonBands.at(band);
        // The label, the bar, the count and the next row are all placed from this one position.
        const double top = y();
        setXY(10, y());
        // The label is 52 - 12 = 40 wide from 10, so it ends at 50, 2 short of the bars.
        cell(kBarLeft - 12, kBarRow, QString::fromUtf16(kLogonBandLabels.at(band)), Align::Left,
             After::Right);
        // Widths are relative to the largest band: with a largest count of 40, a count of 10 gives
        // 120 * 10 / 40 = 30, a bar from 52 to 82 with its number at 84. A band of zero gets no
        // bar, only its "0" at 54.
        const double width =
            kBarLongest * static_cast<double>(count) / static_cast<double>(largest);
        if (count > 0)
            rect(kBarLeft, top + 1.5, width, kBarRow - 3);
        text(kBarLeft + width + 2, top + kBarRow / 2 + 1.2, QString::number(count));
        // The label cell stays on its line, so the step down to the next row is made here.
        setXY(10, top + kBarRow);
    }
    // Puts the draw colour to grey so that lines drawn later do not take the bars' colour; the
    // fill colour stays as the chart set it.
    setDrawColor(128, 128, 128);
}

} // namespace quorvel
