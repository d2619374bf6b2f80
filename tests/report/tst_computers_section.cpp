// The computers section: its order, the last-logon columns, check boxes and page flow.
#include "common/error.h"
#include "job/resource_folder.h"
#include "report_fixture.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The texts of one column (by the x its cells start at) on a page, top to bottom.
QStringList column(const RecordedPage &page, double cellX, bool centred = false, double width = 0) {
    QStringList texts;
    for (const DrawOp &op : page.ops) {
        // Only Times Roman text counts as cell text, so anything drawn in another font is left out
        // of the returned column.
        if (op.kind != DrawOp::Kind::Text || op.font != CoreFont::TimesRoman)
            continue;
        // Advance widths are per unit of font size, so the product is in points, and 25.4 / 72
        // turns it into millimetres, the unit of op.x.
        const double textWidth = advanceWidth(op.font, op.text) * op.fontSizePt * 25.4 / 72;
        // First rows start at x 10, later ones at the margin 10.00125.
        const double at = centred ? op.x + textWidth / 2 - width / 2 : op.x - 1.000125;
        // Both branches give the cell's left edge: centred text goes from its middle back by half
        // the cell width, other text drops the 1.000125 mm cell margin. The 0.01 tolerance absorbs
        // the 0.00125 between first and later rows.
        if (std::abs(at - cellX) < 0.01)
            texts << decodeWinAnsi(op.text);
    }
    return texts;
}

// A clock that has moved on a day each time it is read again.
class AdvancingClock final : public Clock {
public:
    QDateTime now() const override {
        // The post-increment makes the first reading 2024-08-09 12:00, the second 2024-08-10
        // 12:00, and so on.
        return QDateTime(QDate(2024, 8, 9), QTime(12, 0)).addDays(m_reads++);
    }

private:
    // Mutable because now() is const yet has to count its calls.
    mutable int m_reads = 0;
};
} // namespace

class TestComputersSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enabledFirstThenCodePointOrder();
    void namesBeyondTheBasicPlane();
    void lastLogonColumns_data();
    void lastLogonColumns();
    void oneMomentForTheWholeReport();
    void headingsAndRows();
    void pageFlow();
    void badRecordsFail_data();
    void badRecordsFail();
};

void TestComputersSection::enabledFirstThenCodePointOrder() {
    RecordedReport report;
    report.create({}, {},
                  {computerRecord("zeta", {{"CompEnabled", false}}), computerRecord("pc2"),
                   computerRecord("PC10"), computerRecord("PC2"), computerRecord("1PC"),
                   computerRecord("Alpha", {{"CompEnabled", false}})});
    const RecordedPage &page = report.page(5);
    // Names compare by code point, not by number or letter case: "PC10" precedes "PC2" because '1'
    // is below '2', and upper case precedes lower. The disabled pair follows, sorted the same way
    // among themselves.
    QCOMPARE(column(page, 10.00125), (QStringList{"1PC", "PC10", "PC2", "pc2", "Alpha", "zeta"}));
    std::vector<QString> boxes;
    for (const DrawOp *op : page.ofKind(DrawOp::Kind::Image)) {
        // The page's logo is an image too, so it is skipped to leave just the check boxes.
        if (op->imagePath != u"logo.png") {
            boxes.push_back(op->imagePath);
            QVERIFY(std::abs(op->x - 258) < 0.01 && op->w == 4);
        }
    }
    // QCOMPARE leaves the test on a mismatch, so the indexing below never runs past the end.
    QCOMPARE(boxes.size(), std::size_t(6));
    QCOMPARE(boxes[0], resource_path("Images\\check.png"));
    QCOMPARE(boxes[5], resource_path("Images\\check-Final.png"));
}

// In code points U+E000 and U+FF21 come before U+1F600, though after it in UTF-16 code units; the
// operating-system column tells the rows apart.
void TestComputersSection::namesBeyondTheBasicPlane() {
    RecordedReport report;
    report.create(
        {}, {},
        {computerRecord(QString::fromUcs4(U"\U0001F600-PC"), {{"OperatingSystem", "emoji"}}),
         computerRecord(QStringLiteral("\uFF21-PC"), {{"OperatingSystem", "fullwidth"}}),
         computerRecord(QStringLiteral("\uE000-PC"), {{"OperatingSystem", "private"}})});
    // The expected order is the exact reverse of the input, so rows left unsorted would fail as
    // well.
    QCOMPARE(column(report.page(5), 65.00125), (QStringList{"private", "fullwidth", "emoji"}));
}

void TestComputersSection::lastLogonColumns_data() {
    QTest::addColumn<QString>("lastLogon");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("days");
    // The clock stands at 2024-08-09 12:00.
    QTest::newRow("36 hours ago") << "2024-08-08 00:00:00"
                                  << "2024-08-08 00:00:00"
                                  << "1";
    // Whole 24-hour spans are counted, not calendar dates: yesterday at 13:00 is still 0 days.
    QTest::newRow("23 hours ago") << "2024-08-08 13:00:00"
                                  << "2024-08-08 13:00:00"
                                  << "0";
    // Half a day ahead is -0.5, which rounds down to -1 rather than towards zero.
    QTest::newRow("12 hours ahead") << "2024-08-10 00:00:00"
                                    << "2024-08-10 00:00:00"
                                    << "-1";
    // The span contains 29 February 2024, so 365 days reach back to 10 August, not 9 August.
    QTest::newRow("a year") << "2023-08-10 12:00:00"
                            << "2023-08-10 12:00:00"
                            << "365";
    // A file time of zero is 1601-01-01 00:00 UTC. Written as local time it shifts with the zone,
    // here five hours back into 1600, and must still read as no logon.
    QTest::newRow("file-time origin west of UTC") << "1600-12-31 19:00:00"
                                                  << "Never"
                                                  << "N/A";
    QTest::newRow("file-time origin east of UTC") << "1601-01-01 01:00:00"
                                                  << "Never"
                                                  << "N/A";
}

