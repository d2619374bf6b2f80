// Directory entries as records: every field of the user, group member and computer records
// with its JSON type, sentinels and key order, built from LDAP attribute values.
#include "directory/ldap/ldap_records.h"
#include "directory/record_forms.h"
#include "directory/sample_data_set.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using namespace quorvel;

namespace {

// The domain admins group under a localized name, so a check for the English name would not pass
// these tests.
const QString kAdminsDn = u"CN=Admins du domaine,CN=Users,DC=quorvel,DC=test"_qs;

// Fixed surroundings for each user record: the text expected in TimeCreated, the day from which
// DaysAgo counts, the bias in hours that shifts the logon hours, and the DN that decides
// DomainAdmin.
UserRecordContext context() {
    return {u"2024-08-09 05:24:36"_qs, QDate(2024, 8, 9), 5, kAdminsDn};
}

// Ends the whole test run on text that is not a JSON object, so callers can use the result
// unchecked. The returned object sorts its keys, so tests of the key order must use the raw text
// instead.
QJsonObject parse(const QString &record) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(record.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("record is not a JSON object: %s", qPrintable(record));
    return document.object();
}

QStringList keysInOrder(const QString &object) {
    QStringList keys;
    // A key must directly follow "{" or "," and be directly followed by a colon, so the text has
    // to be compact JSON. Quotes inside string values are escaped and therefore do not match as
    // keys.
    static const QRegularExpression key(u"[{,]\"([A-Za-z0-9]+)\":"_qs);
    for (const QRegularExpressionMatch &match : key.globalMatch(object))
        keys << match.captured(1);
    return keys;
}

// A file time whose New York local time is `local`.
qint64 fileTime(const QDateTime &local) {
    // Seconds from 1601-01-01, where file times start, to 1970-01-01, both in UTC. A file time
    // counts units of 100 nanoseconds, hence the factor of ten million. A QDateTime made without a
    // zone is read in the local zone of the process, so the result fits New York only when the
    // process runs in that zone.
    constexpr qint64 originToEpochSeconds = 11644473600;
    return (local.toSecsSinceEpoch() + originToEpochSeconds) * 10'000'000;
}

// The smallest user the tests share: a name, the given control flags and computed flags of 0, so
// the password is not expired. Tests add further attributes to it, and adding the same name again
// gives that attribute one more value.
LdapEntry user(qint64 control) {
    LdapEntry entry;
    entry.dn = u"CN=Jo Smith,CN=Users,DC=quorvel,DC=test"_qs;
    entry.add(u"sAMAccountName"_qs, "jo.smith");
    entry.add(u"userAccountControl"_qs, QByteArray::number(control));
    entry.add(u"msDS-User-Account-Control-Computed"_qs, "0");
    return entry;
}

} // namespace

// Qt Test runs the function ending in _data first and then calls the slot of the same name once
// per row. The two are tied by name alone, and QFETCH must use the column names and types declared
// there.
class TestLdapRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void userFlags_data();
    void userFlags();
    void userTextsAndNulls();
    void userKeyOrderMatchesTheSample();
    void domainAdminByDirectMembership_data();
    void domainAdminByDirectMembership();
    void lastLogon_data();
    void lastLogon();
    void logonHours_data();
    void logonHours();
    void memberAndErrorRows();
    void computers_data();
    void computers();
    void arraysAndSids();
};

void TestLdapRecords::userFlags_data() {
    QTest::addColumn<qint64>("control");
    QTest::addColumn<qint64>("computed");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("value");
    QTest::newRow("normal account enabled") << qint64(0x200) << qint64(0) << u"Enabled"_qs << true;
    QTest::newRow("disabled") << qint64(0x202) << qint64(0) << u"Enabled"_qs << false;
    // PwdRequired follows the 0x20 bit directly: 0x220 has it set and gives true, 0x200 does not
    // and gives false.
    QTest::newRow("password not required")
        << qint64(0x220) << qint64(0) << u"PwdRequired"_qs << true;
    QTest::newRow("password required") << qint64(0x200) << qint64(0) << u"PwdRequired"_qs << false;
    // 0x10200 is the 0x10000 bit on top of the normal account bit 0x200; the smart card row does
    // the same with 0x40000.
    QTest::newRow("never expires")
        << qint64(0x10200) << qint64(0) << QString(RecordKey::PasswordNeverExpires) << true;
    QTest::newRow("smart card") << qint64(0x40200) << qint64(0) << u"Smartcard"_qs << true;
    QTest::newRow("expired from the computed flags")
        << qint64(0x200) << qint64(0x800000) << u"PasswordExpired"_qs << true;
    // The stored flag is never kept up to date by the directory; only the computed one counts.
    QTest::newRow("stored expired bit ignored")
        << qint64(0x800200) << qint64(0) << u"PasswordExpired"_qs << false;
}

