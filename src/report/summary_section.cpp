// The summary page after the cover: where the figures come from, the key figures block by block
// (each on a stated basis, with its share and the page of its detail), the changes since the
// earlier run and a chart of the enabled accounts by days since their last logon.
#include "common/count_text.h"
#include "report/fitted_text.h"
#include "report/report_date.h"
#include "report/report_document.h"

#include <algorithm>
#include <cmath>

namespace quorvel {

namespace {
// Positions and lengths are in millimetres, font sizes in points.
constexpr double kLeft = 10;
constexpr double kRight = 205.9; // the right margin of a portrait page
constexpr double kLabelWidth = 118;
constexpr double kFigureRight = 152; // figures end here, whatever their length
constexpr double kShareRight = 176;
// Page numbers end 1 mm inside the margin, where the heading's rule ends.
constexpr double kPageRight = kRight - 1;
constexpr double kRowHeight = 4.3;
constexpr double kTextSize = 9;
constexpr double kHeadingSize = 10.5;
constexpr double kHeadingHeight = 6;
constexpr double kHeadingGap = 2.2;
constexpr double kIndent = 4;
constexpr double kColumnHeadingSize = 8;
constexpr double kBandTop = 30.5;
constexpr double kBandRow = 5;
// The chart.
constexpr double kBarLeft = 50;
// The longest bar ends at 170 mm, which leaves room up to the right margin for the figure printed
// after it.
constexpr double kBarLongest = 120;
constexpr double kBarRow = 5;
// Longer lists end in one row for the rest, so that the page stays a summary.
constexpr std::size_t kMaxSystems = 8;
// Added to the six fixed groups, this allows 12 group rows in all.
constexpr std::size_t kMaxOtherGroups = 6;

// The baseline of a row's text: centred in the row as the page model centres a cell's text.
double baselineIn(double top, double height, double sizePt) {
    // Half the row's height down, then 0.3 of the font size converted from points to millimetres.
    // For 9 pt that is about 0.95 mm, so a 4.3 mm row starting at 100 has its baseline near 103.1.
    return top + height / 2 + 0.3 * sizePt / PdfWriter::kPointsPerMm;
}

// An empty or negative `whole` gives an empty string, which avoids a division by zero and makes
// summaryRow() leave the column blank. A part that is there but would round to 0% reads "<1%": 1
// of 300 is 0.33% and gives "<1%", while 1 of 200 is 0.5% and rounds to "1%".
QString share(qsizetype part, qsizetype whole) {
    if (whole <= 0)
        return {};
    const double percent = 100.0 * static_cast<double>(part) / static_cast<double>(whole);
    if (part > 0 && percent < 0.5)
        return QStringLiteral("<1%");
    return QString::number(std::lround(percent)) + QLatin1Char('%');
}

QString daysText(qint64 days) {
    return countText(days, QStringLiteral("day"));
}

// The never band is tested first because its `to` is -1 as well, and it would otherwise read as
// "more than" a negative number of days. The open band names the last day before it: from 361 it
// reads "more than 360 days". A band of one day shows that day alone instead of a range.
QString bandLabel(const LogonBand &band) {
    if (band.never)
        return QStringLiteral("never logged on");
    if (band.to < 0)
        return QStringLiteral("more than ") + daysText(band.from - 1);
    if (band.from == band.to)
        return daysText(band.from);
    return groupedNumber(band.from) + QChar(0x2013) + daysText(band.to);
}

// How many of `total` rows a list of at most `most` rows shows before its row for the rest.
std::size_t rowsShown(std::size_t total, std::size_t most) {
    // The row for the rest takes one of the `most` places: 9 entries with room for 8 show 7 and a
    // row for 2, while 8 entries all show. The rest row therefore never stands for a single entry.
    return total > most ? most - 1 : total;
}

// A round step for an axis from 0 to `largest`: 1, 2 or 5 times a power of ten, about four steps.
qsizetype axisStep(qsizetype largest) {
    // At least 1, so that the step is a whole number of accounts and the logarithm is not
    // negative. For a largest count of 230, `rough` is 57.5 and `power` 10; 10, 20 and 50 are too
    // small, so the step is 100. For 130, `rough` is 32.5 and the step 50.
    const double rough = std::max(1.0, static_cast<double>(largest) / 4);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return static_cast<qsizetype>(factor * power);
    }
    return static_cast<qsizetype>(10 * power);
}

// `font` and `sizePt` serve only to measure the text; drawing uses the font set on the page. The
// caller must have set the same one, or the right edge is missed.
void rightText(PdfWriter &page, double right, double baseline, const QString &text, CoreFont font,
               double sizePt) {
    page.text(right - textWidthMm(text, font, sizePt), baseline, text);
}
} // namespace

