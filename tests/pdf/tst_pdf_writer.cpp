// The page model's rules: cells, the baseline, alignment, the page break, new pages and "{nb}".
#include "mock/recording_backend.h"
#include "pdf/pdf_writer.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A writer whose header and footer change the graphics state and draw a little, as reports do.
class HookedWriter : public PdfWriter {
public:
    // The writer owns the backend while the test keeps a share of the recording, so the drawn
    // pages can be read from outside.
    explicit HookedWriter(std::shared_ptr<Recording> recording)
        : PdfWriter(std::make_unique<RecordingBackend>(recording)) {}
    // Counted even with the hooks off.
    int footerCalls = 0;
    // To be cleared before addPage, which runs the header. Without the hooks a page holds only
    // what the test itself draws.
    bool withHooks = true;

protected:
    void header() override {
        if (!withHooks)
            return;
        // Colour and font are left changed on purpose: putting them back after the header is the
        // base class's task, which newPageRestoresStateAfterHeader checks.
        setTextColor(128, 128, 128);
        setFont(QStringLiteral("Arial"), QStringLiteral("B"), 15);
        text(12, 12, QStringLiteral("Header"));
        // Leaves the cursor at 30.00125, 20 below the top margin of 10.00125; tests with the hooks
        // on count from there.
        lineFeed(20);
    }
    void footer() override {
        ++footerCalls;
        if (!withHooks)
            return;
        setTextColor(128, 128, 128);
        // Counts from the bottom edge, 215.9 - 15 = 200.9 on a landscape page, and puts x back to
        // the left margin. The cell of width 0 relies on that to span the page from margin to
        // margin.
        setY(-15);
        setFont(QStringLiteral("Arial"), QStringLiteral("I"), 8);
        cell(0, 5, QStringLiteral("Page %1/{nb}").arg(pageNo()), Align::Center, After::Right);
    }
};

// In millimetres like the positions, for values the tests work out with the writer's own formulas.
constexpr double kTolerance = 1e-6;

} // namespace

class TestPdfWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cellPlacesTextByTheBaselineRule_data();
    void cellPlacesTextByTheBaselineRule();
    void cellMovesTheCursor();
    void widthZeroReachesTheRightMargin();
    void moveToCountsNegativeValuesFromTheEdges();
    void automaticBreakKeepsXAndOrientation();
    void negativeHeightBreaksOnlyWhenItsTopPassesTheBreakLine();
    void footerNeverBreaks();
    void newPageRestoresStateAfterHeader();
    void pageCountPlaceholderIsReplacedEverywhere();
    void rotationTravelsWithTheDrawing();
    void unknownFontFails();
};

void TestPdfWriter::cellPlacesTextByTheBaselineRule_data() {
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");
    QTest::addColumn<double>("size");
    QTest::addColumn<double>("cellX");
    QTest::addColumn<double>("cellY");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("align");
    QTest::addColumn<QString>("text");
    // Left-aligned text starts 1.000125 inside the cell, so a cell at x 10 puts it at 11.000125.
    QTest::addColumn<double>("expectedX");
    // The baseline lies at y + height / 2 + 0.3 of the font size in millimetres. For the title: 27
    // - 4 + 0.3 * 12 * 25.4 / 72 = 23 + 1.27 = 24.27. A negative height thus places the text above
    // the cursor.
    QTest::addColumn<double>("expectedBaseline");

    // The account title: Times bold 12, height -8 at y 27.
    QTest::newRow("title, negative height")
        << "Times"
        << "B" << 12.0 << 10.0 << 27.0 << 50.0 << -8.0 << int(Align::Left) << "Enable Accounts"
        << 11.000125 << 24.27;
    // Centred: (w - width) / 2 with Helvetica-Bold 24 widths of "AB" = (722 + 722) / 1000 em.
    QTest::newRow("centred, Helvetica bold")
        << "Arial"
        << "B" << 24.0 << 0.0 << 80.0 << 215.9 << 10.0 << int(Align::Center) << "AB"
        << (215.9 - 1.444 * 24 * 25.4 / 72) / 2 << 87.54;
    // Times-Roman "Last Logon" in 10.5 pt, centred in 25 from x 125.
    QTest::newRow("centred, Times")
        << "Times"
        << "" << 10.5 << 125.0 << 33.0 << 25.0 << -8.0 << int(Align::Center) << "Last Logon"
        << 125 + (25 - 4.583 * 10.5 * 25.4 / 72) / 2 << 30.11125;
    // Baseline 100 + 2.5 + 0.3 * 8 * 25.4 / 72 = 103.346667.
    QTest::newRow("oblique") << "Arial"
                             << "I" << 8.0 << 10.0 << 100.0 << 30.0 << 5.0 << int(Align::Left)
                             << "x" << 11.000125 << 103.346667;
}

