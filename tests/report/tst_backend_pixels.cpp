// Our streaming PDF writer draws the same pages as the libharu backend it replaced: a mid-size
// report rendered with both, pages rasterised by pdftoppm and compared pixel by pixel. And the
// logon-hours grids, drawn as one shared frame over each grid's own hours, look like the grids
// drawn cell by cell.
#include "mock/test_paths.h"
#include "pdf/haru_backend.h"
#include "pdf/image_file.h"
#include "pdf/pdf_file_backend.h"
#include "report_fixture.h"

#include <QDir>
#include <QPointF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A domain with every kind of row: varied names and flags, three hour patterns, groups that
// continue over pages, enabled and disabled computers, never-logged-on ones among them.
void writeReport(std::unique_ptr<PdfBackend> backend, const QString &path) {
    QJsonArray users;
    for (int i = 0; i < 60; ++i) {
        QString hours(168, i % 3 == 0 ? u'1' : u'0');
        for (int h = 24 + i % 20; h < 168; h += 7)
            hours[h] = u'1';
        users.append(
            userRecord(QStringLiteral("user%1").arg(i),
                       {{"Enabled", i % 4 != 0},
                        {"DomainAdmin", i % 5 == 0},
                        {"GivenName",
                         i % 7 == 0 ? QJsonValue() : QJsonValue(QStringLiteral("Anna-%1").arg(i))},
                        {"LastLogonDate", i % 2 ? "2024-08-01 10:11:12" : "1900-01-01 00:00:00"},
                        {"DaysAgo", i % 2 ? QJsonValue(8) : QJsonValue("-1")},
                        {"LogonHours", i % 4 == 0 ? QStringLiteral("N/A") : hours}}));
    }
    QJsonArray groups;
    for (const auto &[name, size] : {std::pair{"Domain Users", 150}, std::pair{"Domain Admins", 7},
                                     std::pair{"Administrators", 3}}) {
        for (int i = 0; i < size; ++i)
            groups.append(QJsonObject{{"Group", name},
                                      {"AccountName", QStringLiteral("Member%1").arg(i)},
                                      {"GivenName", "Given"},
                                      {"Surname", QStringLiteral("Name%1").arg(i)},
                                      {"Account", QJsonValue()}});
    }
    QJsonArray computers;
    for (int i = 0; i < 40; ++i)
        computers.append(computerRecord(
            QStringLiteral("WKS-%1").arg(i, 3, 10, QLatin1Char('0')),
            {{"CompEnabled", i % 6 != 0},
             {"Lastlogon", i % 9 == 0 ? "1600-12-31 19:00:00" : "2024-07-01 08:00:00"}}));

    FixedClock clock(QDateTime(QDate(2024, 8, 9), QTime(12, 0)));
    ReportDocument document(resourceFolderResolver(), std::move(backend), &clock);
    document.CreateReport(QDir::current().filePath("Images/logo.png"),
                          QDir::current().filePath("Covers/Cover-01.png"), jsonText(users), path,
                          jsonText(groups), jsonText(computers));
}

DecodedImage rasterise(const QString &pdf, int page, const QString &prefix, int dpi = 100) {
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile", "-f",
                                QString::number(page), "-l", QString::number(page), pdf, prefix});
    pdftoppm.waitForFinished(60000);
    return readImageFile(prefix + ".png").pixels;
}

int pageCount(const QString &pdf) {
    QProcess pdfinfo;
    pdfinfo.start("pdfinfo", {pdf});
    pdfinfo.waitForFinished(60000);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)"))
            .match(QString::fromUtf8(pdfinfo.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Pixels of the part [left, right) × [top, bottom) whose colour differs by more than an edge's
// shading (a quarter of the range in some component).
std::size_t differentPixels(const DecodedImage &before, const DecodedImage &after, int left,
                            int top, int right, int bottom) {
    std::size_t different = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, before.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, before.width); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * before.width + x) * 3;
            int largest = 0;
            for (std::size_t c = 0; c < 3; ++c)
                largest =
                    std::max(largest, std::abs(int(before.rgb[i + c]) - int(after.rgb[i + c])));
            if (largest > 64)
                ++different;
        }
    }
    return different;
}

// Nine weeks unlike each other, for the nine grids of a page.
QStringList distinctWeeks() {
    QStringList weeks;
    for (int g = 0; g < 9; ++g) {
        QString hours(168, u'0');
        for (int d = 0; d < 7; ++d) {
            const int from = (g * 5 + d * 3) % 20;
            for (int h = from; h < from + 2 + (g + d) % 5; ++h)
                hours[24 * d + h] = u'1';
            if (g % 3 == 0)
                hours[24 * d + 23 - g] = u'1'; // a lone hour besides the run
        }
        weeks << hours;
    }
    weeks[4] = QString(168, u'1');
    weeks[5] = QString(168, u'0');
    return weeks;
}

// The top-left corners of the nine grids, three columns of three.
QPointF gridCorner(int grid) {
    return {30.0 + 85 * (grid / 3), 43.0 + 53 * (grid % 3)};
}

