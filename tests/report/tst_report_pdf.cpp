// The real PDF of the sample report, read back with poppler and qpdf, and how a failed report
// leaves the output folder.
#include "common/error.h"
#include "directory/sample_data_set.h"
#include "job/resource_folder.h"
#include "mock/test_paths.h"
#include "pdf/haru_backend.h"
#include "report/report_document.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {
// Reports built from the sample data are written to temporary folders, and outside programs say
// whether the PDF is sound and what it holds. run() starts such a program and returns its exit
// code with its output, and wordBox() uses it to find a word's place on a page.
// writeSampleReport() lets a test choose the logo and the PDF backend, while the failure test
// builds its own document because it also changes the users. A failed report is expected to throw
// Error. initTestCase() sets the current directory from which the default images are found.
struct Run {
    int exitCode = -1;
    QString out;
};

Run run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    // A crashed program may still report some exit code, so it is turned into -1, which no check
    // takes for success.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

// An empty logo path stands for the default logo. The backend is handed over to the document, and
// a null one selects its own writer.
void writeSampleReport(const QString &path, const QString &logo = QString(),
                       std::unique_ptr<PdfBackend> backend = nullptr) {
    ReportDocument document(resourceFolderResolver(), std::move(backend));
    document.CreateReport(logo.isEmpty() ? QDir::current().filePath("Images/logo.png") : logo,
                          QDir::current().filePath("Covers/Cover-01.png"), LoadData(), path,
                          LoadGroups(), LoadComputers());
}

// xMin and yMax (in points from the top) of the first word `word` on page `page`.
std::pair<double, double> wordBox(const QString &pdf, int page, const QString &word) {
    // The same number as first and last page limits the output to one page, so the word cannot be
    // found on another.
    const Run bbox = run(
        "pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    // Only xMin and yMax are captured, as groups 1 and 2. The word is escaped so that a bracket or
    // dot in it is taken literally.
    const QRegularExpression pattern(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" "
                                                    "xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">%1</word>")
                                         .arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch match = pattern.match(bbox.out);
    // Positions on a page are not negative, so -1 makes a missing word fail the caller's
    // comparison.
    if (!match.hasMatch())
        return {-1, -1};
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}
} // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sampleReportReadsBack();
    void gifAndJpegLogos_data();
    void gifAndJpegLogos();
    void failureLeavesExistingReportAlone_data();
    void failureLeavesExistingReportAlone();
    void unwritableFolderFails();

private:
    QTemporaryDir m_out;
};

void TestReportPdf::initTestCase() {
    QVERIFY(m_out.isValid());
    QVERIFY(QDir::setCurrent(resourcesDir()));
}

void TestReportPdf::sampleReportReadsBack() {
    const QString pdf = m_out.filePath("Quorvel.pdf");
    writeSampleReport(pdf);

    // qpdf exits with 0 only when it has neither errors nor warnings.
    QCOMPARE(run("qpdf", {"--check", pdf}).exitCode, 0);
    // With a page range pdfinfo prints a size for each page; without one it gives a single size.
    const Run info = run("pdfinfo", {"-f", "1", "-l", "9", pdf});
    QVERIFY(info.out.contains(QRegularExpression("Pages:\\s+9\\n")));
    // The cover is upright, 612 by 792 points, and the other eight pages lie on their side.
    QVERIFY(info.out.contains(QRegularExpression("Page +1 size: +612 x 792")));
    for (int n = 2; n <= 9; ++n)
        QVERIFY(info.out.contains(
            QRegularExpression(QStringLiteral("Page +%1 size: +792 x 612").arg(n))));

    const Run text = run("pdftotext", {"-layout", pdf, "-"});
    for (const char *expected :
         {"Enable Accounts ( 14 Accounts )", "Disable Accounts ( 8 Accounts )",
          "Domain Users ( 154 Accounts )", "Time Restrictions ( 22 Accounts )",
          "Computers List ( 15 Computers )", "Page 2/9", "Page 9/9", "None None (Administrator)",
          "Confidential, for internal use only."})
        QVERIFY2(text.out.contains(QString::fromUtf8(expected)), expected);
    // The marker must not reach the printed page: the footers show the real total, as in Page 2/9.
    QVERIFY(!text.out.contains("{nb}"));

    // "Enable" starts at x 11.000125 mm on page 2.
    const auto [x, bottom] = wordBox(pdf, 2, "Enable");
    // Points are 1/72 inch and an inch is 25.4 mm, so 11.000125 mm is about 31.18 points; half a
    // point is allowed.
    QVERIFY2(std::abs(x - 11.000125 * 72 / 25.4) < 0.5, qPrintable(QString::number(x)));

    // Six image files, each embedded once however often it is drawn.
    const Run images = run("pdfimages", {"-list", pdf});
    // pdfimages lists an image again for each page that draws it, under the same object number, so
    // a set counts the embedded ones.
    QSet<QString> objects;
    for (const QString &line : images.out.split(u'\n')) {
        const QStringList cells = line.simplified().split(u' ');
        // Column 2 is the type and column 10 the object number. The header, the ruled line and
        // soft masks fail this test and are left out.
        if (cells.size() > 11 && cells.at(2) == u"image")
            objects.insert(cells.at(10));
    }
    QCOMPARE(objects.size(), 6);
}