void TestPdfWriter::cellPlacesTextByTheBaselineRule() {
    QFETCH(QString, family);
    QFETCH(QString, style);
    QFETCH(double, size);
    QFETCH(double, cellX);
    QFETCH(double, cellY);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, align);
    QFETCH(QString, text);
    QFETCH(double, expectedX);
    QFETCH(double, expectedBaseline);

    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.withHooks = false;
    writer.addPage(Orientation::Landscape);
    writer.setFont(family, style, size);
    writer.setXY(cellX, cellY);
    writer.cell(width, height, text, static_cast<Align>(align), After::Right);

    // findText gives a pointer that is null when the page has no such text, so it is checked
    // before its fields are read.
    const DrawOp *op = recording->pages.at(0).findText(text);
    QVERIFY(op);
    QVERIFY2(std::abs(op->x - expectedX) < 1e-3, qPrintable(QString::number(op->x, 'f', 6)));
    QVERIFY2(std::abs(op->y - expectedBaseline) < 1e-3, qPrintable(QString::number(op->y, 'f', 6)));
    // The size stays in points, although positions are in millimetres.
    QCOMPARE(op->fontSizePt, size);
}

void TestPdfWriter::cellMovesTheCursor() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.withHooks = false;
    writer.addPage(Orientation::Landscape);
    writer.setXY(50, 27);
    // After::NextLine adds the height, sign included, and returns x to the margin: 27 - 8 = 19.
    writer.cell(30, -8, QStringLiteral("up"), Align::Left, After::NextLine);
    QCOMPARE(writer.x(), PdfWriter::kMargin);
    QCOMPARE(writer.y(), 19.0);
    writer.setXY(50, 27);
    // After::Right adds only the width, 50 + 30 = 80, and leaves y alone.
    writer.cell(30, 5, QString(), Align::Left, After::Right);
    QCOMPARE(writer.x(), 80.0);
    QCOMPARE(writer.y(), 27.0);
    // A height of 0 moves y by nothing; the height of the cell before is not used in its place.
    writer.cell(0, 0, QString(), Align::Left, After::NextLine);
    QCOMPARE(writer.y(), 27.0);
    // Cells with empty text move the cursor but record no text.
    QVERIFY(recording->pages.at(0).texts() == QStringList{QStringLiteral("up")});
}

void TestPdfWriter::widthZeroReachesTheRightMargin() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.withHooks = false;
    writer.addPage(Orientation::Landscape);
    writer.setXY(12, 40);
    writer.cell(0, 5, QString(), Align::Left, After::Right);
    // The width is what remains between x 12 and the right margin, so the cursor ends on that
    // margin wherever it started.
    QVERIFY(std::abs(writer.x() - (279.4 - PdfWriter::kMargin)) < kTolerance);
}

void TestPdfWriter::moveToCountsNegativeValuesFromTheEdges() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.withHooks = false;
    writer.addPage(Orientation::Landscape);
    writer.setXY(-20, -15);
    // 279.4 - 20 and 215.9 - 15, measured from the right and bottom edges.
    QVERIFY(std::abs(writer.x() - 259.4) < kTolerance);
    QVERIFY(std::abs(writer.y() - 200.9) < kTolerance);
    // setY also resets x, unlike setXY. Code that needs its own x must set it afterwards or use
    // setXY.
    writer.setY(-15);
    QCOMPARE(writer.x(), PdfWriter::kMargin);
}

