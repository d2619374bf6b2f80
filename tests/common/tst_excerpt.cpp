// Outside values quoted in messages: short ones whole, long ones cut with "…", never in the
// middle of a character.
#include "common/excerpt.h"

#include <QTest>

using namespace quorvel;

class TestExcerpt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cuts_data();
    void cuts();
};

void TestExcerpt::cuts_data() {
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("at the limit") << QString(200, u'a') << QString(200, u'a');
    QTest::newRow("one beyond") << QString(201, u'a') << QString(200, u'a') + u'…';
    QTest::newRow("a megabyte") << QString(1 << 20, u'a') << QString(200, u'a') + u'…';
    QTest::newRow("pair across the limit")
        << QString(199, u'a') + emoji + u'b' << QString(199, u'a') + u'…';
    QTest::newRow("pair before the limit")
        << QString(198, u'a') + emoji + u'b' << QString(198, u'a') + emoji + u'…';
}

void TestExcerpt::cuts() {
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(excerpt(value), expected);
}

QTEST_GUILESS_MAIN(TestExcerpt)
#include "tst_excerpt.moc"
