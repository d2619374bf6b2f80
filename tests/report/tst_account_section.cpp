// The account tables: headings, slanted flag labels, row texts, check boxes and page flow.
#include "job/resource_folder.h"
#include "report_fixture.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// A document with its cover open, as the assembly leaves it before the first section.
struct SectionFixture : RecordedReport {
    // Date and logo are set before the page is added, so they are in place for whatever page
    // headers draw. The cover takes page 1, which is why the tests look for the section's first
    // page at page(2).
    SectionFixture() {
        document.Fecha = QStringLiteral("August 09, 2024");
        document.Logo = QStringLiteral("logo.png");
        document.addPage();
    }
};

// The account-column texts of every row, page by page (pages counted from the section's first).
std::vector<QStringList> accountColumn(const Recording &recording) {
    // A page without matching rows still adds an empty list, so a stray blank page at the end
    // shows up as a wrong page count. Rows whose names were overridden do not match the prefix and
    // are not counted.
    std::vector<QStringList> pages;
    // Index 0 is the cover, so the section's pages start at index 1.
    for (std::size_t p = 1; p < recording.pages.size(); ++p) {
        QStringList rows;
        for (const DrawOp &op : recording.pages[p].ops) {
            const QString text = decodeWinAnsi(op.text);
            if (op.kind == DrawOp::Kind::Text && text.startsWith(QStringLiteral("Given Surname (")))
                rows << text;
        }
        pages.push_back(rows);
    }
    return pages;
}
} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the one
// it is named after.
class TestAccountSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void headingsAndLabels();
    void rowTexts_data();
    void rowTexts();
    void flagImages();
    void pageFlow_data();
    void pageFlow();
};

void TestAccountSection::headingsAndLabels() {
    SectionFixture fixture;
    // With no accounts the title must say 0, and the column headings must still be drawn.
    fixture.document.PrintEnableDisableAccounts(QStringLiteral("Disable"), {});
    const RecordedPage &page = fixture.page(2);
    QCOMPARE(page.width, 279.4);
    const DrawOp *title = page.findText(QStringLiteral("Disable Accounts ( 0 Accounts )"));
    QVERIFY(title && near(title->x, 11.000125) && near(title->y, 24.27));
    // The parentheses around Rgb are needed: the macro would otherwise split its argument at the
    // commas inside the braces.
    QVERIFY(title->textColor == (Rgb{0, 106, 128}) && title->font == CoreFont::TimesBold);

    const DrawOp *account = page.findText(QStringLiteral("Account Name"));
    QVERIFY(account && near(account->y, 30.11125) && near(account->x, 11.000125));
    const DrawOp *email = page.findText(QStringLiteral("Email"));
    QVERIFY(email && near(email->x, 76.000125));
    const DrawOp *days = page.findText(QStringLiteral("Days Since"));
    QVERIFY(days && near(days->y, 28.11125));

    // Expected places are points on the page, in millimetres, after the rotation has been applied.
    struct Label {
        const char16_t *text;
        double x, y;
    };
    // Neighbouring labels stand about 8.77 mm apart, slightly less than the 9 mm between the check
    // boxes below them.
    const Label labels[] = {
        {u"Domain Admin", 217.84, 34.25},     {u"PWD Never Exp", 226.60, 34.21},
        {u"Never Loggged in", 235.37, 34.18}, {u"No PWD Required", 244.14, 34.14},
        {u"Passwd Expired", 252.90, 34.11},   {u"Enabled", 261.67, 34.08}};
    for (const Label &label : labels) {
        const DrawOp *op = page.findText(QString::fromUtf16(label.text));
        QVERIFY(op);
        QCOMPARE(op->fontSizePt, 9.0);
        // The recorded x and y belong to the rotated coordinate system, so they are turned back
        // into a page point before comparing. The tolerance is 0.01 because the table gives two
        // decimals.
        const PagePoint at = pagePoint(op->rotation, op->x, op->y);
        QVERIFY2(std::abs(at.x - label.x) < 0.01 && std::abs(at.y - label.y) < 0.01,
                 qPrintable(QStringLiteral("%1 at %2, %3")
                                .arg(QString::fromUtf16(label.text))
                                .arg(at.x)
                                .arg(at.y)));
    }
    // Other lines may be on the page; one match is enough. The rule ends at 269.4, which is the
    // page width of 279.4 less 10.
    bool rule = false;
    for (const DrawOp *line : page.ofKind(DrawOp::Kind::Line))
        rule |= line->x == 11 && line->y == 35 && line->y2 == 35 && near(line->x2, 269.4) &&
                line->drawColor == Rgb{128, 128, 128};
    QVERIFY(rule);
    QCOMPARE(page.ofKind(DrawOp::Kind::Image).size(), std::size_t(1)); // the header's logo
}