void TestReportPdf::gifAndJpegLogos_data() {
    QTest::addColumn<QString>("logo");
    QTest::addColumn<bool>("haru");
    // Three logos with two backends make six rows, so both ways of writing a PDF meet the same
    // image formats.
    for (const bool haru : {false, true}) {
        const char *backend = haru ? "libharu" : "own writer";
        QTest::addRow("gif with transparency, %s", backend) << "logo.gif" << haru;
        QTest::addRow("jpeg, %s", backend) << "logo.jpg" << haru;
        QTest::addRow("png without alpha, %s", backend) << "opaque.png" << haru;
    }
}

void TestReportPdf::gifAndJpegLogos() {
    QFETCH(QString, logo);
    QFETCH(bool, haru);
    // The row's tag is the file name, so each row leaves its own PDF.
    const QString pdf = m_out.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");
    writeSampleReport(pdf, fixturePath("images/" + logo), haru ? makeHaruBackend() : nullptr);
    QCOMPARE(run("qpdf", {"--check", pdf}).exitCode, 0);
    // These are the width and height columns: the logo keeps its 60 by 20 pixels.
    QVERIFY(run("pdfimages", {"-list", pdf}).out.contains(" 60    20 "));
}

// Each row breaks one input. An empty logo means the default one, and message is a part of the
// error text that tells the failures apart.
void TestReportPdf::failureLeavesExistingReportAlone_data() {
    QTest::addColumn<QString>("users");
    QTest::addColumn<QString>("logo");
    QTest::addColumn<QString>("message");
    QTest::newRow("users not JSON") << "oops" << QString() << "not valid JSON";
    QTest::newRow("logo unreadable")
        << LoadData() << fixturePath("images/broken.png") << "broken.png";
    QTest::newRow("logo missing") << LoadData() << "/nonexistent/logo.png"
                                  << "does not exist";
}

void TestReportPdf::failureLeavesExistingReportAlone() {
    QFETCH(QString, users);
    QFETCH(QString, logo);
    QFETCH(QString, message);
    // A fresh folder for each row makes the listing at the end exact.
    QTemporaryDir folder;
    const QString pdf = folder.filePath("Quorvel.pdf");
    {
        // The inner block closes the file, so its bytes are on disk before the report starts.
        QFile existing(pdf);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier report");
    }
    try {
        ReportDocument document(resourceFolderResolver());
        document.CreateReport(logo.isEmpty() ? QDir::current().filePath("Images/logo.png") : logo,
                              QDir::current().filePath("Covers/Cover-01.png"), users, pdf,
                              LoadGroups(), LoadComputers());
        // Reached only when CreateReport() returns, which would mean that the bad input was
        // accepted.
        QFAIL("the report did not fail");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    QFile existing(pdf);
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("earlier report"));
    // Hidden files are listed too, so a temporary file left behind by the failed report would
    // show.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Quorvel.pdf"});
}

void TestReportPdf::unwritableFolderFails() {
    QVERIFY_THROWS_EXCEPTION(Error, writeSampleReport("/nonexistent-folder/Quorvel.pdf"));
}

QTEST_GUILESS_MAIN(TestReportPdf)
#include "tst_report_pdf.moc"
