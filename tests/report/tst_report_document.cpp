// The report document: cover, header, footer, the order of the sections and the failures of
// the record sets, on the recording backend.
#include "common/error.h"
#include "directory/sample_data_set.h"
#include "report/report_date.h"
#include "report_fixture.h"

#include "build_config.h"

#include <QHash>
#include <QSet>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Gives the first image drawn from exactly this path, or nullptr if the page has none, so callers
// test the pointer before reading the position.
const DrawOp *imageAt(const RecordedPage &page, const QString &path) {
    for (const DrawOp *op : page.ofKind(DrawOp::Kind::Image)) {
        if (op->imagePath == path)
            return op;
    }
    return nullptr;
}

// Answers every resource with a path under a folder of its own name, counting the questions.
class GivenResources final : public ResourceResolver {
public:
    QString path(const QString &relativePath) const override {
        // The first question about a path inserts a count of 0 and raises it to 1. The hash is
        // mutable because path() is const.
        ++asked[relativePath];
        return QStringLiteral("/given/") + relativePath;
    }
    mutable QHash<QString, int> asked;
};

} // namespace

class TestReportDocument : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sampleReportPages();
    void ownImagesComeFromTheResolverGiven();
    void coverPage();
    void headerAndFooterOnLandscapePages();
    void emptySetsGiveFivePages();
    void accountWithoutEnabledStateIsOnlyInLogonHours();
    void placeholderInRecordValueShowsPageCount();
    void reportDateText_data();
    void reportDateText();
    void badRecordSetsFail_data();
    void badRecordSetsFail();
};

void TestReportDocument::sampleReportPages() {
    RecordedReport report;
    report.document.CreateReport(QStringLiteral("logo.png"), QStringLiteral("cover.png"),
                                 LoadData(), QStringLiteral("out.pdf"), LoadGroups(),
                                 LoadComputers());
    // The cover, one page each for enabled and disabled accounts, two for the groups, three for
    // the logon hours and one for the computers make nine. The 14 enabled and 8 disabled accounts
    // are the 22 whose grids fill pages 6 to 8 as 9, 9 and 4.
    QCOMPARE(report.pageCount(), 9);
    // The cover is an upright Letter page, 215.9 mm wide; the pages after it lie on their side and
    // are 279.4 mm wide.
    QCOMPARE(report.page(1).width, 215.9);
    for (int n = 2; n <= 9; ++n) {
        QCOMPARE(report.page(n).width, 279.4);
        // The cover counts in both numbers although it shows none itself, so the first numbered
        // page reads 2/9.
        QVERIFY2(report.page(n).findText(QStringLiteral("Page %1/9").arg(n)),
                 qPrintable(QString::number(n)));
    }
    QVERIFY(!report.page(1).texts().join(u'|').contains(QStringLiteral("Page")));

    const DrawOp *enabled =
        report.page(2).findText(QStringLiteral("Enable Accounts ( 14 Accounts )"));
    QVERIFY(enabled && near(enabled->x, 11.000125) && near(enabled->y, 24.27));
    QVERIFY(report.page(3).findText(QStringLiteral("Disable Accounts ( 8 Accounts )")));
    for (const char16_t *group :
         {u"Domain Admins ( 8 Accounts )", u"Domain Users ( 154 Accounts )"})
        QVERIFY(report.page(4).findText(QString::fromUtf16(group)));
    QVERIFY(report.page(5).findText(QStringLiteral("Administrators ( 11 Accounts )")));
    const QString hours = QStringLiteral("Time Restrictions ( 22 Accounts )");
    // The title is repeated with the same text on each page of the section; the smaller size marks
    // the continuations.
    QCOMPARE(report.page(6).findText(hours)->fontSizePt, 12.0);
    QCOMPARE(report.page(7).findText(hours)->fontSizePt, 10.5);
    QCOMPARE(report.page(8).findText(hours)->fontSizePt, 10.5);
    QVERIFY(report.page(9).findText(QStringLiteral("Computers List ( 15 Computers )")));
    // The whole list is compared, so a second save or another path would fail as well.
    QCOMPARE(report.recording->savedPaths, QStringList{QStringLiteral("out.pdf")});
}