// Returns true when it had to start a new page. In that case the font is the plain row font in
// black and the cursor stands below the "continued" title, so a row can follow at once; otherwise
// nothing is touched.
bool ReportDocument::summaryKeepTogether(double height) {
    if (y() + height <= breakLine())
        return false;
    addPage(Orientation::Portrait);
    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    setXY(kLeft, 27);
    cell(0, -8, QStringLiteral("Summary (continued)"), Align::Left, After::NextLine);
    setFont(QStringLiteral("Times"), QString(), kTextSize);
    setTextColor(0, 0, 0);
    // Higher than the first block of the first page, since a continued page carries no band.
    setXY(kLeft, 30);
    return true;
}

// Two rows of 5 mm with 1 mm of padding above and below make a band 12 mm high, from 30.5 to 42.5.
// Everything is placed by fixed coordinates, so the cursor's position on entry does not matter; on
// return it is at 44.5, where the first block begins.
void ReportDocument::summaryBand(const SummaryFigures &figures) {
    const SummaryContext &context = figures.context;
    setFillColor(236, 244, 246);
    rect(kLeft, kBandTop, kRight - kLeft, 2 * kBandRow + 2, RectPaint::Fill);
    // The value starts 22 mm after its label and is fitted to `valueWidth`. The widths keep the
    // columns apart: on the left 12 + 22 + 75 ends at 109, before the second column at 112; on the
    // right 112 + 22 + 68 ends at 202, inside the margin.
    const auto field = [&](double x, int row, const QString &label, const QString &value,
                           double valueWidth) {
        const double baseline = baselineIn(kBandTop + 1 + row * kBandRow, kBandRow, kTextSize);
        setTextColor(0, 106, 128);
        setFont(QStringLiteral("Times"), QStringLiteral("B"), kTextSize);
        text(x, baseline, label);
        setTextColor(0, 0, 0);
        setFont(QStringLiteral("Times"), QString(), kTextSize);
        text(x + 22, baseline, fittedText(value, CoreFont::TimesRoman, kTextSize, valueWidth));
    };
    const QDateTime &at = context.collectedAt;
    field(kLeft + 2, 0, QStringLiteral("Domain"),
          figures.domain.isEmpty() ? QStringLiteral("not named in the record sets")
                                   : figures.domain,
          75);
    field(kLeft + 2, 1, QStringLiteral("Data source"), context.dataSource, 75);
    field(112, 0, QStringLiteral("Collected"),
          at.isValid() ? reportDateText(at.date()) + u' ' + at.toString(QStringLiteral("HH:mm"))
                       : QStringLiteral("unknown"),
          68);
    field(112, 1, QStringLiteral("Stale after"),
          daysText(context.staleDays) + QStringLiteral(" without a logon"), 68);
    setXY(kLeft, kBandTop + 2 * kBandRow + 4);
}

// Asks for 16.8 mm: the gap, the heading and two rows. The page break, if one is needed, comes
// before the heading is drawn.
void ReportDocument::summaryHeading(const QString &title, const QString &figureHeading,
                                    bool shares) {
    // A heading never stands alone at the foot of a page.
    summaryKeepTogether(kHeadingGap + kHeadingHeight + 2 * kRowHeight);
    // Stored before drawing because drawSummaryHeading() reads the block from here, and kept so
    // that summaryRowRoom() can repeat the heading when the rows run over to another page.
    m_summaryBlock = {title, figureHeading, shares};
    drawSummaryHeading(false);
}

// To be called before a row or note reads y(), as it may move the cursor to a new page.
void ReportDocument::summaryRowRoom() {
    // Rows that go on over a page go on under their heading.
    if (summaryKeepTogether(kRowHeight))
        drawSummaryHeading(true);
}

