// The logon-hours section: nine grids a page, cell colours, the hour scale and the titles.
#include "job/resource_folder.h"
#include "report_fixture.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// The colour an outline must have in shownGrid; an outline of the right size in another colour is
// passed over, and its cell shows as '#'.
constexpr Rgb kGrey{128, 128, 128};

// The comparisons are strict, so boxes that merely share an edge do not overlap. shownGrid
// therefore widens the cell's box before it asks.
bool overlaps(const DrawOp &op, double left, double top, double right, double bottom) {
    return op.x < right && op.x + op.w > left && op.y < bottom && op.y + op.h > top;
}

// What the page shows of the grid whose top-left corner is (x, y), cell by cell from Sunday 0:00:
// '1' blue, '0' white, '?' another colour or none, from the last fill over the cell's middle;
// '#' where the cell's grey outline is missing or a later fill covers part of it.
QString shownGrid(const RecordedPage &page, double x, double y) {
    QString cells;
    for (int d = 0; d < 7; ++d) {
        for (int h = 0; h < 24; ++h) {
            // A cell is 2.5 wide and 5 high, so a grid measures 60 by 35. For the grid at (30,
            // 43), Wednesday 10:00 (d = 3, h = 10) has its corner at (55, 58).
            const double left = x + 2.5 * h;
            const double top = y + 5 * d;
            const DrawOp *fill = nullptr;
            std::ptrdiff_t lastFillOverOutline = -1;
            std::ptrdiff_t outline = -1;
            for (std::size_t i = 0; i < page.ops.size(); ++i) {
                const DrawOp &op = page.ops[i];
                if (op.kind != DrawOp::Kind::Rect)
                    continue;
                if (op.paint != RectPaint::Outline) {
                    // The fill need not have the size of a cell: one wide rectangle over a run of
                    // hours counts for each cell whose middle it covers. Later operations replace
                    // earlier ones, as paint does on the page.
                    if (op.x < left + 1.25 && op.x + op.w > left + 1.25 && op.y < top + 2.5 &&
                        op.y + op.h > top + 2.5)
                        fill = &op;
                    // The box grows by half the line width and a small margin, so a fill of the
                    // neighbouring cell that reaches the shared edge counts too. An outline drawn
                    // before its neighbour's fill thus turns the cell into '#'.
                    const double half = op.lineWidth / 2 + 0.05;
                    if (overlaps(op, left - half, top - half, left + 2.5 + half, top + 5 + half))
                        lastFillOverOutline = static_cast<std::ptrdiff_t>(i);
                }
                // Unlike a fill, the outline must match the cell in place and size. A rectangle
                // that both fills and outlines passes here as well and sets both indexes to the
                // same i.
                if (op.paint != RectPaint::Fill && near(op.x, left) && near(op.y, top) &&
                    near(op.w, 2.5) && near(op.h, 5) && op.drawColor == kGrey)
                    outline = static_cast<std::ptrdiff_t>(i);
            }
            // Equal indexes are accepted, because one operation that fills and outlines does not
            // cover its own outline. Without any fill lastFillOverOutline stays -1, so an outlined
            // cell ends up as '?' instead of '#'.
            if (outline < 0 || outline < lastFillOverOutline)
                cells += u'#';
            else if (fill && fill->fillColor == Rgb{0, 0, 255})
                cells += u'1';
            else if (fill && fill->fillColor == Rgb{255, 255, 255})
                cells += u'0';
            else
                cells += u'?';
        }
    }
    // Character 24 * d + h belongs to day d and hour h, the same order as in hoursOf, so both
    // strings can be compared directly.
    return cells;
}

// The hours of `days` from `from` up to `to`, in the 168-character form.
QString hoursOf(std::initializer_list<int> days, int from, int to, QString hours = {}) {
    // The string is taken by value and hours already set are kept, so nested calls add up their
    // runs.
    if (hours.isEmpty())
        hours = QString(168, u'0');
    // The hour `to` is excluded: ({6}, 23, 24) sets just index 24 * 6 + 23 = 167. A `to` above 24
    // would spill into the next day.
    for (const int d : days)
        for (int h = from; h < to; ++h)
            hours[24 * d + h] = u'1';
    return hours;
}

