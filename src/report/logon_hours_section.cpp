// The logon-hours section: a weekly grid of allowed hours per account, nine grids a page.
#include "report/report_document.h"

#include "directory/record_text.h"

#include <array>

namespace quorvel {

namespace {
constexpr int kHoursPerWeek = 168;
constexpr double kBlockWidth = 85;
constexpr double kBlockHeight = 53;
constexpr double kFirstBlockX = 30;
constexpr double kFirstBlockY = 43;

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

    double x = kFirstBlockX;
    double y = kFirstBlockY;
    int blockInColumn = 1;
    int columnOnPage = 1;
    for (const UserRecord *account : accounts) {
        PrintTimeRestriction(x, y, fieldText(*account, &UserRecord::logonHours));
        setXY(x - 20, y - 36);
        setFont(QStringLiteral("Times"), QStringLiteral("B"), 9);
        cell(kBlockWidth, kBlockHeight,
             nameWithAccount(fieldText(*account, &UserRecord::givenName),
                             fieldText(*account, &UserRecord::surname),
                             fieldText(*account, &UserRecord::account)),
             Align::Left, After::NextLine);
        y += kBlockHeight;
        if (blockInColumn < 3) {
            ++blockInColumn;
            continue;
        }
        blockInColumn = 1;
        x += kBlockWidth;
        y = kFirstBlockY;
        if (columnOnPage < 3) {
            ++columnOnPage;
            continue;
        }
        // A full page opens the next one at once, with the smaller title, even when no
        // account follows.
        columnOnPage = 1;
        addPage(Orientation::Landscape);
        setTextColor(0, 106, 128);
        setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
        cell(0, -8, sectionTitle(count), Align::Left, After::NextLine);
        setTextColor(0, 0, 0);
        x = kFirstBlockX;
        y = kFirstBlockY;
    }
}

void ReportDocument::PrintTimeRestriction(double CordX, double CordY,
                                          const QString &TimeRestriction) {
    // Only which cells are blue tells one grid from another, so grids of the same hours are
    // one shared drawing.
    QString cells(kHoursPerWeek, u'0');
    if (TimeRestriction.size() == kHoursPerWeek) {
        for (int i = 0; i < kHoursPerWeek; ++i) {
            if (TimeRestriction.at(i) == u'1')
                cells[i] = u'1';
        }
    }
    drawShared(QStringLiteral("logon-hours:") + cells, CordX, CordY,
               [&] { drawLogonHoursGrid(CordX, CordY, cells); });
}

void ReportDocument::drawLogonHoursGrid(double CordX, double CordY, const QString &cells) {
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
        for (int h = 0; h < 24; ++h) {
            if (cells.at(24 * d + h) == u'1')
                setFillColor(0, 0, 255);
            else
                setFillColor(255, 255, 255);
            rect(CordX + 2.5 * h, CordY + 5 * d, 2.5, 5);
        }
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
