// The places kept for late texts in our PDF writer: each is filled once, as soon as its text is
// known, and a place never filled still leaves a complete file.
#include "common/error.h"
#include "pdf/pdf_file_backend.h"
#include "pdf/pdf_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {
DrawOp lateText(const char *text) {
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.x = 20;
    op.y = 20;
    op.fontSizePt = 10;
    op.text = text;
    return op;
}
} // namespace

class TestPdfForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aPlaceFilledTwiceIsRefused();
    void aPlaceNeverFilledStaysEmpty();
};

void TestPdfForms::aPlaceFilledTwiceIsRefused() {
    const std::unique_ptr<PdfBackend> backend = makePdfFileBackend();
    backend->addPage(PdfWriter::kLetterShort, PdfWriter::kLetterLong);
    const int first = backend->reserveLater();
    const int second = backend->reserveLater();
    backend->drawLater(second, lateText("2"));
    backend->drawLater(first, lateText("1"));
    QString message;
    try {
        backend->drawLater(first, lateText("again"));
    } catch (const Error &error) {
        message = error.message();
    }
    QCOMPARE(message, QStringLiteral("A text of the report was placed twice."));
}

void TestPdfForms::aPlaceNeverFilledStaysEmpty() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    const std::unique_ptr<PdfBackend> backend = makePdfFileBackend();
    backend->addPage(PdfWriter::kLetterShort, PdfWriter::kLetterLong);
    const int filled = backend->reserveLater();
    (void)backend->reserveLater();
    backend->drawLater(filled, lateText("Page 1/1"));
    backend->save(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Both places' forms are written (the file's structure refuses an object never written),
    // the empty one with no content at all.
    QVERIFY(bytes.contains("(Page 1/1) Tj"));
    QVERIFY(bytes.contains("/Length 0 >>\nstream\n\nendstream"));
}

QTEST_GUILESS_MAIN(TestPdfForms)
#include "tst_pdf_forms.moc"
