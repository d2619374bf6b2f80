// The file structure refuses to end a PDF whose cross-reference table would point at nothing:
// an object numbered and never written stops the document before a byte reaches the target.
#include "common/error.h"
#include "pdf/pdf_objects.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

class TestPdfObjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anUnwrittenObjectStopsTheFile_data();
    void anUnwrittenObjectStopsTheFile();
};

void TestPdfObjects::anUnwrittenObjectStopsTheFile_data() {
    QTest::addColumn<bool>("fixedObjectLeftOut");
    QTest::newRow("a numbered object") << false;
    QTest::newRow("a fixed object") << true;
}

void TestPdfObjects::anUnwrittenObjectStopsTheFile() {
    QFETCH(bool, fixedObjectLeftOut);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    PdfOutput output;
    PdfObjects objects(output, 3);
    objects.write(1, "<< /Type /Catalog >>");
    if (!fixedObjectLeftOut)
        objects.write(2, "<< /Producer (test) >>");
    const int numbered = objects.newObject();
    if (fixedObjectLeftOut)
        objects.write(numbered, "null");
    QString message;
    try {
        objects.finish(1, 2);
        output.commit(path);
    } catch (const Error &error) {
        message = error.message();
    }
    QCOMPARE(message, QStringLiteral("The report's PDF is incomplete: its object %1 was never "
                                     "written.")
                          .arg(fixedObjectLeftOut ? 2 : numbered));
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_GUILESS_MAIN(TestPdfObjects)
#include "tst_pdf_objects.moc"
