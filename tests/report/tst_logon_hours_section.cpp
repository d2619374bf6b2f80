// The logon-hours section: nine grids a page, cell colours, the hour scale and the titles.
#include "job/resource_folder.h"
#include "report_fixture.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {
constexpr double kTolerance = 1e-3;

// Fill colours of the 168 cells of the grid whose top-left corner is (x, y).
QString gridPattern(const RecordedPage &page, double x, double y) {
    QString pattern;
    for (const DrawOp *cell : page.ofKind(DrawOp::Kind::Rect)) {
        if (cell->x < x - kTolerance || cell->x > x + 60 || cell->y < y - kTolerance ||
            cell->y > y + 35)
            continue;
        pattern += cell->fillColor == Rgb{0, 0, 255}       ? u'1'
                   : cell->fillColor == Rgb{255, 255, 255} ? u'0'
                                                           : u'?';
    }
    return pattern;
}

QString weekdayPattern() {
    QString hours(168, u'0');
    for (int d = 1; d <= 5; ++d)
        for (int h = 10; h <= 19; ++h)
            hours[24 * d + h] = u'1';
    return hours;
}

int gridsOn(const RecordedPage &page) {
    return static_cast<int>(page.ofKind(DrawOp::Kind::Rect).size()) / 168;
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
        QVERIFY(near(op->y, 30.00125 - 4 + 0.3 * op->fontSizePt * 25.4 / 72));
        QVERIFY(op->textColor == (Rgb{0, 106, 128}));
    }
    if (accounts >= 4) {
        // Column by column: the fourth grid heads the second column.
        const RecordedPage &page = report.page(4);
        QCOMPARE(gridPattern(page, 115, 43).size(), 168);
        const DrawOp *name = page.findText(QStringLiteral("Given Surname (user0004)"));
        QVERIFY(name && near(name->x, 96.000125) && near(name->y, 43 - 8.5475));
        QVERIFY(name->font == CoreFont::TimesBold && name->textColor == (Rgb{0, 0, 0}));
    }
}

void TestLogonHoursSection::cellColours_data() {
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all allowed") << QString(168, u'1') << QString(168, u'1');
    QTest::newRow("weekdays 10 to 19") << weekdayPattern() << weekdayPattern();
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
    const RecordedPage &page = report.page(4);
    QCOMPARE(gridPattern(page, 30, 43), expected);
    const DrawOp *cell = page.ofKind(DrawOp::Kind::Rect).at(25); // Monday 01:00
    QVERIFY(near(cell->x, 32.5) && near(cell->y, 48) && cell->w == 2.5 && cell->h == 5);
    QVERIFY(cell->drawColor == (Rgb{128, 128, 128}));
}

void TestLogonHoursSection::gridDecoration() {
    RecordedReport report;
    report.create({userRecord(QStringLiteral("a"), {{"GivenName", QJsonValue::Null}})}, {}, {});
    const RecordedPage &page = report.page(4);
    QVERIFY(page.findText("None Surname (a)"));

    std::vector<const DrawOp *> icons;
    for (const DrawOp *op : page.ofKind(DrawOp::Kind::Image)) {
        if (op->imagePath != u"logo.png")
            icons.push_back(op);
    }
    QCOMPARE(icons.size(), std::size_t(3));
    QCOMPARE(icons[0]->imagePath, resource_path("images\\Moon.png"));
    QVERIFY(near(icons[0]->x, 28.5) && near(icons[0]->y, 36) && icons[0]->w == 3);
    QVERIFY(near(icons[1]->x, 89) && near(icons[1]->y, 36));
    QCOMPARE(icons[2]->imagePath, resource_path("images\\Sun.png"));
    QVERIFY(near(icons[2]->x, 58) && near(icons[2]->y, 35.5) && icons[2]->w == 4);

    const DrawOp *wednesday = page.findText("Wednesday");
    QVERIFY(wednesday && near(wednesday->x, 12) && near(wednesday->y, 43 + 4 + 15));
    QVERIFY(wednesday->font == CoreFont::Helvetica && wednesday->fontSizePt == 9);

    // The scale, left to right: labels on the baseline y - 1, bold dots on y - 2.
    QStringList scale;
    for (const DrawOp &op : page.ops) {
        if (op.kind != DrawOp::Kind::Text || op.y > 42.5 || op.y < 40.5)
            continue;
        scale << decodeWinAnsi(op.text);
        QCOMPARE(op.font, op.text == "." ? CoreFont::HelveticaBold : CoreFont::Helvetica);
        QVERIFY(near(op.y, op.text == "." ? 41 : 42));
    }
    QCOMPARE(scale.join(u' '),
             QStringLiteral("12 . 2 . 4 . 6 . 8 . 10 . 12 . 2 . 4 . 6 . 8 . 10 . 12"));
    QVERIFY(near(page.findText("10")->x, 53));
}

QTEST_GUILESS_MAIN(TestLogonHoursSection)
#include "tst_logon_hours_section.moc"
