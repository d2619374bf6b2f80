// Counting the records of a set from its JSON text: strings that hold brackets, commas or
// escaped quotes do not count, and anything that is not one array has no count.
#include "directory/record_count.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestRecordCount : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void counts_data();
    void counts();
};

void TestRecordCount::counts_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<qsizetype>("count");
    QTest::newRow("empty array") << u" [ ]\r\n"_s << qsizetype(0);
    QTest::newRow("compact records") << u"[{\"a\":1},{\"a\":2},{\"a\":3}]"_s << qsizetype(3);
    QTest::newRow("nested values") << u"[{\"m\":[1,2,{\"x\":[3]}]},[4,5]]"_s << qsizetype(2);
    QTest::newRow("brackets and commas in strings")
        << u"[{\"n\":\"a,b]}\"},{\"n\":\"[{,\"}]"_s << qsizetype(2);
    QTest::newRow("escaped quote and backslash")
        << u"[\"say \\\"hi\\\", then\",\"c:\\\\\",\"x\"]"_s << qsizetype(3);
    QTest::newRow("plain values") << u"[1, true, null, \"x\"]"_s << qsizetype(4);
    QTest::newRow("byte-order mark and a printed line end")
        << u"\uFEFF[{\"a\":1}]\r\n"_s << qsizetype(1);
    // What a collection script prints for a single record, and what a failed one prints.
    QTest::newRow("one object") << u"{\"a\":1}"_s << qsizetype(-1);
    QTest::newRow("nothing") << QString() << qsizetype(-1);
    QTest::newRow("never ends") << u"[{\"a\":1},{\"a\":"_s << qsizetype(-1);
    QTest::newRow("string never ends") << u"[\"abc]"_s << qsizetype(-1);
    QTest::newRow("text after the array") << u"[1] [2]"_s << qsizetype(-1);
    QTest::newRow("closed by a brace") << u"[1}"_s << qsizetype(-1);
    QTest::newRow("missing element") << u"[1,,2]"_s << qsizetype(-1);
}

void TestRecordCount::counts() {
    QFETCH(QString, json);
    QFETCH(qsizetype, count);
    QCOMPARE(quorvel::countJsonRecords(json), count);
}

QTEST_GUILESS_MAIN(TestRecordCount)
#include "tst_record_count.moc"
