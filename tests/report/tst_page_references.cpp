// The page numbers of later sections: drawn late, right-aligned, in the stand-in's font and
// colour, and a reference to a section that never began fails the report instead of printing a
// wrong number.
#include "common/error.h"
#include "mock/recording_backend.h"
#include "pdf/pdf_writer.h"
#include "report/page_reference_backend.h"

#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

class TestPageReferences : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbersEndAtTheirEdge();
    void unknownSectionFails();
};

namespace {
DrawOp standIn(double baseline) {
    DrawOp op;
    op.font = CoreFont::TimesRoman;
    op.fontSizePt = 9;
    op.textColor = {10, 20, 30};
    op.x = 1;
    op.y = baseline;
    // Built whole: MinGW's GCC 12 at -O3 misreads assigning the literal as an overlapping copy
    // (its -Wrestrict false positive, GCC bug 105329).
    op.text = std::string(1, '0');
    return op;
}
} // namespace

void TestPageReferences::numbersEndAtTheirEdge() {
    auto recording = std::make_shared<Recording>();
    PageReferenceBackend references(std::make_unique<RecordingBackend>(recording));
    references.addPage(215.9, 279.4);
    references.referNext(QStringLiteral("Computers"), 200);
    references.draw(standIn(40));
    references.referNext(QStringLiteral("Changes"), 200);
    references.draw(standIn(45));
    // Only the next text is a stand-in; what follows is drawn as it comes.
    references.draw(standIn(50));
    references.addPage(279.4, 215.9);
    references.setSectionPages(
        {{QStringLiteral("Computers"), 7}, {QStringLiteral("Changes"), 123}});
    references.save(QStringLiteral("out.pdf"));

    QCOMPARE(recording->pages.size(), std::size_t(2));
    const RecordedPage &page = recording->pages.front();
    QCOMPARE(page.texts(), (QStringList{"0", "7", "123"}));
    for (const DrawOp &op : page.ops) {
        if (op.y == 50)
            continue;
        const double width =
            advanceWidth(op.font, op.text) * op.fontSizePt / PdfWriter::kPointsPerMm;
        QVERIFY(std::abs(op.x + width - 200) < 1e-9);
        QCOMPARE(op.textColor, (Rgb{10, 20, 30}));
        QCOMPARE(op.font, CoreFont::TimesRoman);
    }
    QVERIFY(page.findText("7")->y == 40 && page.findText("123")->y == 45);
    QCOMPARE(recording->savedPaths, QStringList{"out.pdf"});
}

void TestPageReferences::unknownSectionFails() {
    auto recording = std::make_shared<Recording>();
    PageReferenceBackend references(std::make_unique<RecordingBackend>(recording));
    references.addPage(215.9, 279.4);
    references.referNext(QStringLiteral("Group: Schema Admins"), 200);
    references.draw(standIn(40));
    references.setSectionPages({{QStringLiteral("Computers"), 7}});
    QVERIFY_THROWS_EXCEPTION(Error, references.save(QStringLiteral("out.pdf")));
    QVERIFY(recording->savedPaths.isEmpty());
}

QTEST_GUILESS_MAIN(TestPageReferences)
#include "tst_page_references.moc"