// Counts grids by a row label, which holds as long as a grid prints "Sunday" once and nothing else
// on the page does.
int gridsOn(const RecordedPage &page) {
    return static_cast<int>(page.texts().count(QStringLiteral("Sunday")));
}
} // namespace

class TestLogonHoursSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pagesAndTitles_data();
    void pagesAndTitles();
    void cellColours_data();
    void cellColours();
    void gridDecoration();
};

// The section has accounts / 9 + 1 pages, rounded down: a page that fills up is followed by
// another even when no grid is left. So 18 accounts give 9, 9 and 0 grids, while 22 give 9, 9 and
// 4.
void TestLogonHoursSection::pagesAndTitles_data() {
    QTest::addColumn<int>("accounts");
    QTest::addColumn<QList<int>>("gridsPerPage");
    QTest::newRow("none") << 0 << QList<int>{0};
    QTest::newRow("one") << 1 << QList<int>{1};
    QTest::newRow("nine, title-only page after") << 9 << QList<int>{9, 0};
    QTest::newRow("twenty-two") << 22 << QList<int>{9, 9, 4};
    QTest::newRow("eighteen") << 18 << QList<int>{9, 9, 0};
}

void TestLogonHoursSection::pagesAndTitles() {
    QFETCH(int, accounts);
    QFETCH(QList<int>, gridsPerPage);
    RecordedReport report;
    // A null Enabled keeps the users out of the enabled and disabled lists. Those sections then
    // stay at one page each, and the logon hours start on page 4 for any number of accounts.
    report.create(manyUsers(accounts, {{"Enabled", QJsonValue::Null}}), {}, {});
    // cover, enabled, disabled, the section's pages, computers
    QCOMPARE(report.pageCount(), 4 + static_cast<int>(gridsPerPage.size()));
    const QString title = QStringLiteral("Time Restrictions ( %1 Accounts )").arg(accounts);
    for (qsizetype i = 0; i < gridsPerPage.size(); ++i) {
        const RecordedPage &page = report.page(4 + static_cast<int>(i));
        QCOMPARE(gridsOn(page), gridsPerPage.at(i));
        const DrawOp *op = page.findText(title);
        QVERIFY(op);
        QCOMPARE(op->fontSizePt, i == 0 ? 12.0 : 10.5);
        // The baseline depends on the font size, converted from points to millimetres. At 12 pt it
        // is 26.00125 + 0.3 * 4.2333 = 27.27125, at 10.5 pt 27.1125.
        QVERIFY(near(op->y, 30.00125 - 4 + 0.3 * op->fontSizePt * 25.4 / 72));
        QVERIFY(op->textColor == (Rgb{0, 106, 128}));
    }
    if (accounts >= 4) {
        // Column by column: the fourth grid heads the second column.
        const RecordedPage &page = report.page(4);
        QCOMPARE(shownGrid(page, 115, 43), QString(168, u'1'));
        const DrawOp *name = page.findText(QStringLiteral("Given Surname (user0004)"));
        QVERIFY(name && near(name->x, 96.000125) && near(name->y, 43 - 8.5475));
        QVERIFY(name->font == CoreFont::TimesBold && name->textColor == (Rgb{0, 0, 0}));
    }
}

void TestLogonHoursSection::cellColours_data() {
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all allowed") << QString(168, u'1') << QString(168, u'1');
    // Day 0 is Sunday, so 1 to 5 are Monday to Friday, and hour 19 is the last blue one.
    const QString weekdays = hoursOf({1, 2, 3, 4, 5}, 10, 20);
    QTest::newRow("weekdays 10 to 19") << weekdays << weekdays;
    QString everyOther(168, u'0');
    for (int i = 0; i < 168; i += 2)
        everyOther[i] = u'1';
    QTest::newRow("every other hour") << everyOther << everyOther;
    // Runs that end where the next day's begin, differ from the day before or return after a
    // day without them.
    const QString mixed = hoursOf(
        {0}, 20, 24,
        hoursOf({1}, 0, 6, hoursOf({1, 3}, 8, 12, hoursOf({2}, 9, 11, hoursOf({4}, 8, 14)))));
    // Sunday 20 to 23 and Monday 0 to 5 are the unbroken indexes 20 to 29, which must still be
    // split over two rows. Monday's run from 8 to 11 returns on Wednesday, after a Tuesday with 9
    // and 10.
    QTest::newRow("runs of differing days") << mixed << mixed;
    const QString split = hoursOf({0, 1, 2, 3, 4, 5, 6}, 7, 12, hoursOf({1, 2, 3}, 13, 18));
    QTest::newRow("two runs a day") << split << split;
    const QString corners = hoursOf({6}, 23, 24, hoursOf({0}, 0, 1));
    QTest::newRow("first and last hour of the week") << corners << corners;
    // A value that does not have exactly 168 characters gives a white grid; it is neither padded
    // nor cut to length.
    QTest::newRow("N/A") << "N/A" << QString(168, u'0');
    QTest::newRow("167 characters") << QString(167, u'1') << QString(168, u'0');
    QTest::newRow("169 characters") << QString(169, u'1') << QString(168, u'0');
    QString odd(168, u'x');
    odd[0] = u'1';
    QString first(168, u'0');
    first[0] = u'1';
    QTest::newRow("only '1' counts") << odd << first;
}