void TestReportDocument::ownImagesComeFromTheResolverGiven() {
    const GivenResources resources;
    // The recording is shared with the backend, because the backend is moved into the document and
    // could not be reached from here afterwards. The resolver is declared before the document and
    // so outlives it.
    const auto recording = std::make_shared<Recording>();
    ReportDocument document(resources, std::make_unique<RecordingBackend>(recording));
    document.CreateReport(QStringLiteral("logo.png"), QStringLiteral("cover.png"), LoadData(),
                          QStringLiteral("out.pdf"), LoadGroups(), LoadComputers());
    // A set drops repeated drawings of an image, so the comparison covers which paths occur, not
    // how often. The logo and the cover keep the paths passed to CreateReport; the report's own
    // images carry the resolver's prefix.
    QSet<QString> drawn;
    for (const RecordedPage &page : recording->pages) {
        for (const DrawOp *op : page.ofKind(DrawOp::Kind::Image))
            drawn.insert(op->imagePath);
    }
    const QSet<QString> expected{"logo.png",
                                 "cover.png",
                                 "/given/Images\\check.png",
                                 "/given/Images\\check-Final.png",
                                 "/given/images\\Moon.png",
                                 "/given/images\\Sun.png"};
    QCOMPARE(drawn, expected);
    // A resolver may search a folder for each answer: the document asks once per image, not
    // once per grid or row.
    for (auto it = resources.asked.cbegin(); it != resources.asked.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
}

void TestReportDocument::coverPage() {
    RecordedReport report;
    // The three record sets are empty here, and the cover is still drawn in full.
    report.create({}, {}, {});
    const RecordedPage &cover = report.page(1);
    const DrawOp *background = imageAt(cover, QStringLiteral("cover.png"));
    // The background starts in the corner and has the size of the upright page, so no margin is
    // left around it.
    QVERIFY(background && background->x == 0 && background->y == 0 && background->w == 215.9 &&
            background->h == 279.4);
    const DrawOp *logo = imageAt(cover, QStringLiteral("logo.png"));
    QVERIFY(logo && logo->x == 160 && logo->y == 15 && logo->w == 50 && logo->h == 17);
    const DrawOp *title = cover.findText(QStringLiteral("Active Directory Health Report"));
    QVERIFY(title && near(title->y, 87.54) && title->font == CoreFont::HelveticaBold);
    // Checks that the title is centred: twice the left distance plus the text's width must give
    // the page width. advanceWidth is scaled by the 24 pt font size and turned into millimetres
    // with 25.4 / 72.
    QVERIFY(near(title->x * 2 + advanceWidth(CoreFont::HelveticaBold, title->text) * 24 * 25.4 / 72,
                 215.9));
    // The expected date is a literal, so the report created by the fixture has to carry 9 August
    // 2024 whatever the day of the run.
    const DrawOp *subtitle =
        cover.findText(QStringLiteral("Active Directory Reports - August 09, 2024"));
    QVERIFY(subtitle && near(subtitle->x, 81.000125) && near(subtitle->y, 94.0583));
    QVERIFY(subtitle->textColor == (Rgb{0, 0, 0}));
    // The background, the logo, the title and the subtitle are all there is. The count would
    // reveal a header, a footer or a page number on the cover.
    QCOMPARE(cover.ops.size(), std::size_t(4));
}

void TestReportDocument::headerAndFooterOnLandscapePages() {
    RecordedReport report;
    report.create({}, {}, {});
    const RecordedPage &page = report.page(2);
    const DrawOp *title = page.findText(QStringLiteral("Active Directory Health Report"));
    QVERIFY(title && title->x == 12 && title->y == 12 && title->fontSizePt == 15);
    QVERIFY(title->textColor == (Rgb{128, 128, 128}));
    const DrawOp *date = page.findText(QStringLiteral("August 09, 2024"));
    QVERIFY(date && date->x == 13 && date->y == 16 && date->fontSizePt == 8);
    const DrawOp *logo = imageAt(page, QStringLiteral("logo.png"));
    // The logo's right edge is 229.4 + 40 = 269.4, which is 10 short of the page width and the
    // same x at which the ruled lines end.
    QVERIFY(logo && near(logo->x, 229.4) && logo->y == 3 && logo->w == 40 && logo->h == 13);

    // Collects the horizontal lines that start at the left margin, x = 11. Tables may add lines of
    // their own, so the check below looks for the wanted ones among them and does not count.
    std::vector<std::pair<double, double>> lines; // (y, x2)
    for (const DrawOp *line : page.ofKind(DrawOp::Kind::Line)) {
        if (line->x == 11 && line->y == line->y2)
            lines.emplace_back(line->y, line->x2);
    }
    // One line closes the header at 18. The two of the footer lie 15 and 10 above the lower edge
    // of the 215.9 high page, and the page number's baseline at 204.2467 falls between them.
    for (const double y : {18.0, 200.9, 205.9}) {
        QVERIFY2(
            std::any_of(lines.begin(), lines.end(),
                        [&](const auto &l) { return near(l.first, y) && near(l.second, 269.4); }),
            qPrintable(QString::number(y)));
    }
    // The owner's name is taken from the build configuration, so the test follows a build with
    // another name. The two spaces after the full stop are part of the text that must match.
    const DrawOp *notice =
        page.findText(QStringLiteral("\u00A9 2024 %1.  Confidential, for internal use only.")
                          .arg(QStringLiteral(QUORVEL_OWNER_NAME)));
    QVERIFY(notice && notice->x == 12 && near(notice->y, 208.9));
    QVERIFY(notice->font == CoreFont::HelveticaOblique);
    // The total becomes known when the last page exists, yet page 2 must already show it; with
    // empty sets it is 5.
    const DrawOp *number = page.findText(QStringLiteral("Page 2/5"));
    QVERIFY(number && near(number->y, 204.2467));
}

void TestReportDocument::emptySetsGiveFivePages() {
    RecordedReport report;
    report.create({}, {}, {});
    // An empty set of groups adds no page, while the other sections each keep one page with a
    // title that counts 0. Together with the cover that makes five.
    QCOMPARE(report.pageCount(), 5);
    QVERIFY(report.page(2).findText(QStringLiteral("Enable Accounts ( 0 Accounts )")));
    QVERIFY(report.page(3).findText(QStringLiteral("Disable Accounts ( 0 Accounts )")));
    QVERIFY(report.page(4).findText(QStringLiteral("Time Restrictions ( 0 Accounts )")));
    QVERIFY(report.page(5).findText(QStringLiteral("Computers List ( 0 Computers )")));
    QVERIFY(report.page(5).findText(QStringLiteral("Page 5/5")));
}

void TestReportDocument::accountWithoutEnabledStateIsOnlyInLogonHours() {
    RecordedReport report;
    report.create(
        {userRecord(QStringLiteral("ghost"), {{QStringLiteral("Enabled"), QJsonValue::Null}}),
         userRecord(QStringLiteral("on"))},
        {}, {});
    // A null Enabled is neither true nor false: ghost is missing from both lists, so these count 1
    // and 0, but its grid is still drawn and counted among the 2 of the logon hours.
    QVERIFY(report.page(2).findText(QStringLiteral("Enable Accounts ( 1 Accounts )")));
    QVERIFY(report.page(3).findText(QStringLiteral("Disable Accounts ( 0 Accounts )")));
    QVERIFY(report.page(4).findText(QStringLiteral("Time Restrictions ( 2 Accounts )")));
    QVERIFY(report.page(4).findText(QStringLiteral("Given Surname (ghost)")));
}

// The text {nb} stands for the number of pages, and it is replaced wherever it is drawn, not just
// in the footer. Here the given name becomes 5, for the cover, the enabled, disabled and
// logon-hours pages and the computers.
void TestReportDocument::placeholderInRecordValueShowsPageCount() {
    RecordedReport report;
    report.create(
        {userRecord(QStringLiteral("a"), {{QStringLiteral("GivenName"), QStringLiteral("{nb}")}})},
        {}, {});
    QVERIFY(report.page(2).findText(QStringLiteral("5 Surname (a)")));
}

// The day is padded to two digits, so the 5th is written 05, and the month is spelled out in
// English.
void TestReportDocument::reportDateText_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("August") << QDate(2024, 8, 9) << "August 09, 2024";
    QTest::newRow("March") << QDate(2024, 3, 5) << "March 05, 2024";
    QTest::newRow("December") << QDate(2026, 12, 31) << "December 31, 2026";
}