void TestLdapRecords::userFlags() {
    QFETCH(qint64, control);
    QFETCH(qint64, computed);
    QFETCH(QString, field);
    QFETCH(bool, value);
    LdapEntry entry;
    entry.add(u"sAMAccountName"_qs, "a");
    entry.add(u"userAccountControl"_qs, QByteArray::number(control));
    entry.add(u"msDS-User-Account-Control-Computed"_qs, QByteArray::number(computed));
    const QJsonValue result = parse(userRecord(entry, context())).value(field);
    // A missing key would turn into false in toBool() and let the rows that expect false pass, so
    // the type is checked first.
    QVERIFY(result.isBool());
    QCOMPARE(result.toBool(), value);
}

void TestLdapRecords::userTextsAndNulls() {
    LdapEntry entry = user(0x200);
    entry.add(u"givenName"_qs, u"Zoë"_qs.toUtf8());
    entry.add(u"sn"_qs, u"Ødegård-Müller"_qs.toUtf8());
    entry.add(u"displayName"_qs, u"Zoë Ødegård-Müller"_qs.toUtf8());
    entry.add(u"mail"_qs, "zoe@quorvel.test");
    const QJsonObject full = parse(userRecord(entry, context()));
    // The count stays at 17 with or without the optional attributes: an absent one is written as
    // null, and its key is not left out.
    QCOMPARE(full.size(), 17);
    QCOMPARE(full.value(u"Account"_qs).toString(), u"jo.smith"_qs);
    QCOMPARE(full.value(u"GivenName"_qs).toString(), u"Zoë"_qs);
    QCOMPARE(full.value(u"Surname"_qs).toString(), u"Ødegård-Müller"_qs);
    QCOMPARE(full.value(u"DisplayName"_qs).toString(), u"Zoë Ødegård-Müller"_qs);
    QCOMPARE(full.value(u"EmailAddress"_qs).toString(), u"zoe@quorvel.test"_qs);
    // Comparing QJsonValue also checks the type: the number 1 passes, the text "1" would not.
    QCOMPARE(full.value(u"ClientID"_qs), QJsonValue(1));
    QCOMPARE(full.value(u"TimeCreated"_qs).toString(), u"2024-08-09 05:24:36"_qs);

    const QJsonObject bare = parse(userRecord(user(0x200), context()));
    QCOMPARE(bare.size(), 17);
    for (const QString &field :
         {u"GivenName"_qs, u"Surname"_qs, u"DisplayName"_qs, u"EmailAddress"_qs})
        QVERIFY2(bare.value(field).isNull(), qPrintable(field));
}

void TestLdapRecords::userKeyOrderMatchesTheSample() {
    const QString sample = LoadData();
    // Cuts the first record out of the array. The length equals the index of "}", which makes up
    // for starting at 1 and keeps the brace: in [{"a":1}] it is at 7, and mid(1, 7) gives {"a":1}.
    const QString firstSample = sample.mid(1, sample.indexOf(u'}'));
    QCOMPARE(keysInOrder(userRecord(user(0x200), context())), keysInOrder(firstSample));
}

void TestLdapRecords::domainAdminByDirectMembership_data() {
    QTest::addColumn<QStringList>("memberOf");
    QTest::addColumn<bool>("domainAdmin");
    QTest::newRow("no memberships") << QStringList() << false;
    QTest::newRow("the renamed group") << QStringList{kAdminsDn} << true;
    QTest::newRow("letter case of the DN ignored") << QStringList{kAdminsDn.toUpper()} << true;
    QTest::newRow("among others") << QStringList{u"CN=Ops,DC=quorvel,DC=test"_qs, kAdminsDn}
                                  << true;
    // Only the group's SID decides, not a name that looks like it.
    QTest::newRow("a group merely named like it")
        << QStringList{u"CN=Domain Admins Backup,CN=Users,DC=quorvel,DC=test"_qs} << false;
}

