// The logon-hours section: a weekly grid of allowed hours per account, nine grids a page.
#include "report/report_document.h"

#include "directory/record_text.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <vector>

namespace quorvel {

namespace {
constexpr int kHoursPerWeek = 168;
constexpr double kCellWidth = 2.5;
constexpr double kCellHeight = 5;
constexpr double kBlockWidth = 85;
constexpr double kBlockHeight = 53;
constexpr double kFirstBlockX = 30;
constexpr double kFirstBlockY = 43;
constexpr std::size_t kBlocksPerPage = 9;

QString sectionTitle(qsizetype accounts) {
    return QStringLiteral("Time Restrictions ( %1 Accounts )").arg(accounts);
}
} // namespace

void ReportDocument::printLogonHours(const RecordList<UserRecord> &accounts) {
    const auto count = static_cast<qsizetype>(accounts.size());
    addPage(Orientation::Landscape);
    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 12);
    cell(0, -8, sectionTitle(count), Align::Left, After::NextLine);
    setTextColor(0, 0, 0);

    drawSectionRows(accounts.size(), [&](ReportDocument &document, std::size_t row) {
        document.logonHoursBlock(*accounts[row], row, count);
    });
}

void ReportDocument::logonHoursBlock(const UserRecord &account, std::size_t index,
                                     qsizetype accounts) {
    // Three columns of three blocks a page, each column filled top to bottom.
    const std::size_t place = index % kBlocksPerPage;
    const double x = kFirstBlockX + kBlockWidth * static_cast<double>(place / 3);
    const double y = kFirstBlockY + kBlockHeight * static_cast<double>(place % 3);
    // Hours kept as bits are drawn from the bits, without making their text first.
    if (const std::optional<std::bitset<kHoursPerWeek>> allowed = account.logonHours.hours())
        drawLogonHoursGrid(x, y, *allowed);
    else
        PrintTimeRestriction(x, y, fieldText(account, &UserRecord::logonHours));
    setXY(x - 20, y - 36);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 9);
    cell(kBlockWidth, kBlockHeight,
         nameWithAccount(fieldText(account, &UserRecord::givenName),
                         fieldText(account, &UserRecord::surname),
                         fieldText(account, &UserRecord::account)),
         Align::Left, After::NextLine);
    if (place + 1 < kBlocksPerPage)
        return;
    // A full page opens the next one at once, with the smaller title, even when no account
    // follows.
    addPage(Orientation::Landscape);
    setTextColor(0, 106, 128);
    setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
    cell(0, -8, sectionTitle(accounts), Align::Left, After::NextLine);
    setTextColor(0, 0, 0);
}

void ReportDocument::PrintTimeRestriction(double CordX, double CordY,
                                          const QString &TimeRestriction) {
    // Anything but 168 characters allows no hour; of those, only "1" allows one.
    std::bitset<kHoursPerWeek> allowed;
    if (TimeRestriction.size() == kHoursPerWeek) {
        for (int i = 0; i < kHoursPerWeek; ++i)
            allowed[static_cast<std::size_t>(i)] = TimeRestriction.at(i) == u'1';
    }
    drawLogonHoursGrid(CordX, CordY, allowed);
}

namespace {
// A block of allowed cells: the hours [firstHour, endHour) of the days [firstDay, endDay).
struct AllowedBlock {
    int firstHour;
    int endHour;
    int firstDay;
    int endDay;
};

// The allowed cells as few blocks: each day's runs of allowed hours, a run carried down the
// following days for as long as they allow the same hours.
std::vector<AllowedBlock> allowedBlocks(const std::bitset<168> &allowed) {
    const auto at = [&](int d, int h) { return allowed[static_cast<std::size_t>(24 * d + h)]; };
    std::vector<AllowedBlock> blocks;
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24;) {
            if (!at(d, h)) {
                ++h;
                continue;
            }
            const int first = h;
            while (h < 24 && at(d, h))
                ++h;
            const auto above = std::find_if(blocks.begin(), blocks.end(), [&](const auto &b) {
                return b.endDay == d && b.firstHour == first && b.endHour == h;
            });
            if (above != blocks.end())
                above->endDay = d + 1;
            else
                blocks.push_back({first, h, d, d + 1});
        }
    }
    return blocks;
}
} // namespace

// The grid is drawn as its white ground, the allowed hours filled blue over it, and then the
// frame every grid has (cell outlines, icons, day names, hour scale) over both. That paints what
// filling and outlining each cell in turn paints, as every outline lies over every fill; the
// frame is one shared drawing and a grid's own hours are a few rectangles.
void ReportDocument::drawLogonHoursGrid(double CordX, double CordY,
                                        const std::bitset<168> &allowed) {
    setFillColor(255, 255, 255);
    rect(CordX, CordY, 24 * kCellWidth, 7 * kCellHeight, RectPaint::Fill);
    setFillColor(0, 0, 255);
    for (const AllowedBlock &block : allowedBlocks(allowed))
        rect(CordX + kCellWidth * block.firstHour, CordY + kCellHeight * block.firstDay,
             kCellWidth * (block.endHour - block.firstHour),
             kCellHeight * (block.endDay - block.firstDay), RectPaint::Fill);
    // The frame is drawn in one state, so that a single drawing serves every grid.
    setFillColor(255, 255, 255);
    setFont(QStringLiteral("Arial"), QString(), 9);
    drawShared(QStringLiteral("logon-hours-frame"), CordX, CordY,
               [&] { drawLogonHoursFrame(CordX, CordY); });
}

void ReportDocument::drawLogonHoursFrame(double CordX, double CordY) {
    const QString moon = resourceImage(QStringLiteral("images\\Moon.png"));
    image(moon, CordX - 1.5, CordY - 7, 3, 3);
    image(moon, CordX + 59, CordY - 7, 3, 3);
    image(resourceImage(QStringLiteral("images\\Sun.png")), CordX + 28, CordY - 7.5, 4, 4);

    static const std::array<QString, 7> days = {
        QStringLiteral("Sunday"),    QStringLiteral("Monday"),   QStringLiteral("Tuesday"),
        QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
        QStringLiteral("Saturday")};
    setFont(QStringLiteral("Arial"), QString(), 9);
    for (int d = 0; d < 7; ++d)
        text(CordX - 18, CordY + 4 + 5 * d, days.at(static_cast<std::size_t>(d)));

    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h)
            rect(CordX + kCellWidth * h, CordY + kCellHeight * d, kCellWidth, kCellHeight,
                 RectPaint::Outline);
    }

    // Labels over the even hours on a 12-hour clock, dots over the odd ones, left to right.
    struct Label {
        const char16_t *text;
        double dx;
    };
    static constexpr std::array<Label, 13> labels = {{{u"12", -2},
                                                      {u"2", 4},
                                                      {u"4", 9},
                                                      {u"6", 14},
                                                      {u"8", 19},
                                                      {u"10", 23},
                                                      {u"12", 28},
                                                      {u"2", 34},
                                                      {u"4", 39},
                                                      {u"6", 44},
                                                      {u"8", 49},
                                                      {u"10", 53},
                                                      {u"12", 58}}};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        setFont(QStringLiteral("Arial"), QString(), 9);
        text(CordX + labels[i].dx, CordY - 1, QString::fromUtf16(labels[i].text));
        if (i + 1 < labels.size()) {
            setFont(QStringLiteral("Arial"), QStringLiteral("B"), 9);
            text(CordX + 2 + 5 * static_cast<double>(i), CordY - 2, QStringLiteral("."));
        }
    }
    setFont(QStringLiteral("Arial"), QString(), 9);
}

} // namespace quorvel
