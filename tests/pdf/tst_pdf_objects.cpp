// The file structure refuses to end a PDF whose cross-reference table would point at nothing:
// an object numbered and never written stops the document before a byte reaches the target.
// Streams compressed on other threads land in the file in the order they were written.
#include "common/error.h"
#include "pdf/pdf_objects.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

class TestPdfObjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anUnwrittenObjectStopsTheFile_data();
    void anUnwrittenObjectStopsTheFile();
    void threadsKeepTheOrder();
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
    FlatePool flate(1);
    PdfObjects objects(output, 3, flate);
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

namespace {
// A file of streams of many sizes, compressed and not, between plain objects, written on
// `threads` threads.
QByteArray mixedFile(const QString &path, int threads) {
    PdfOutput output;
    FlatePool flate(threads);
    PdfObjects objects(output, 3, flate);
    objects.write(1, "<< /Type /Catalog >>");
    for (int i = 0; i < 300; ++i) {
        // Sizes from a few bytes to a few hundred KiB, so that workers finish out of order.
        std::string data(static_cast<std::size_t>(i * 7919 % 60000), ' ');
        for (std::size_t j = 0; j < data.size(); ++j)
            data[j] = static_cast<char>('0' + (j * j + static_cast<std::size_t>(i)) % 43);
        objects.writeDeflatedStream(objects.newObject(), "/Filter /FlateDecode", data);
        if (i % 10 == 0)
            objects.write(objects.newObject(), "<< /Kind /Plain >>");
        if (i % 50 == 0)
            objects.writeStream(objects.newObject(), "", data);
        if (i == 150) // larger than the queue copies: written after all before it
            objects.writeStream(objects.newObject(), "", std::string(3 << 20, 'x'));
    }
    objects.write(2, "<< /Producer (test) >>");
    objects.finish(1, 2);
    output.commit(path);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

void TestPdfObjects::threadsKeepTheOrder() {
    QTemporaryDir dir;
    const QByteArray one = mixedFile(dir.filePath(QStringLiteral("1.pdf")), 1);
    QVERIFY(one.endsWith("%%EOF\n"));
    for (const int threads : {2, 5, 16})
        QVERIFY2(mixedFile(dir.filePath(QStringLiteral("n.pdf")), threads) == one,
                 qPrintable(QString::number(threads)));
}

QTEST_GUILESS_MAIN(TestPdfObjects)
#include "tst_pdf_objects.moc"