// The grids of `weeks` as the report draws them.
void writeGrids(std::unique_ptr<PdfBackend> backend, const QStringList &weeks,
                const QString &path) {
    ReportDocument document(resourceFolderResolver(), std::move(backend));
    document.addPage(Orientation::Landscape); // the first page has no header
    document.setDrawColor(128, 128, 128);
    for (int g = 0; g < weeks.size(); ++g)
        document.PrintTimeRestriction(gridCorner(g).x(), gridCorner(g).y(), weeks.at(g));
    document.write(path);
}

// The same grids' cells one after the other, each filled and outlined: how they were drawn
// before the shared frame.
void writeGridsCellByCell(const QStringList &weeks, const QString &path) {
    PdfWriter writer(makeHaruBackend());
    writer.addPage(Orientation::Landscape);
    writer.setDrawColor(128, 128, 128);
    for (int g = 0; g < weeks.size(); ++g) {
        for (int d = 0; d < 7; ++d) {
            for (int h = 0; h < 24; ++h) {
                if (weeks.at(g).at(24 * d + h) == u'1')
                    writer.setFillColor(0, 0, 255);
                else
                    writer.setFillColor(255, 255, 255);
                writer.rect(gridCorner(g).x() + 2.5 * h, gridCorner(g).y() + 5 * d, 2.5, 5);
            }
        }
    }
    writer.write(path);
}

} // namespace

class TestBackendPixels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samePagesAsBefore_data();
    void samePagesAsBefore();
    void gridsLookDrawnCellByCell_data();
    void gridsLookDrawnCellByCell();

private:
    QTemporaryDir m_dir;
    QString m_before;
    QString m_after;
};

void TestBackendPixels::samePagesAsBefore_data() {
    QVERIFY(QDir::setCurrent(resourcesDir()));
    m_before = m_dir.filePath("libharu.pdf");
    m_after = m_dir.filePath("own.pdf");
    writeReport(makeHaruBackend(), m_before);
    writeReport(makePdfFileBackend(), m_after);

    QTest::addColumn<int>("page");
    QTest::newRow("cover") << 1;
    QTest::newRow("enabled accounts, rotated labels") << 2;
    QTest::newRow("disabled accounts") << 4;
    QTest::newRow("group block") << 5;
    QTest::newRow("group continued, smaller groups") << 6;
    QTest::newRow("logon hours") << 7;
    QTest::newRow("later logon-hours page") << 8;
    QTest::newRow("last logon-hours page") << 13;
    QTest::newRow("computers") << 14;
    QTest::newRow("last page, last footer") << 15;
    QCOMPARE(pageCount(m_after), 15);
}

void TestBackendPixels::samePagesAsBefore() {
    QFETCH(int, page);
    const DecodedImage before =
        rasterise(m_before, page, m_dir.filePath(QStringLiteral("b%1").arg(page)));
    const DecodedImage after =
        rasterise(m_after, page, m_dir.filePath(QStringLiteral("a%1").arg(page)));
    QCOMPARE(after.width, before.width);
    QCOMPARE(after.height, before.height);
    QVERIFY(!before.rgb.empty());

    // Edges may be shaded a little differently (anti-aliasing; a scaled image's edge may fall
    // into the next pixel row when its position differs in the third decimal of a point). A
    // missing, moved or recoloured text, cell or image changes far more than a thousandth.
    const std::size_t different = differentPixels(before, after, 0, 0, before.width, before.height);
    const std::size_t pixels = before.rgb.size() / 3;
    QVERIFY2(different * 1000 < pixels,
             qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(different).arg(pixels)));
}

void TestBackendPixels::gridsLookDrawnCellByCell_data() {
    QTest::addColumn<QString>("backend");
    QTest::newRow("our writer, one form for the frame") << "file";
    QTest::newRow("libharu, every frame drawn") << "haru";
}

void TestBackendPixels::gridsLookDrawnCellByCell() {
    QFETCH(QString, backend);
    QVERIFY(QDir::setCurrent(resourcesDir()));
    const QStringList weeks = distinctWeeks();
    const QString cellByCell = m_dir.filePath("cell-by-cell.pdf");
    const QString framed = m_dir.filePath(backend + "-framed.pdf");
    writeGridsCellByCell(weeks, cellByCell);
    writeGrids(backend == u"file" ? makePdfFileBackend() : makeHaruBackend(), weeks, framed);

    // Fine enough that an outline is two pixels wide and a cell 15 by 30.
    constexpr int kDpi = 150;
    const DecodedImage before = rasterise(cellByCell, 1, m_dir.filePath("grid-b"), kDpi);
    const DecodedImage after = rasterise(framed, 1, m_dir.filePath("grid-a-" + backend), kDpi);
    QCOMPARE(after.width, before.width);
    QCOMPARE(after.height, before.height);
    const auto pixel = [](double mm) { return static_cast<int>(std::lround(mm / 25.4 * kDpi)); };
    for (int g = 0; g < weeks.size(); ++g) {
        // The cells and their outlines: the frame's texts and icons lie outside.
        const QPointF corner = gridCorner(g);
        const std::size_t different =
            differentPixels(before, after, pixel(corner.x() - 0.5), pixel(corner.y() - 0.5),
                            pixel(corner.x() + 60.5), pixel(corner.y() + 35.5));
        QVERIFY2(different < 20,
                 qPrintable(QStringLiteral("grid %1: %2 pixels differ").arg(g + 1).arg(different)));
    }
}

QTEST_GUILESS_MAIN(TestBackendPixels)
#include "tst_backend_pixels.moc"
