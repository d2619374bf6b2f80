// Tables drawn in runs of pages on several threads: whatever the table does - pages that repeat,
// a shared drawing or an image first drawn deep in the table, rows that stop keeping to the
// pattern, a row that opens two pages, a row that fails - the file written on four threads is
// the file written on one, and a failing row fails the table as it does on one thread.
#include "common/error.h"
#include "mock/test_paths.h"
#include "pdf/pdf_file_backend.h"
#include "pdf/pdf_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// What a table does at one row; the row number comes last.
enum class Twist { None, LateSharedDrawing, LateImage, TallerRows, TwoPageRow, Failure };

// A page model with a header and a footer that holds the page count, as the report's has.
class TableWriter final : public PdfWriter {
public:
    explicit TableWriter(std::unique_ptr<PdfBackend> backend)
        : PdfWriter(std::move(backend)) {}

protected:
    void header() override {
        setFont(QStringLiteral("Arial"), QStringLiteral("B"), 12);
        text(12, 12, QStringLiteral("Table"));
        lineFeed(15);
    }
    void footer() override {
        setFont(QStringLiteral("Arial"), QStringLiteral("I"), 8);
        setY(-15);
        cell(0, 5, QStringLiteral("Page %1/{nb}").arg(pageNo()), Align::Center, After::Right);
    }
};

void drawRow(PdfWriter &writer, std::size_t row, Twist twist, std::size_t twistRow) {
    const bool twisted = row >= twistRow;
    if (twist == Twist::Failure && row == twistRow)
        throw Error(QStringLiteral("row %1 cannot be drawn").arg(row));
    if (twist == Twist::TwoPageRow && row == twistRow) {
        writer.addPage();
        writer.cell(40, 5, QStringLiteral("alone"), Align::Left, After::NextLine);
    }
    const double height = twist == Twist::TallerRows && twisted ? 7 : 5;
    writer.cell(60, height, QStringLiteral("Row %1").arg(row), Align::Left, After::Right);
    const double x = writer.x();
    const double y = writer.y();
    // Two shared drawings from the start; with the twist, a third from its row on.
    const int variants = twist == Twist::LateSharedDrawing && twisted ? 3 : 2;
    writer.drawShared(QStringLiteral("box:%1").arg(row % variants), x, y, [&] {
        writer.rect(x, y, 4, 4, RectPaint::Outline);
        writer.text(x + 5, y + 3, QString::number(row % variants));
    });
    if (twist == Twist::LateImage && row == twistRow)
        writer.image(fixturePath(QStringLiteral("images/logo.jpg")), x + 20, y, 8, 4);
    writer.cell(0, height, QString(), Align::Left, After::NextLine);
}

// The table of `rows` rows written on `threads` threads: the file's bytes, or the failure's
// message.
QByteArray writeTable(const QString &path, int threads, std::size_t rows, Twist twist,
                      std::size_t twistRow, QString &failure) {
    TableWriter writer(makePdfFileBackend(threads));
    writer.aliasNbPages();
    try {
        writer.addPage();
        writer.drawRows(
            rows,
            [](std::unique_ptr<PdfBackend> run) -> std::unique_ptr<PdfWriter> {
                return std::make_unique<TableWriter>(std::move(run));
            },
            [&](PdfWriter &page, std::size_t row) { drawRow(page, row, twist, twistRow); },
            [](std::size_t) {});
        writer.cell(0, 5, QStringLiteral("After the table"), Align::Left, After::NextLine);
        writer.write(path);
    } catch (const Error &error) {
        failure = error.message();
        return {};
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPdfRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fourThreadsWriteTheFileOfOne_data();
    void fourThreadsWriteTheFileOfOne();
    void rowsAreAnnouncedInOrder();
};

void TestPdfRows::fourThreadsWriteTheFileOfOne_data() {
    QTest::addColumn<int>("twist");
    QTest::addColumn<int>("twistRow");
    QTest::addColumn<int>("rows");
    // About 45 rows a page: the runs begin after the third page.
    QTest::newRow("pages that repeat") << int(Twist::None) << 0 << 2000;
    QTest::newRow("a table of two pages") << int(Twist::None) << 0 << 60;
    QTest::newRow("a shared drawing first drawn deep in the table")
        << int(Twist::LateSharedDrawing) << 1200 << 2000;
    QTest::newRow("an image first drawn deep in the table")
        << int(Twist::LateImage) << 1500 << 2000;
    QTest::newRow("rows that grow taller") << int(Twist::TallerRows) << 1000 << 2000;
    QTest::newRow("a row that opens two pages") << int(Twist::TwoPageRow) << 900 << 2000;
    QTest::newRow("a row that fails") << int(Twist::Failure) << 1700 << 2000;
}

void TestPdfRows::fourThreadsWriteTheFileOfOne() {
    QFETCH(int, twist);
    QFETCH(int, twistRow);
    QFETCH(int, rows);
    QTemporaryDir dir;
    QString oneFailure;
    QString fourFailure;
    const QByteArray one =
        writeTable(dir.filePath(QStringLiteral("one.pdf")), 1, static_cast<std::size_t>(rows),
                   Twist(twist), static_cast<std::size_t>(twistRow), oneFailure);
    const QByteArray four =
        writeTable(dir.filePath(QStringLiteral("four.pdf")), 4, static_cast<std::size_t>(rows),
                   Twist(twist), static_cast<std::size_t>(twistRow), fourFailure);
    QCOMPARE(fourFailure, oneFailure);
    if (Twist(twist) == Twist::Failure) {
        QCOMPARE(oneFailure, QStringLiteral("row %1 cannot be drawn").arg(twistRow));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("four.pdf"))));
        return;
    }
    QVERIFY(one.startsWith("%PDF-"));
    QVERIFY2(
        four == one,
        qPrintable(
            QStringLiteral("four threads: %1 bytes, one: %2").arg(four.size()).arg(one.size())));
}

// The rows a run draws elsewhere are announced here, each once and in order, before the next
// part of the table is taken.
void TestPdfRows::rowsAreAnnouncedInOrder() {
    TableWriter writer(makePdfFileBackend(4));
    writer.aliasNbPages();
    writer.addPage();
    std::vector<std::size_t> announced;
    writer.drawRows(
        3000,
        [](std::unique_ptr<PdfBackend> run) -> std::unique_ptr<PdfWriter> {
            return std::make_unique<TableWriter>(std::move(run));
        },
        [](PdfWriter &page, std::size_t row) { drawRow(page, row, Twist::None, 0); },
        [&](std::size_t row) { announced.push_back(row); });
    QCOMPARE(announced.size(), std::size_t(3000));
    for (std::size_t i = 0; i < announced.size(); ++i)
        QCOMPARE(announced[i], i);
    QVERIFY(writer.pageNo() > 60);
}

QTEST_GUILESS_MAIN(TestPdfRows)
#include "tst_pdf_rows.moc"
