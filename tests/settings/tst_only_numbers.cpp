// The port field's check: Unicode decimal and digit numerals only, never an empty change.
#include "settings/only_numbers.h"

#include <QTest>

using namespace quorvel;

// Runs only_numbers over a table of changes and compares its verdict. The accepted rows use
// characters that Unicode gives a digit value, in several scripts and styles.
class TestOnlyNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
};

void TestOnlyNumbers::check_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("one digit") << QStringLiteral("5") << true;
    QTest::newRow("port") << QStringLiteral("587") << true;
    // A verdict on the characters, not on the number: length and leading zeros do not matter.
    QTest::newRow("leading zeros, long") << QStringLiteral("0000000000000000000025") << true;
    QTest::newRow("superscript two") << QStringLiteral("\u00b2") << true;
    QTest::newRow("arabic-indic") << QStringLiteral("\u0665\u0668\u0667") << true;
    QTest::newRow("devanagari") << QStringLiteral("\u0968\u096a") << true;
    QTest::newRow("fullwidth") << QStringLiteral("\uff15\uff18\uff17") << true;
    QTest::newRow("circled digit one") << QStringLiteral("\u2460") << true;
    // Each of these two digits takes two UTF-16 units, so a check that looks at single QChars
    // would refuse them.
    QTest::newRow("mathematical bold digit (outside the BMP)")
        << QString::fromUcs4(U"\U0001D7CE\U0001D7CF") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("letter") << QStringLiteral("a") << false;
    QTest::newRow("digits then letter") << QStringLiteral("58a") << false;
    QTest::newRow("blank") << QStringLiteral(" ") << false;
    QTest::newRow("digits with blank") << QStringLiteral("5 87") << false;
    QTest::newRow("minus") << QStringLiteral("-1") << false;
    QTest::newRow("plus") << QStringLiteral("+1") << false;
    QTest::newRow("decimal point") << QStringLiteral("5.8") << false;
    // This row and the next two hold characters with a numeric value (one half, four and five)
    // that Unicode does not class as digits.
    QTest::newRow("vulgar fraction one half") << QStringLiteral("\u00bd") << false;
    QTest::newRow("roman numeral") << QStringLiteral("\u2163") << false;
    QTest::newRow("han numeral") << QStringLiteral("\u4e94") << false;
    // The first half of the pair that encodes the bold digits above; alone it is no character.
    QTest::newRow("lone surrogate") << QString(QChar(0xd835)) << false;
}

void TestOnlyNumbers::check() {
    QFETCH(QString, change);
    QFETCH(bool, accepted);
    QCOMPARE(only_numbers(change), accepted);
}

QTEST_GUILESS_MAIN(TestOnlyNumbers)
#include "tst_only_numbers.moc"