// The expected texts stand in column order: name, e-mail, last logon, days. Without an e-mail
// address the account name takes its place, and missing names print as "None".
void TestAccountSection::rowTexts_data() {
    QTest::addColumn<QJsonObject>("overrides");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("never logged on, no e-mail")
        << QJsonObject{} << QStringList{"Given Surname (acct)", "acct", "Never", "Never"};
    // Zero days must print as "0" and not be taken for "Never".
    QTest::newRow("no names, logged on today")
        << QJsonObject{{"GivenName", QJsonValue::Null},
                       {"Surname", QJsonValue::Null},
                       {"LastLogonDate", "2024-08-09 04:59:57"},
                       {"DaysAgo", 0},
                       {"EmailAddress", "a@example.com"}}
        << QStringList{"None None (acct)", "a@example.com", "2024-08-09 04:59:57", "0"};
    // The number -1 must read the same as the default text "-1".
    QTest::newRow("days -1 as a number")
        << QJsonObject{{"DaysAgo", -1}}
        << QStringList{"Given Surname (acct)", "acct", "Never", "Never"};
}

void TestAccountSection::rowTexts() {
    QFETCH(QJsonObject, overrides);
    QFETCH(QStringList, expected);
    SectionFixture fixture;
    const std::vector<UserRecord> users = readUserObjects({userRecord(u"acct"_s, overrides)});
    fixture.document.PrintEnableDisableAccounts(QStringLiteral("Enable"), inOrder(users));
    const RecordedPage &page = fixture.page(2);
    // Only the first two columns have a fixed x; the other two are centred, so their x depends on
    // the text's width.
    const double xs[] = {11.000125, 76.000125};
    for (int i = 0; i < 4; ++i) {
        const DrawOp *op = page.findText(expected.at(i));
        QVERIFY2(op, qPrintable(expected.at(i)));
        // The text sits 3.4525 below the row's top: 37 + 3.4525 = 40.4525.
        QVERIFY(near(op->y, 40.4525));
        QVERIFY(op->textColor == (Rgb{0, 0, 0}) && op->font == CoreFont::TimesRoman);
        if (i < 2)
            QVERIFY(near(op->x, xs[i]));
    }
    // Centred texts: last logon on x 140, days on x 165.
    const DrawOp *days =
        nullptr; // the last of the texts, as "Never" also stands in the column before
    for (const DrawOp &op : page.ops) {
        if (op.kind == DrawOp::Kind::Text && decodeWinAnsi(op.text) == expected.at(3))
            days = &op;
    }
    // A text centred on 165 satisfies 2x + width = 330. The width in ems becomes millimetres at 9
    // pt, or 3.175 mm per em: "0" is half an em, 1.5875 mm wide, so x is 164.20625.
    QVERIFY(
        near(days->x * 2 + advanceWidth(CoreFont::TimesRoman, days->text) * 9 * 25.4 / 72, 330));
}