// Draws from m_summaryBlock and leaves the plain row font in black, with the cursor just below the
// rule; summaryRow() measures and draws its texts in that state without setting a font itself.
void ReportDocument::drawSummaryHeading(bool continued) {
    const auto &[title, figureHeading, shares] = m_summaryBlock;
    lineFeed(kHeadingGap);
    // Kept because the cell below moves the cursor, while the column headings and the rule are
    // placed from the heading's top edge.
    const double top = y();
    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), kHeadingSize);
    setXY(kLeft, top);
    cell(kLabelWidth, kHeadingHeight, continued ? title + QStringLiteral(" (continued)") : title,
         Align::Left, After::NextLine);
    // Without a figure heading the "Share" and "Page" headings go too, as for the chart, which has
    // no columns.
    if (!figureHeading.isEmpty()) {
        const double baseline = baselineIn(top, kHeadingHeight, kColumnHeadingSize) + 0.4;
        setTextColor(96, 96, 96);
        setFont(QStringLiteral("Times"), QStringLiteral("B"), kColumnHeadingSize);
        rightText(*this, kFigureRight, baseline, figureHeading, CoreFont::TimesBold,
                  kColumnHeadingSize);
        // The changes block has counts and pages but no whole to take a share of, so it leaves
        // this heading out.
        if (shares)
            rightText(*this, kShareRight, baseline, QStringLiteral("Share"), CoreFont::TimesBold,
                      kColumnHeadingSize);
        rightText(*this, kPageRight, baseline, QStringLiteral("Page"), CoreFont::TimesBold,
                  kColumnHeadingSize);
    }
    setDrawColor(160, 160, 160);
    line(kLeft + 1, top + kHeadingHeight, kRight, top + kHeadingHeight);
    setFont(QStringLiteral("Times"), QString(), kTextSize);
    setTextColor(0, 0, 0);
    setXY(kLeft, top + kHeadingHeight + 0.5);
}

// Prints one line of the table. The columns have fixed right edges, so figures line up across all
// blocks; an empty `share` or `section` leaves its column blank.
void ReportDocument::summaryRow(const QString &label, const QString &figure, const QString &share,
                                const QString &section, bool indented) {
    summaryRowRoom();
    // Read only after summaryRowRoom(), which may have gone to a new page.
    const double top = y();
    const double left = indented ? kLeft + kIndent : kLeft;
    setXY(left, top);
    // An indent narrows the cell by as much as it shifts it, so the label's right edge stays in
    // place: 118 mm wide at the margin, 114 mm when indented. The text is fitted to 2 mm less than
    // the cell.
    cell(kLabelWidth - (left - kLeft), kRowHeight,
         fittedText(label, CoreFont::TimesRoman, kTextSize, kLabelWidth - (left - kLeft) - 2),
         Align::Left, After::NextLine);
    const double baseline = baselineIn(top, kRowHeight, kTextSize);
    rightText(*this, kFigureRight, baseline, figure, CoreFont::TimesRoman, kTextSize);
    if (!share.isEmpty())
        rightText(*this, kShareRight, baseline, share, CoreFont::TimesRoman, kTextSize);
    if (!section.isEmpty())
        pageOf(section, kPageRight, baseline);
    // Sets the cursor for the next row outright, so that neither the indent nor the texts at the
    // right carry over.
    setXY(kLeft, top + kRowHeight);
}

// The note goes to the cell without fittedText(), unlike a row's label, so it has to be short
// enough for the line. The colour returns to black because the rows after it do not set one.
void ReportDocument::summaryNote(const QString &note) {
    summaryRowRoom();
    setTextColor(96, 96, 96);
    setXY(kLeft, y());
    cell(kRight - kLeft, kRowHeight, note, Align::Left, After::NextLine);
    setTextColor(0, 0, 0);
}