void TestComputersSection::lastLogonColumns() {
    QFETCH(QString, lastLogon);
    QFETCH(QString, shown);
    QFETCH(QString, days);
    RecordedReport report;
    report.create({}, {}, {computerRecord("pc", {{"Lastlogon", lastLogon}})});
    const RecordedPage &page = report.page(5);
    QCOMPARE(column(page, 153, true, 35), QStringList{shown});
    // The cells abut: 153 + 35 gives 188, where the days column starts.
    QCOMPARE(column(page, 188, true, 30), QStringList{days});
}

// A report made across midnight still dates every page and counts every row from one moment.
void TestComputersSection::oneMomentForTheWholeReport() {
    // The backend is handed over to the document, so this shared pointer is how the test still
    // reaches the recorded pages.
    auto recording = std::make_shared<Recording>();
    const AdvancingClock clock;
    ReportDocument document(resourceFolderResolver(), std::make_unique<RecordingBackend>(recording),
                            &clock);
    // Exactly 24 hours before the clock's first reading, so a row using a second reading would
    // show 2 instead of 1.
    const QJsonObject lastLogon{{"Lastlogon", "2024-08-08 12:00:00"}};
    document.CreateReport("logo.png", "cover.png", jsonText({}), "out.pdf", jsonText({}),
                          jsonText({computerRecord("a", lastLogon), computerRecord("b", lastLogon),
                                    computerRecord("c", lastLogon)}));
    // The raw recording counts from 0, so index 4 is the page other tests call page(5).
    const RecordedPage &page = recording->pages.at(4);
    QCOMPARE(column(page, 188, true, 30), (QStringList{"1", "1", "1"}));
    QVERIFY(page.findText("August 09, 2024"));
}

void TestComputersSection::headingsAndRows() {
    RecordedReport report;
    report.create({}, {},
                  {computerRecord("pc", {{"IPv4Address", QJsonValue::Null},
                                         {"OperatingSystem", QJsonValue::Null}})});
    const RecordedPage &page = report.page(5);
    const DrawOp *title = page.findText("Computers List ( 1 Computers )");
    QVERIFY(title && near(title->y, 24.27) && near(title->x, 11.000125));
    const DrawOp *heading = page.findText("Last logon (Days)");
    QVERIFY(heading && near(heading->y, 31.11125) && heading->fontSizePt == 10.5);
    QCOMPARE(column(page, 65.00125), QStringList{"None"});      // operating system
    QCOMPARE(column(page, 218, true, 30), QStringList{"None"}); // IPv4 address
    QCOMPARE(column(page, 120, true, 33), QStringList{"2024-08-17 09:40:41"});
    const DrawOp *row = page.findText("pc");
    // The baseline lies half of a 5 mm row plus 0.3 of the 9 pt font size below the row top: 37 +
    // 2.5 + 0.9525 = 40.4525.
    QVERIFY(near(row->y, 37 + 2.5 + 0.3 * 9 * 25.4 / 72) && row->font == CoreFont::TimesRoman);
}

void TestComputersSection::pageFlow() {
    RecordedReport report;
    // 65 rows split as 31 + 33 + 1. The first page holds fewer because its rows start at 37
    // instead of 30.00125, below the title and headings.
    report.create({}, {}, manyComputers(65));
    QCOMPARE(report.pageCount(), 7);
    QCOMPARE(column(report.page(5), 10.00125).size(), 31);
    QCOMPARE(column(report.page(6), 10.00125).size(), 33);
    QCOMPARE(column(report.page(7), 10.00125), QStringList{"PC0065"});
    const DrawOp *top = report.page(6).findText("PC0032");
    QVERIFY(near(top->y, 30.00125 + 3.4525));
    // Continuation pages go straight on with rows and do not repeat the column headings.
    QVERIFY(!report.page(6).findText("Computer Name"));
}

void TestComputersSection::badRecordsFail_data() {
    QTest::addColumn<QJsonObject>("overrides");
    QTest::newRow("text enabled") << QJsonObject{{"CompEnabled", "yes"}};
    // Unlike a null address or operating system, which print "None", a null last logon rejects the
    // report.
    QTest::newRow("null last logon") << QJsonObject{{"Lastlogon", QJsonValue::Null}};
    QTest::newRow("odd last logon") << QJsonObject{{"Lastlogon", "09/08/2024 04:59"}};
    QTest::newRow("number name") << QJsonObject{{"ComputerName", 5}};
}

void TestComputersSection::badRecordsFail() {
    QFETCH(QJsonObject, overrides);
    RecordedReport report;
    QVERIFY_THROWS_EXCEPTION(Error, report.create({}, {}, {computerRecord("pc", overrides)}));
}

// Runs without a GUI application. The moc include below is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestComputersSection)
#include "tst_computers_section.moc"