void TestAccountSection::flagImages() {
    SectionFixture fixture;
    // Mixes the forms a flag can arrive in: true and the text "True" tick the box, while null,
    // false and the number 1 leave it empty. Enabled keeps its default of true.
    const std::vector<UserRecord> users =
        readUserObjects({userRecord(u"a"_s, {{RecordKey::DomainAdmin, true},
                                             {RecordKey::PasswordNeverExpires, QJsonValue::Null},
                                             {RecordKey::NeverLoggedIn, false},
                                             {RecordKey::PwdRequired, u"True"_s},
                                             {RecordKey::PasswordExpired, 1}})});
    fixture.document.PrintEnableDisableAccounts(QStringLiteral("Enable"), inOrder(users));
    const QString on = resource_path(QStringLiteral("Images\\check.png"));
    const QString off = resource_path(QStringLiteral("Images\\check-Final.png"));
    std::vector<const DrawOp *> boxes;
    for (const DrawOp *op : fixture.page(2).ofKind(DrawOp::Kind::Image)) {
        // The header's logo is an image too and must be left out before the boxes are counted.
        if (op->imagePath != u"logo.png")
            boxes.push_back(op);
    }
    QCOMPARE(boxes.size(), std::size_t(6));
    // In the order of the labels, from Domain Admin to Enabled.
    const QStringList expected{on, off, off, on, off, on};
    for (std::size_t i = 0; i < 6; ++i) {
        QCOMPARE(boxes[i]->imagePath, expected.at(static_cast<qsizetype>(i)));
        // Boxes run from 215 for the first to 215 + 9 * 5 = 260 for the sixth.
        QVERIFY(
            near(boxes[i]->x, 215 + 9 * static_cast<double>(i))); // the first row starts at x 10
        QVERIFY(near(boxes[i]->y, 37) && boxes[i]->w == 4 && boxes[i]->h == 4);
    }
}

// The first page holds 31 rows and later ones 33, as their rows start higher up. The cases sit on
// either side of each break: 64 = 31 + 33 fills two pages exactly and must not open a third.
void TestAccountSection::pageFlow_data() {
    QTest::addColumn<int>("accounts");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::newRow("31") << 31 << QList<int>{31};
    QTest::newRow("32") << 32 << QList<int>{31, 1};
    QTest::newRow("64") << 64 << QList<int>{31, 33};
    QTest::newRow("65") << 65 << QList<int>{31, 33, 1};
}

void TestAccountSection::pageFlow() {
    QFETCH(int, accounts);
    QFETCH(QList<int>, rowsPerPage);
    SectionFixture fixture;
    QJsonArray users;
    for (int i = 0; i < accounts; ++i)
        users.append(userRecord(QStringLiteral("u%1").arg(i, 3, 10, QLatin1Char('0'))));
    const std::vector<UserRecord> records = readUserObjects(users);
    fixture.document.PrintEnableDisableAccounts(QStringLiteral("Enable"), inOrder(records));

    const std::vector<QStringList> pages = accountColumn(*fixture.recording);
    QCOMPARE(pages.size(), static_cast<std::size_t>(rowsPerPage.size()));
    for (std::size_t p = 0; p < pages.size(); ++p)
        QCOMPARE(pages[p].size(), rowsPerPage.at(static_cast<qsizetype>(p)));
    // The rest applies only to the cases that break onto a second page.
    if (pages.size() > 1) {
        const RecordedPage &second = fixture.page(3);
        const DrawOp *row = second.findText(pages[1].first());
        // Rows start at 30.00125 here instead of 37. The expected x differs from the first page's
        // 11.000125 by 0.001125, more than near allows, so the two constants are kept apart.
        QVERIFY(near(row->y, 30.00125 + 3.4525) && near(row->x, 11.00125));
        // The column headings are not repeated after a page break.
        QVERIFY(!second.findText(QStringLiteral("Account Name")));
        // Starting a page in mid-table must not leave another font or colour in force for the rows
        // that follow.
        QVERIFY(row->font == CoreFont::TimesRoman && row->textColor == (Rgb{0, 0, 0}));
    }
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAccountSection)
#include "tst_account_section.moc"