// The heading names the basis of the shares. The first two rows show no share, since disabled
// accounts are no part of that basis. The other rows overlap: an account can be stale and have a
// password that never expires, so their shares need not add up to 100%.
void ReportDocument::summaryAccounts(const SummaryFigures &f) {
    const qsizetype basis = f.enabledAccounts;
    const QString enabledPage = QStringLiteral("Enabled Accounts");
    summaryHeading(QStringLiteral("Accounts (shares of the ") +
                       countText(basis, QStringLiteral("enabled account")) + u')',
                   QStringLiteral("Accounts"), true);
    summaryRow(QStringLiteral("Enabled accounts"), groupedNumber(f.enabledAccounts), {},
               enabledPage);
    summaryRow(QStringLiteral("Disabled accounts"), groupedNumber(f.disabledAccounts), {},
               QStringLiteral("Disabled Accounts"));
    const auto ofEnabled = [&](const QString &label, qsizetype figure) {
        summaryRow(label, groupedNumber(figure), share(figure, basis), enabledPage);
    };
    ofEnabled(QStringLiteral("Enabled accounts whose password never expires"),
              f.passwordNeverExpires);
    ofEnabled(QStringLiteral("Enabled accounts that need no password"), f.noPasswordRequired);
    ofEnabled(QStringLiteral("Enabled accounts whose password has expired"), f.passwordExpired);
    ofEnabled(QStringLiteral("Enabled accounts that never logged on"), f.neverLoggedIn);
    ofEnabled(QStringLiteral("Enabled accounts last logged on more than ") +
                  daysText(f.context.staleDays) + QStringLiteral(" ago"),
              f.stale);
}

// Up to 12 groups get a row each. With 15 groups, 11 are shown and the last row reads "4 other
// groups" with the sum of their members. The rows after that count accounts rather than
// memberships.
void ReportDocument::summaryGroups(const SummaryFigures &f) {
    summaryHeading(QStringLiteral("Privileged groups"), QStringLiteral("Members"), true);
    // The six come first; other groups of the set after them, the long tail in one row.
    const std::size_t shown =
        rowsShown(f.groups.size(), kPrivilegedGroups.size() + kMaxOtherGroups);
    qsizetype otherMembers = 0;
    for (std::size_t i = 0; i < f.groups.size(); ++i) {
        const GroupFigures &group = f.groups[i];
        // A group that could not be read has a member count of 0, so it adds nothing to the sum
        // here.
        if (i >= shown) {
            otherMembers += group.members;
            continue;
        }
        // An empty group that was read gets no page reference; one that could not be read gets one
        // although its count is 0.
        summaryRow(group.name,
                   group.readable ? groupedNumber(group.members)
                                  : QStringLiteral("could not be read"),
                   {}, group.members > 0 || !group.readable ? groupSection(group.name) : QString());
    }
    if (shown < f.groups.size())
        summaryRow(countText(static_cast<qsizetype>(f.groups.size() - shown),
                             QStringLiteral("other group")),
                   groupedNumber(otherMembers));
    // Each account counts once here, however many groups it is in, so this can be less than the
    // sum of the group rows. The indented rows take their shares from it.
    const qsizetype basis = f.privilegedAccounts;
    summaryRow(QStringLiteral("Accounts in the privileged groups but Domain Users"),
               groupedNumber(basis));
    summaryRow(QStringLiteral("of them disabled"), groupedNumber(f.privilegedDisabled),
               share(f.privilegedDisabled, basis), {}, true);
    summaryRow(QStringLiteral("of them last logged on more than ") + daysText(f.context.staleDays) +
                   QStringLiteral(" ago"),
               groupedNumber(f.privilegedStale), share(f.privilegedStale, basis), {}, true);
    summaryRow(QStringLiteral("of them with a password that never expires"),
               groupedNumber(f.privilegedNeverExpires), share(f.privilegedNeverExpires, basis), {},
               true);
    if (f.unmatchedMembers > 0)
        summaryNote(countText(f.unmatchedMembers, QStringLiteral("member")) +
                    QStringLiteral(" of these groups ") +
                    (f.unmatchedMembers == 1 ? QStringLiteral("is") : QStringLiteral("are")) +
                    QStringLiteral(" not in the users set and not counted above."));
}