void TestReportDocument::reportDateText() {
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(quorvel::reportDateText(date), text);
}

// Each row spoils one of the three sets and passes "[]", a valid empty set, for the others, so the
// failure must come from the spoiled one. The message column may hold just a part of the expected
// text.
void TestReportDocument::badRecordSetsFail_data() {
    QTest::addColumn<QString>("users");
    QTest::addColumn<QString>("groups");
    QTest::addColumn<QString>("computers");
    QTest::addColumn<QString>("message");
    const QString one = jsonText({userRecord(QStringLiteral("solo"))});
    // jsonText gives an array with one element; cutting off its first and last character leaves
    // the bare object without brackets.
    const QString single = one.mid(1, one.size() - 2);
    // A single object is not taken as a list of one. For users this has its own message, different
    // from the one for a number and from the one for groups and computers.
    QTest::newRow("one user as a bare object")
        << single << "[]"
        << "[]"
        << "El JSON debe ser una lista de diccionarios para ordenar por una clave específica.";
    QTest::newRow("users a number") << "7"
                                    << "[]"
                                    << "[]"
                                    << "Formato de JSON no soportado.";
    // An empty text is reported apart from an empty array, which is valid and gives a report
    // without users.
    QTest::newRow("empty users") << ""
                                 << "[]"
                                 << "[]"
                                 << "The users set is empty";
    QTest::newRow("users not JSON") << "Get-ADUser : not recognized"
                                    << "[]"
                                    << "[]"
                                    << "The users set is not valid JSON";
    QTest::newRow("one group row as a bare object")
        << "[]"
        << R"({"Group":"g","AccountName":"a","GivenName":null,"Surname":null,"Account":null})"
        << "[]"
        << "The groups set is not a JSON array";
    // A field that is absent fails, and the message names it.
    QTest::newRow("group row without Group") << "[]"
                                             << R"([{"AccountName":"a"}])"
                                             << "[]"
                                             << "has no field \"Group\"";
    // The brackets are stripped in the same way as for the single user, here with mid and chopped.
    QTest::newRow("one computer as a bare object")
        << "[]"
        << "[]" << jsonText({computerRecord(QStringLiteral("pc"))}).mid(1).chopped(1)
        << "The computers set is not a JSON array";
    // An absent Enabled is an error, whereas an Enabled that is present with null is accepted and
    // leaves the account out of both lists.
    QTest::newRow("user without Enabled") << R"([{"Account":"a"}])"
                                          << "[]"
                                          << "[]"
                                          << "has no field \"Enabled\"";
}

void TestReportDocument::badRecordSetsFail() {
    QFETCH(QString, users);
    QFETCH(QString, groups);
    QFETCH(QString, computers);
    QFETCH(QString, message);
    RecordedReport report;
    // failureOf hands back the message of the failure as text, so that the test can go on and
    // check what was left behind.
    const QString failure = failureOf([&] {
        report.document.CreateReport(QStringLiteral("logo.png"), QStringLiteral("cover.png"), users,
                                     QStringLiteral("out.pdf"), groups, computers);
    });
    QVERIFY2(failure.startsWith(message) || failure.contains(message), qPrintable(failure));
    // A failure must leave no saved file, whichever of the sets was bad.
    QVERIFY(report.recording->savedPaths.isEmpty());
}

QTEST_GUILESS_MAIN(TestReportDocument)
#include "tst_report_document.moc"