void TestPdfWriter::automaticBreakKeepsXAndOrientation() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.addPage(Orientation::Landscape);
    writer.setFont(QStringLiteral("Times"), QString(), 9);
    writer.setXY(75, 191); // 191 + 5 passes the break line 195.8975
    // The break comes before the cell is drawn: the new page runs the header first, then the text
    // lands there with the x and font it had.
    writer.cell(50, 5, QStringLiteral("moved"), Align::Left, After::Right);

    QCOMPARE(writer.pageNo(), 2);
    QCOMPARE(recording->pages.at(1).width, 279.4);
    const DrawOp *op = recording->pages.at(1).findText(QStringLiteral("moved"));
    QVERIFY(op);
    // Still 75 + 1.000125, although the header ran in between.
    QVERIFY(std::abs(op->x - 76.000125) < kTolerance);
    // Below the header, which left the cursor 20 under the top margin.
    QVERIFY(std::abs(op->y - (30.00125 + 2.5 + 0.3 * 9 * 25.4 / 72)) < kTolerance);
    // The header switched to Helvetica-Bold, so this font must have been put back after it.
    QCOMPARE(op->font, CoreFont::TimesRoman);

    // Exactly at the break line does not break.
    writer.setXY(10, 195.8975 - 5);
    // The bottom falls on 195.8975 itself; only a cell reaching beyond the line moves to a new
    // page.
    writer.cell(10, 5, QStringLiteral("fits"), Align::Left, After::NextLine);
    QCOMPARE(writer.pageNo(), 2);
}

void TestPdfWriter::negativeHeightBreaksOnlyWhenItsTopPassesTheBreakLine() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.withHooks = false;
    writer.addPage(Orientation::Landscape);
    writer.setXY(10, 200);
    // The cursor at 200 is already below the break line, yet nothing breaks, because only y +
    // height is compared with it.
    writer.cell(10, -8, QStringLiteral("a"), Align::Left, After::Right); // top at 192
    QCOMPARE(writer.pageNo(), 1);
    writer.setXY(10, 205);
    writer.cell(10, -8, QStringLiteral("b"), Align::Left, After::Right); // top at 197
    QCOMPARE(writer.pageNo(), 2);
}

void TestPdfWriter::footerNeverBreaks() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.aliasNbPages();
    writer.addPage(Orientation::Landscape);
    writer.addPage(Orientation::Landscape);
    // The footers are read after write, once the total is known and "{nb}" has become a number.
    writer.write(QStringLiteral("x.pdf"));
    // The footer's cell runs from 200.9 to 205.9, past the break line at 195.8975. If it could
    // break like other cells, there would be more than two pages.
    QCOMPARE(recording->pages.size(), std::size_t(2));
    QCOMPARE(writer.footerCalls, 2);
    const DrawOp *number = recording->pages.at(1).findText(QStringLiteral("Page 2/2"));
    QVERIFY(number);
    QVERIFY(std::abs(number->y - (215.9 - 15 + 2.5 + 0.3 * 8 * 25.4 / 72)) < kTolerance);
}

void TestPdfWriter::newPageRestoresStateAfterHeader() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.addPage(Orientation::Landscape);
    // Set after the first page's header, so the second header has a state to disturb that differs
    // from its own.
    writer.setFont(QStringLiteral("Times"), QStringLiteral("B"), 10.5);
    writer.setTextColor(0, 106, 128);
    writer.setDrawColor(1, 2, 3);
    writer.setFillColor(4, 5, 6);
    writer.addPage(Orientation::Landscape);
    writer.text(50, 50, QStringLiteral("after"));
    writer.rect(10, 10, 5, 5);

    const RecordedPage &page = recording->pages.at(1);
    const DrawOp *header = page.findText(QStringLiteral("Header"));
    QVERIFY(header);
    // Shows that the header really ran with its own font on this page, so there was something to
    // restore.
    QCOMPARE(header->font, CoreFont::HelveticaBold);
    const DrawOp *after = page.findText(QStringLiteral("after"));
    QVERIFY(after);
    QCOMPARE(after->font, CoreFont::TimesBold);
    QCOMPARE(after->fontSizePt, 10.5);
    QVERIFY(after->textColor == (Rgb{0, 106, 128}));
    // Neither header nor footer draws a rectangle, so the first one on the page is the test's.
    const DrawOp *rect = page.ofKind(DrawOp::Kind::Rect).at(0);
    QVERIFY(rect->drawColor == (Rgb{1, 2, 3}));
    QVERIFY(rect->fillColor == (Rgb{4, 5, 6}));
    // The test never sets a line width, so this is the one the writer starts with.
    QVERIFY(std::abs(rect->lineWidth - 0.200025) < kTolerance);
    // The cursor, unlike the font and colours, is not restored: it stays where the header left it.
    QVERIFY(std::abs(writer.y() - 30.00125) < kTolerance);
}