// Fills two blocks on the same basis. summarize() puts each enabled computer under exactly one
// system name, so the counts of the second block add up to the number of enabled computers; stale
// and never logged on exclude each other.
void ReportDocument::summaryComputers(const SummaryFigures &f) {
    const qsizetype basis = f.enabledComputers;
    const QString page = QStringLiteral("Computers");
    summaryHeading(QStringLiteral("Computers (shares of the ") +
                       countText(basis, QStringLiteral("enabled computer")) + u')',
                   QStringLiteral("Computers"), true);
    summaryRow(QStringLiteral("Enabled computers"), groupedNumber(f.enabledComputers), {}, page);
    summaryRow(QStringLiteral("Disabled computers"), groupedNumber(f.disabledComputers), {}, page);
    summaryRow(QStringLiteral("Enabled computers last logged on more than ") +
                   daysText(f.context.staleDays) + QStringLiteral(" ago"),
               groupedNumber(f.staleComputers), share(f.staleComputers, basis), page);
    summaryRow(QStringLiteral("Enabled computers that never logged on"),
               groupedNumber(f.neverLoggedOnComputers), share(f.neverLoggedOnComputers, basis),
               page);

    summaryHeading(QStringLiteral("Operating systems of the enabled computers"),
                   QStringLiteral("Computers"), true);
    // No return is needed: with an empty list the loop does not run, and `shown` equals the size,
    // so the row for the rest is left out as well.
    if (f.operatingSystems.empty())
        summaryNote(QStringLiteral("No enabled computer."));
    // With 9 systems, 7 get a row and the last one reads "2 other systems". The list is sorted by
    // count, so the systems gathered there are those with the fewest computers.
    const std::size_t shown = rowsShown(f.operatingSystems.size(), kMaxSystems);
    qsizetype others = 0;
    for (std::size_t i = 0; i < f.operatingSystems.size(); ++i) {
        const auto &[system, count] = f.operatingSystems[i];
        if (i >= shown) {
            others += count;
            continue;
        }
        summaryRow(system.isEmpty() ? QStringLiteral("not named in the directory") : system,
                   groupedNumber(count), share(count, basis), page);
    }
    if (shown < f.operatingSystems.size())
        summaryRow(countText(static_cast<qsizetype>(f.operatingSystems.size() - shown),
                             QStringLiteral("other system")),
                   groupedNumber(others), share(others, basis), page);
}

void ReportDocument::summaryChanges(const Changes &changes) {
    const QString page = QStringLiteral("Changes");
    // Handled first, as a baseline has no earlier run and `since` is not to be read for it.
    if (changes.baseline) {
        summaryHeading(QStringLiteral("Changes"), {}, false);
        summaryNote(QStringLiteral("This run is the baseline: the history holds no earlier run to "
                                   "compare with."));
        return;
    }
    summaryHeading(QStringLiteral("Changes since ") + reportDateText(changes.since.date()) + u' ' +
                       changes.since.toString(QStringLiteral("HH:mm")),
                   QStringLiteral("Changes"), false);
    if (changes.list.empty()) {
        summaryNote(QStringLiteral("Nothing changed."));
        return;
    }
    // The position in `counts` is the numeric value of the ChangeTopic, which the cast below
    // depends on. A topic without changes gets no row.
    const auto counts = countByTopic(changes.list);
    for (std::size_t topic = 0; topic < counts.size(); ++topic) {
        if (counts.at(topic) > 0)
            summaryRow(changeTopicText(static_cast<ChangeTopic>(topic)),
                       groupedNumber(counts.at(topic)), {}, page);
    }
}