void TestLdapRecords::domainAdminByDirectMembership() {
    QFETCH(QStringList, memberOf);
    QFETCH(bool, domainAdmin);
    LdapEntry entry = user(0x200);
    for (const QString &group : memberOf)
        entry.add(u"memberOf"_qs, group.toUtf8());
    QCOMPARE(parse(userRecord(entry, context())).value(u"DomainAdmin"_qs).toBool(), domainAdmin);
}

void TestLdapRecords::lastLogon_data() {
    QTest::addColumn<QByteArray>("stamp"); // lastLogonTimestamp; empty: attribute absent
    // lastLogon of the DC read and of other DCs, as the collector adds them
    QTest::addColumn<QByteArrayList>("perDc");
    QTest::addColumn<QJsonValue>("lastLogon");
    QTest::addColumn<QJsonValue>("daysAgo");
    QTest::addColumn<bool>("never");
    const QDateTime today(QDate(2024, 8, 9), QTime(4, 59, 57));
    // Less than six hours before the other logon but on the previous date, so DaysAgo must be 1
    // and not 0.
    const QDateTime lateYesterday(QDate(2024, 8, 8), QTime(23, 59, 0));
    const QByteArray twoWeeksAgo = QByteArray::number(fileTime(today.addDays(-14)));
    QTest::newRow("today") << QByteArray::number(fileTime(today)) << QByteArrayList()
                           << QJsonValue(u"2024-08-09 04:59:57"_qs) << QJsonValue(0) << false;
    QTest::newRow("calendar day, not 24 hours")
        << QByteArray::number(fileTime(lateYesterday)) << QByteArrayList()
        << QJsonValue(u"2024-08-08 23:59:00"_qs) << QJsonValue(1) << false;
    // Noon in January is five hours behind UTC, in August it would be four. Using the summer
    // offset for this stamp would print 13:00. From 9 January to 9 August 2024 are 213 days, leap
    // day included.
    QTest::newRow("a winter logon across daylight saving time")
        << QByteArray::number(fileTime(QDateTime(QDate(2024, 1, 9), QTime(12, 0))))
        << QByteArrayList() << QJsonValue(u"2024-01-09 12:00:00"_qs) << QJsonValue(213) << false;
    // The sentinels of a user without a logon: a date in 1900 and DaysAgo as the text "-1", while
    // real day counts are numbers.
    QTest::newRow("never logged on")
        << QByteArray() << QByteArrayList() << QJsonValue(u"1900-01-01 00:00:00"_qs)
        << QJsonValue(u"-1"_qs) << true;
    // A 0 counts as no logon wherever it stands, so it must not appear as a date in 1601.
    QTest::newRow("stamp 0 is never")
        << QByteArray("0") << QByteArrayList{"0", "0"} << QJsonValue(u"1900-01-01 00:00:00"_qs)
        << QJsonValue(u"-1"_qs) << true;
    QTest::newRow("a DC's logon newer than the replicated stamp")
        << twoWeeksAgo << QByteArrayList{"0", QByteArray::number(fileTime(lateYesterday))}
        << QJsonValue(u"2024-08-08 23:59:00"_qs) << QJsonValue(1) << false;
    QTest::newRow("the replicated stamp newer than every DC's")
        << QByteArray::number(fileTime(today)) << QByteArrayList{twoWeeksAgo}
        << QJsonValue(u"2024-08-09 04:59:57"_qs) << QJsonValue(0) << false;
    // The newest value is neither first nor last here, and the unreadable one after it must be
    // skipped without resetting the result.
    QTest::newRow("only a DC's logon, newest of several")
        << QByteArray()
        << QByteArrayList{twoWeeksAgo, QByteArray::number(fileTime(today)), "not a number"}
        << QJsonValue(u"2024-08-09 04:59:57"_qs) << QJsonValue(0) << false;
}

