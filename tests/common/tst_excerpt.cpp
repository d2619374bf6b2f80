// Outside values quoted in messages: short ones whole, long ones cut with "…", never in the
// middle of a character.
#include "common/excerpt.h"

#include <QTest>

using namespace quorvel;

// Runs excerpt() on texts just below, at and beyond a limit counted in UTF-16 units, with the
// ellipsis added on top of it.
class TestExcerpt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cuts_data();
    void cuts();
};

void TestExcerpt::cuts_data() {
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QTest::addColumn<QString>("value");
    QTest::addColumn<qsizetype>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << kExcerptLength << QString();
    QTest::newRow("at the limit") << QString(200, u'a') << kExcerptLength << QString(200, u'a');
    // 201 units become 200 plus the ellipsis, so the result is again 201 long.
    QTest::newRow("one beyond") << QString(201, u'a') << kExcerptLength
                                << QString(200, u'a') + u'…';
    QTest::newRow("a megabyte") << QString(1 << 20, u'a') << kExcerptLength
                                << QString(200, u'a') + u'…';
    // The emoji takes units 200 and 201; a cut at 200 would split it, so it goes entirely.
    QTest::newRow("pair across the limit")
        << QString(199, u'a') + emoji + u'b' << kExcerptLength << QString(199, u'a') + u'…';
    // 198 + 2 is exactly 200, so the emoji stays and only the "b" is cut.
    QTest::newRow("pair before the limit")
        << QString(198, u'a') + emoji + u'b' << kExcerptLength << QString(198, u'a') + emoji + u'…';
    QTest::newRow("a shorter limit")
        << QString(39, u'a') + emoji + u'b' << qsizetype(40) << QString(39, u'a') + u'…';
}

void TestExcerpt::cuts() {
    QFETCH(QString, value);
    QFETCH(qsizetype, length);
    QFETCH(QString, expected);
    QCOMPARE(excerpt(value, length), expected);
}

QTEST_GUILESS_MAIN(TestExcerpt)
#include "tst_excerpt.moc"