// Needs the bands in the order logonBands() gives them, since `lastFreshBand` is an index into
// that list and decides both the colours and the place of the threshold rule.
void ReportDocument::summaryChart(const SummaryFigures &f) {
    const std::vector<LogonBand> &bands = f.logonBands;
    // Six bands take 30 mm. The room asked for below adds the heading, the 2 mm feed and 11 mm for
    // the axis, 51.2 mm in all; the cursor ends 10 mm under the bars, within that.
    const double height = static_cast<double>(bands.size()) * kBarRow;
    // The chart keeps its rows and its axis together.
    summaryKeepTogether(kHeadingGap + kHeadingHeight + 2 + height + 11);
    summaryHeading(QStringLiteral("Enabled accounts by days since their last logon"), {}, false);
    lineFeed(2);
    const double top = y();
    // Starts at 1, so that a chart of empty bands still has an axis from 0 to 1 and no division by
    // zero follows.
    qsizetype largest = 1;
    for (const LogonBand &band : bands)
        largest = std::max(largest, band.count);
    const qsizetype step = axisStep(largest);
    // Rounds up to a whole number of steps: a largest count of 230 with a step of 100 gives an
    // axis to 300. An account is then 0.4 mm wide, and the longest bar 92 mm.
    const qsizetype axisEnd = (largest + step - 1) / step * step;
    const double perAccount = kBarLongest / static_cast<double>(axisEnd);

    // One row per band: label, bar, count. The never band also lies after `lastFreshBand`, so its
    // colour is chosen first; otherwise it would look stale.
    for (std::size_t i = 0; i < bands.size(); ++i) {
        const LogonBand &band = bands[i];
        const double rowTop = top + static_cast<double>(i) * kBarRow;
        const double baseline = baselineIn(rowTop, kBarRow, kTextSize);
        setTextColor(0, 0, 0);
        setFont(QStringLiteral("Times"), QString(), kTextSize);
        rightText(*this, kBarLeft - 2, baseline, bandLabel(band), CoreFont::TimesRoman, kTextSize);
        const double width = perAccount * static_cast<double>(band.count);
        // Teal for accounts in use, dark orange for stale ones, grey for never.
        if (band.never)
            setFillColor(150, 150, 150);
        else if (i > f.lastFreshBand)
            setFillColor(191, 87, 0);
        else
            setFillColor(0, 106, 128);
        // An empty band draws no bar but still prints its 0 beside the axis. The bar is 2 mm high,
        // with 1.5 mm free above and below it in its row.
        if (band.count > 0)
            rect(kBarLeft, rowTop + 1.5, width, kBarRow - 3, RectPaint::Fill);
        text(kBarLeft + width + 1.5, baseline, groupedNumber(band.count));
    }

    // The threshold: a rule between the last fresh band and the first stale one, named.
    const double threshold = top + static_cast<double>(f.lastFreshBand + 1) * kBarRow;
    // The rule lies on the lower edge of the last fresh band: with `lastFreshBand` 1 it is two
    // rows, 10 mm, below the top. It starts left of the bars, so that it parts the labels too.
    setDrawColor(191, 87, 0);
    line(kBarLeft - 36, threshold, kRight, threshold);
    setTextColor(191, 87, 0);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), kColumnHeadingSize);
    rightText(*this, kRight, threshold - 1,
              QStringLiteral("stale: last logon more than ") + daysText(f.context.staleDays) +
                  QStringLiteral(" ago"),
              CoreFont::TimesBold, kColumnHeadingSize);

    // The axis: a rule with round ticks, and what it counts.
    const double axisY = top + height + 1;
    setDrawColor(96, 96, 96);
    line(kBarLeft, top, kBarLeft, axisY);
    line(kBarLeft, axisY, kBarLeft + kBarLongest, axisY);
    setTextColor(96, 96, 96);
    setFont(QStringLiteral("Times"), QString(), kColumnHeadingSize);
    // `axisEnd` is a multiple of `step`, so the last tick falls on the end of the axis. For an
    // axis to 300 in steps of 100 the ticks are at 50, 90, 130 and 170 mm.
    for (qsizetype tick = 0; tick <= axisEnd; tick += step) {
        const double x = kBarLeft + perAccount * static_cast<double>(tick);
        line(x, axisY, x, axisY + 1.2);
        const QString label = groupedNumber(tick);
        // Moved left by half its width, which centres the label under its tick.
        text(x - textWidthMm(label, CoreFont::TimesRoman, kColumnHeadingSize) / 2, axisY + 4,
             label);
    }
    const QString axisTitle = QStringLiteral("Enabled accounts");
    text(kBarLeft +
             (kBarLongest - textWidthMm(axisTitle, CoreFont::TimesRoman, kColumnHeadingSize)) / 2,
         axisY + 7.5, axisTitle);
    // The threshold and the axis changed both colours; summaryRow() sets no text colour, so what
    // follows must not inherit the grey.
    setTextColor(0, 0, 0);
    setDrawColor(128, 128, 128);
    setXY(kLeft, axisY + 9);
}

// Each block starts where the one before left the cursor, so the order of the calls is the order
// on the page. Without `changes` that block is left out entirely, while a baseline run still
// prints its note.
void ReportDocument::PrintSummary(const SummaryFigures &figures,
                                  const std::optional<Changes> &changes) {
    addPage(Orientation::Portrait);
    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    setXY(10, 27);
    cell(50, -8, QStringLiteral("Summary"), Align::Left, After::Right);
    summaryBand(figures);

    // Block by block, each starting a page of its own when it would not fit; a further block
    // (a score, say) is one more call here, reading its figures from SummaryFigures.
    summaryAccounts(figures);
    summaryChart(figures);
    summaryGroups(figures);
    summaryComputers(figures);
    if (changes)
        summaryChanges(*changes);
}

} // namespace quorvel