void TestLdapRecords::lastLogon() {
    QFETCH(QByteArray, stamp);
    QFETCH(QByteArrayList, perDc);
    QFETCH(QJsonValue, lastLogon);
    QFETCH(QJsonValue, daysAgo);
    QFETCH(bool, never);
    LdapEntry entry = user(0x200);
    // An empty column means that the attribute is not added, which differs from the row whose
    // stamp is "0".
    if (!stamp.isEmpty())
        entry.add(u"lastLogonTimestamp"_qs, stamp);
    for (const QByteArray &value : perDc)
        entry.add(u"lastLogon"_qs, value);
    const QJsonObject record = parse(userRecord(entry, context()));
    QCOMPARE(record.value(u"LastLogonDate"_qs), lastLogon);
    QCOMPARE(record.value(u"DaysAgo"_qs), daysAgo);
    QCOMPARE(record.value(u"NeverLoggedIn"_qs).toBool(), never);

    // Computers take their last logon the same way.
    LdapEntry computer;
    computer.add(u"cn"_qs, "WS1");
    if (!stamp.isEmpty())
        computer.add(u"lastLogonTimestamp"_qs, stamp);
    for (const QByteArray &value : perDc)
        computer.add(u"lastLogon"_qs, value);
    const QString computerLogon =
        parse(computerRecord(computer, u"2024-08-09 05:24:36"_qs, std::nullopt))
            .value(u"Lastlogon"_qs)
            .toString();
    // Only the sentinel differs between the two kinds of record: a computer without a logon shows
    // file time 0 in New York time, a user the date in 1900.
    QCOMPARE(computerLogon, never ? u"1600-12-31 19:00:00"_qs : lastLogon.toString());
}

void TestLdapRecords::logonHours_data() {
    QTest::addColumn<qint64>("control");
    QTest::addColumn<QByteArray>("octets"); // null: attribute absent
    QTest::addColumn<QString>("expected");
    // 21 octets hold 168 bits, one per hour of a week that starts on Sunday 00:00 UTC, lowest bit
    // of each octet first.
    QByteArray sundayUtc(21, '\0');
    sundayUtc[0] = 0x01; // UTC Sunday 00:00, Saturday 19:00 at bias 5
    QString saturdayEvening(168, u'0');
    // The text also starts on Sunday at midnight, but in local time. Hour 0 less the bias of 5
    // wraps round to 163, which is 6 * 24 + 19, Saturday 19:00.
    saturdayEvening[163] = u'1';
    QTest::newRow("unset allows every hour") << qint64(0x200) << QByteArray() << QString(168, u'1');
    // Present but all zero is the opposite of absent: no hour is allowed, whereas a missing
    // attribute allows all of them.
    QTest::newRow("all zero denies every hour")
        << qint64(0x200) << QByteArray(21, '\0') << QString(168, u'0');
    QTest::newRow("shifted by the bias") << qint64(0x200) << sundayUtc << saturdayEvening;
    QTest::newRow("disabled is N/A whatever its hours")
        << qint64(0x202) << QByteArray(21, '\0') << u"N/A"_qs;
}

void TestLdapRecords::logonHours() {
    QFETCH(qint64, control);
    QFETCH(QByteArray, octets);
    QFETCH(QString, expected);
    LdapEntry entry = user(control);
    // Tests for null and not for empty, since a null array is how a row asks for no attribute.
    if (!octets.isNull())
        entry.add(u"logonHours"_qs, octets);
    QCOMPARE(parse(userRecord(entry, context())).value(u"LogonHours"_qs).toString(), expected);
}

void TestLdapRecords::memberAndErrorRows() {
    LdapEntry member;
    member.dn = u"CN=Zoë Ødegård,CN=Users,DC=quorvel,DC=test"_qs;
    member.add(u"cn"_qs, u"Zoë Ødegård"_qs.toUtf8());
    member.add(u"givenName"_qs, u"Zoë"_qs.toUtf8());
    const QString row = groupMemberRecord(member, u"Domain Admins"_qs);
    // The order is checked on the raw text, because parsing would sort the keys.
    QCOMPARE(keysInOrder(row), (QStringList{u"Account"_qs, u"Group"_qs, u"GivenName"_qs,
                                            u"AccountName"_qs, u"Surname"_qs}));
    const QJsonObject record = parse(row);
    // The entry has no account name and no surname, and both keys must still be present with null.
    // AccountName is filled from cn.
    QVERIFY(record.value(u"Account"_qs).isNull());
    QVERIFY(record.value(u"Surname"_qs).isNull());
    QCOMPARE(record.value(u"AccountName"_qs).toString(), u"Zoë Ødegård"_qs);
    QCOMPARE(record.value(u"Group"_qs).toString(), u"Domain Admins"_qs);

    // The row for a group that gives an error keeps the name of the group and puts fixed marker
    // texts in the other four fields.
    const QJsonObject error = parse(groupErrorRecord(u"Schema Admins"_qs));
    QCOMPARE(error.value(u"Account"_qs).toString(), u"GPO-ERROR"_qs);
    QCOMPARE(error.value(u"AccountName"_qs).toString(), u"GPO-ERROR"_qs);
    QCOMPARE(error.value(u"GivenName"_qs).toString(), u"GivenName-ERROR"_qs);
    QCOMPARE(error.value(u"Surname"_qs).toString(), u"Surname-ERROR"_qs);
    QCOMPARE(error.value(u"Group"_qs).toString(), u"Schema Admins"_qs);
}

