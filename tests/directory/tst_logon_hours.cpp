// The logon-hours conversion: bias rounding, the shift from UTC bits to local hour slots with
// wrap-around at both ends of the week, and the all-allowed and all-denied weeks.
#include "directory/logon_hours.h"

#include <QTest>

using namespace quorvel;

namespace {

// 21 bytes with only the bit of UTC hour `hour` of the week set.
QByteArray onlyHour(int hour) {
    QByteArray bytes(21, '\0');
    bytes[hour / 8] = static_cast<char>(1 << (hour % 8));
    return bytes;
}

// 21 bytes with the bits of UTC hours first..last set.
QByteArray hours(int first, int last) {
    QByteArray bytes(21, '\0');
    for (int hour = first; hour <= last; ++hour)
        bytes[hour / 8] =
            static_cast<char>(static_cast<unsigned char>(bytes[hour / 8]) | (1 << (hour % 8)));
    return bytes;
}

QString slots(std::initializer_list<int> set) {
    QString text(168, u'0');
    for (const int slot : set)
        text[slot] = u'1';
    return text;
}

} // namespace

class TestLogonHours : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundsBias_data();
    void roundsBias();
    void shiftsHours_data();
    void shiftsHours();
    void everySlotWritten();
    void hostBiasIsStandardTime();
};

void TestLogonHours::roundsBias_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("hours");
    QTest::newRow("New York") << 300 << 5;
    QTest::newRow("Central Europe") << -60 << -1;
    QTest::newRow("Newfoundland 3.5 away from zero") << 210 << 4;
    QTest::newRow("India -5.5 away from zero") << -330 << -6;
    QTest::newRow("UTC") << 0 << 0;
    QTest::newRow("Nepal -5.75") << -345 << -6;
}

void TestLogonHours::roundsBias() {
    QFETCH(int, minutes);
    QFETCH(int, hours);
    QCOMPARE(biasHours(minutes), hours);
}

void TestLogonHours::shiftsHours_data() {
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<int>("bias");
    QTest::addColumn<QString>("expected");

    // Bias 5: UTC Sunday 00:00-04:00 are Saturday 19:00-23:00, UTC 05:00 is slot 0.
    QTest::newRow("bias 5, Sunday night wraps to Saturday")
        << hours(0, 5) << 5 << slots({163, 164, 165, 166, 167, 0});
    // Bias -1: UTC Saturday 23:00 (bit 7 of byte 20) is local Sunday 00:00.
    QTest::newRow("bias -1, Saturday 23:00 wraps to slot 0") << onlyHour(167) << -1 << slots({0});
    QTest::newRow("bias -6 moves six later") << onlyHour(10) << -6 << slots({16});
    QTest::newRow("bias -6 wraps at the end") << onlyHour(165) << -6 << slots({3});
    QTest::newRow("bias 4 moves four earlier") << onlyHour(10) << 4 << slots({6});
    QTest::newRow("bias 4 wraps at the start") << onlyHour(2) << 4 << slots({166});
    QTest::newRow("bias 0 keeps UTC") << onlyHour(42) << 0 << slots({42});
    QTest::newRow("unset hours allow the whole week")
        << defaultLogonHours() << 5 << QString(168, u'1');
    QTest::newRow("all zero denies the whole week")
        << QByteArray(21, '\0') << 5 << QString(168, u'0');
    QTest::newRow("short value counts missing bytes as 0")
        << QByteArray(1, static_cast<char>(0x01)) << 0 << slots({0});
}

void TestLogonHours::shiftsHours() {
    QFETCH(QByteArray, octets);
    QFETCH(int, bias);
    QFETCH(QString, expected);
    const QString result = OctetToHours(octets, bias);
    QCOMPARE(result.size(), 168);
    QCOMPARE(result, expected);
}

// A conversion after one that set every hour must not keep any of them.
void TestLogonHours::everySlotWritten() {
    QCOMPARE(OctetToHours(defaultLogonHours(), -6), QString(168, u'1'));
    QCOMPARE(OctetToHours(onlyHour(100), -6), slots({106}));
}

// The tests run in America/New_York: its standard bias is 300 minutes in summer and winter.
void TestLogonHours::hostBiasIsStandardTime() {
    QCOMPARE(hostStandardBiasMinutes(), 300);
}

QTEST_GUILESS_MAIN(TestLogonHours)
#include "tst_logon_hours.moc"
