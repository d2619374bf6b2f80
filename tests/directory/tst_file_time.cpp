// File times as local timestamps: daylight saving time of the instant itself, and the origin
// (a missing stamp) in the zone's standard time, as the report expects "never" to read.
#include "directory/file_time.h"

#include <QTest>

using namespace quorvel;

class TestFileTime : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void localText_data();
    void localText();
};

// The tests run in America/New_York (UTC-5, UTC-4 in summer).
void TestFileTime::localText_data() {
    QTest::addColumn<qint64>("fileTime");
    QTest::addColumn<QString>("text");
    QTest::newRow("origin five hours behind UTC") << qint64(0) << u"1600-12-31 19:00:00"_qs;
    QTest::newRow("winter, standard time")
        << qint64(133500000000000000) << u"2024-01-17 16:20:00"_qs;
    QTest::newRow("summer, daylight saving time")
        << qint64(133650000000000000) << u"2024-07-09 08:00:00"_qs;
    QTest::newRow("Unix epoch") << qint64(116444736000000000) << u"1969-12-31 19:00:00"_qs;
    QTest::newRow("sub-second ticks are dropped")
        << qint64(133500000000000000 + 9999999) << u"2024-01-17 16:20:00"_qs;
}

void TestFileTime::localText() {
    QFETCH(qint64, fileTime);
    QFETCH(QString, text);
    QCOMPARE(fileTimeText(fileTime), text);
}

QTEST_GUILESS_MAIN(TestFileTime)
#include "tst_file_time.moc"