void TestLdapRecords::computers_data() {
    QTest::addColumn<qint64>("control");
    QTest::addColumn<QByteArray>("stamp");
    QTest::addColumn<QString>("address"); // empty: does not resolve
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("lastLogon");
    // The stamp is 13350000000 seconds after 1601, or 1705526400 after 1970: 21:20 UTC on 17
    // January 2024, which is 16:20 in New York.
    QTest::newRow("enabled, logged on, resolves")
        << qint64(0x1000) << QByteArray("133500000000000000") << u"10.1.2.3"_qs << true
        << u"2024-01-17 16:20:00"_qs;
    // File time 0 is midnight UTC on 1 January 1601, five hours earlier in New York and so still
    // in the year 1600.
    QTest::newRow("never logged on is the file-time origin")
        << qint64(0x1000) << QByteArray() << QString() << true << u"1600-12-31 19:00:00"_qs;
    QTest::newRow("disabled") << qint64(0x1002) << QByteArray() << QString() << false
                              << u"1600-12-31 19:00:00"_qs;
}

void TestLdapRecords::computers() {
    QFETCH(qint64, control);
    QFETCH(QByteArray, stamp);
    QFETCH(QString, address);
    QFETCH(bool, enabled);
    QFETCH(QString, lastLogon);
    LdapEntry entry;
    entry.add(u"cn"_qs, "WS001");
    entry.add(u"userAccountControl"_qs, QByteArray::number(control));
    if (!stamp.isEmpty())
        entry.add(u"lastLogonTimestamp"_qs, stamp);
    // The caller passes in the address, and nullopt stands for a name that does not resolve; it
    // must come out as null, not as an empty text.
    const QString text =
        computerRecord(entry, u"2024-08-17 09:40:41"_qs,
                       address.isEmpty() ? std::nullopt : std::optional<QString>(address));
    const QString sample = LoadComputers();
    QCOMPARE(keysInOrder(text), keysInOrder(sample.mid(1, sample.indexOf(u'}'))));
    const QJsonObject record = parse(text);
    QCOMPARE(record.value(u"CompEnabled"_qs), QJsonValue(enabled));
    QCOMPARE(record.value(u"Lastlogon"_qs).toString(), lastLogon);
    QCOMPARE(record.value(u"ComputerName"_qs).toString(), u"WS001"_qs);
    QCOMPARE(record.value(u"TimeCreated"_qs).toString(), u"2024-08-17 09:40:41"_qs);
    // Computer records carry null here, where user records carry the number 1.
    QVERIFY(record.value(u"ClientID"_qs).isNull());
    QVERIFY(record.value(u"OperatingSystem"_qs).isNull());
    if (address.isEmpty())
        QVERIFY(record.value(u"IPv4Address"_qs).isNull());
    else
        QCOMPARE(record.value(u"IPv4Address"_qs).toString(), address);
}

void TestLdapRecords::arraysAndSids() {
    // Records go in as finished JSON text and come out unchanged between brackets; no records
    // still give a valid empty array.
    QCOMPARE(recordArray({}), u"[]"_qs);
    QCOMPARE(recordArray({u"{\"a\":1}"_qs}), u"[{\"a\":1}]"_qs);
    // A binary SID holds a revision, the number of sub-authorities, a six-byte authority with the
    // high byte first, and then 32-bit numbers with the low byte first: 15000000 reads as 21. The
    // last three numbers exceed the signed 32-bit range, so they must be read as unsigned.
    const QByteArray sid = QByteArray::fromHex("010400000000000515000000"
                                               "15e8d39a"
                                               "3b2fb1b5"
                                               "c8e5d7d1");
    QCOMPARE(sidText(sid), u"S-1-5-21-2597578773-3048288059-3520587208"_qs);
    QCOMPARE(sidText(QByteArray::fromHex("01020000000000052000000020020000")), u"S-1-5-32-544"_qs);
    // Five bytes cannot even hold the eight bytes before the sub-authorities, so the result is an
    // empty text.
    QCOMPARE(sidText("short"), QString());
}

// Runs the slots with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLdapRecords)
#include "tst_ldap_records.moc"