void TestPdfWriter::pageCountPlaceholderIsReplacedEverywhere() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.aliasNbPages();
    writer.addPage(Orientation::Landscape);
    // Drawn while only one page exists, with the mark twice in one string: both must later show
    // the final count, 3.
    writer.text(20, 20, QStringLiteral("of {nb} pages, {nb}"));
    writer.addPage(Orientation::Landscape);
    writer.addPage(Orientation::Landscape);
    writer.write(QStringLiteral("x.pdf"));

    QVERIFY(recording->pages.at(0).findText(QStringLiteral("of 3 pages, 3")));
    // The centred page number is centred as it finally reads, not as "{nb}" would be.
    const DrawOp *number = recording->pages.at(2).findText(QStringLiteral("Page 3/3"));
    QVERIFY(number);
    // The width is in parts of the font size; times 8 pt and 25.4 / 72 it is in millimetres. Both
    // margins are equal, so the centre of the cell is the centre of the page.
    const double width = advanceWidth(CoreFont::HelveticaOblique, "Page 3/3") * 8 * 25.4 / 72;
    QVERIFY(std::abs(number->x - (279.4 - width) / 2) < kTolerance);
    // Saved once, under the path given to write.
    QCOMPARE(recording->savedPaths, QStringList{QStringLiteral("x.pdf")});
}

void TestPdfWriter::rotationTravelsWithTheDrawing() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    writer.withHooks = false;
    writer.addPage(Orientation::Landscape);
    writer.rotate(35, 0, 0);
    writer.text(158.8, 153, QStringLiteral("turned"));
    // A rotation holds for everything drawn until it is set again, so angle 0 ends it before
    // "plain".
    writer.rotate(0, 0, 0);
    writer.text(1, 1, QStringLiteral("plain"));
    const RecordedPage &page = recording->pages.at(0);
    QVERIFY(page.findText(QStringLiteral("turned"))->rotation == (Rotation{35, 0, 0}));
    QCOMPARE(page.findText(QStringLiteral("plain"))->rotation.angle, 0.0);

    // Turning about the top left corner with y pointing down gives x cos 35 + y sin 35 = 130.08 +
    // 87.76 = 217.84 and y cos 35 - x sin 35 = 125.33 - 91.08 = 34.25. The text therefore rises to
    // the right. The tolerance is 0.01 because these figures are rounded to two places.
    const auto [x, y] = pagePoint(Rotation{35, 0, 0}, 158.8, 153);
    QVERIFY2(std::abs(x - 217.84) < 0.01 && std::abs(y - 34.25) < 0.01,
             qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
}

void TestPdfWriter::unknownFontFails() {
    auto recording = std::make_shared<Recording>();
    HookedWriter writer(recording);
    // A family the writer doesn't know must throw at setFont, before any page exists, and not fall
    // back to another font.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             writer.setFont(QStringLiteral("Courier"), QString(), 10));
    // Times is known, but only upright and bold are among the five fonts, so family and style have
    // to match together.
    QVERIFY_THROWS_EXCEPTION(std::exception,
                             writer.setFont(QStringLiteral("Times"), QStringLiteral("I"), 10));
}

QTEST_GUILESS_MAIN(TestPdfWriter)
#include "tst_pdf_writer.moc"
