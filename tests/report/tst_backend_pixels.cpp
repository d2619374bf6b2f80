// Our streaming PDF writer draws the same pages as the libharu backend it replaced: a mid-size
// report rendered with both, pages rasterised by pdftoppm and compared pixel by pixel.
#include "mock/test_paths.h"
#include "pdf/haru_backend.h"
#include "pdf/image_file.h"
#include "pdf/pdf_file_backend.h"
#include "report_fixture.h"

#include <QDir>
#include <QProcess>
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

DecodedImage rasterise(const QString &pdf, int page, const QString &prefix) {
    QProcess pdftoppm;
    pdftoppm.start("pdftoppm", {"-r", "100", "-png", "-singlefile", "-f", QString::number(page),
                                "-l", QString::number(page), pdf, prefix});
    pdftoppm.waitForFinished(60000);
    return readImageFile(prefix + ".png").pixels;
}

} // namespace

class TestBackendPixels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void samePagesAsBefore_data();
    void samePagesAsBefore();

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
    QTest::newRow("group blocks") << 4;
    QTest::newRow("group continuation") << 5;
    QTest::newRow("logon hours") << 6;
    QTest::newRow("later logon-hours page") << 7;
    QTest::newRow("computers") << 13;
    QTest::newRow("computers continued, last footer") << 14;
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
    std::size_t different = 0;
    for (std::size_t i = 0; i < before.rgb.size(); i += 3) {
        int largest = 0;
        for (std::size_t c = 0; c < 3; ++c)
            largest = std::max(largest, std::abs(int(before.rgb[i + c]) - int(after.rgb[i + c])));
        if (largest > 64)
            ++different;
    }
    const std::size_t pixels = before.rgb.size() / 3;
    QVERIFY2(different * 1000 < pixels,
             qPrintable(QStringLiteral("%1 of %2 pixels differ").arg(different).arg(pixels)));
}

QTEST_GUILESS_MAIN(TestBackendPixels)
#include "tst_backend_pixels.moc"