void TestLogonHoursSection::cellColours() {
    QFETCH(QString, hours);
    QFETCH(QString, expected);
    RecordedReport report;
    report.create({userRecord(QStringLiteral("a"), {{"LogonHours", hours}})}, {}, {});
    QCOMPARE(shownGrid(report.page(4), 30, 43), expected);
}

void TestLogonHoursSection::gridDecoration() {
    RecordedReport report;
    // A null given name is printed as the word None, not left out.
    report.create({userRecord(QStringLiteral("a"), {{"GivenName", QJsonValue::Null}})}, {}, {});
    const RecordedPage &page = report.page(4);
    QVERIFY(page.findText("None Surname (a)"));

    // The page header draws the logo as an image too, so it is skipped to leave the icons of the
    // single grid, in drawing order.
    std::vector<const DrawOp *> icons;
    for (const DrawOp *op : page.ofKind(DrawOp::Kind::Image)) {
        if (op->imagePath != u"logo.png")
            icons.push_back(op);
    }
    QCOMPARE(icons.size(), std::size_t(3));
    QCOMPARE(icons[0]->imagePath, resource_path("images\\Moon.png"));
    // With a width of 3 the first moon is centred on x = 30, the grid's left edge. The sun, 4 wide
    // at 58, is centred on 60, which is noon: 30 + 12 * 2.5.
    QVERIFY(near(icons[0]->x, 28.5) && near(icons[0]->y, 36) && icons[0]->w == 3);
    QVERIFY(near(icons[1]->x, 89) && near(icons[1]->y, 36));
    QCOMPARE(icons[2]->imagePath, resource_path("images\\Sun.png"));
    QVERIFY(near(icons[2]->x, 58) && near(icons[2]->y, 35.5) && icons[2]->w == 4);

    const DrawOp *wednesday = page.findText("Wednesday");
    // Wednesday is row 3, so its cells start at 43 + 15 and the label's baseline lies 4 below
    // that.
    QVERIFY(wednesday && near(wednesday->x, 12) && near(wednesday->y, 43 + 4 + 15));
    QVERIFY(wednesday->font == CoreFont::Helvetica && wednesday->fontSizePt == 9);

    // The scale, left to right: labels on the baseline y - 1, bold dots on y - 2.
    QStringList scale;
    for (const DrawOp &op : page.ops) {
        // The band from 40.5 to 42.5 takes in both baselines of the scale and leaves out the
        // account name above and the day labels below.
        if (op.kind != DrawOp::Kind::Text || op.y > 42.5 || op.y < 40.5)
            continue;
        scale << decodeWinAnsi(op.text);
        QCOMPARE(op.font, op.text == "." ? CoreFont::HelveticaBold : CoreFont::Helvetica);
        QVERIFY(near(op.y, op.text == "." ? 41 : 42));
    }
    QCOMPARE(scale.join(u' '),
             QStringLiteral("12 . 2 . 4 . 6 . 8 . 10 . 12 . 2 . 4 . 6 . 8 . 10 . 12"));
    // The label for hour 10 stands 2 to the left of where its column begins, at 30 + 25 = 55. The
    // later "10" belongs to hour 22.
    QVERIFY(near(page.findText("10")->x, 53));
}

// The class with Q_OBJECT is defined in this .cpp, so its moc output has to be included here,
// after the class.
QTEST_GUILESS_MAIN(TestLogonHoursSection)
#include "tst_logon_hours_section.moc"
