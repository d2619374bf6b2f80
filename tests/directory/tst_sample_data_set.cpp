// Tests of the built-in sample data set: the raw texts' form and key order, and the properties
// of the users, groups and computers that the sample report relies on.
#include "directory/record_reader.h"
#include "directory/sample_data_set.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <initializer_list>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// Lets a data row name one of the three texts by a small value; setText turns it into the text
// itself when the test runs.
enum class Set { Users, Groups, Computers };

// Returns a reference, not a copy, because rawForm compares the addresses from two calls; returned
// by value, they would differ. The Computers case breaks out to the last return, so the function
// ends in a return whatever value it is given.
const QString &setText(Set set) {
    switch (set) {
    case Set::Users:
        return LoadData();
    case Set::Groups:
        return LoadGroups();
    case Set::Computers:
        break;
    }
    return LoadComputers();
}

// Ends the whole run with qFatal on malformed text, since QVERIFY contains a plain return and
// cannot stand in a function that returns a value. Callers can therefore rely on getting an array,
// though not on what its elements are.
QJsonArray parse(const QString &text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        qFatal("sample text is not a JSON array: %s", qPrintable(error.errorString()));
    return document.array();
}

// The keys of each record object, in the order they stand in the raw text. The records hold
// only flat values, so a key is a string met directly inside a record and followed by ':'.
QList<QStringList> rawKeyOrders(const QString &text, bool *whiteSpaceOutsideStrings) {
    QList<QStringList> orders;
    // Counts open brackets and braces: 1 inside the outer array, 2 inside a record.
    int depth = 0;
    bool inString = false;
    QString token;
    *whiteSpaceOutsideStrings = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inString) {
            // Takes the backslash and the character after it together, so that an escaped quote
            // does not end the string. The token keeps the escape as written, undecoded.
            if (c == u'\\') {
                token += c;
                token += text.at(++i);
            } else if (c == u'"') {
                inString = false;
                // In [{"a":"b"}] both strings close at depth 2, but only "a" has a colon right
                // after it, so only "a" is kept as a key. The length check guards the look at the
                // next character.
                if (depth == 2 && i + 1 < text.size() && text.at(i + 1) == u':')
                    orders.last() << token;
            } else {
                token += c;
            }
            // Skips the checks below, so spaces, brackets and braces inside a string count neither
            // as white space between tokens nor as a change of depth.
            continue;
        }
        if (c.isSpace())
            *whiteSpaceOutsideStrings = true;
        if (c == u'"') {
            inString = true;
            // Values gather in the same token as keys, so it must start empty at each opening
            // quote.
            token.clear();
        } else if (c == u'[' || c == u'{') {
            ++depth;
            if (c == u'{')
                orders.append(QStringList());
        } else if (c == u']' || c == u'}') {
            --depth;
        }
    }
    return orders;
}

// Takes the record number counted from 1, as the data rows and failure messages do. A number
// outside the array gives an empty object, not a failure. The text is parsed anew on each call.
QJsonObject user(int recordNumber) {
    return parse(LoadData()).at(recordNumber - 1).toObject();
}

// Joins the two names with nothing between them. A null name adds an empty string, so callers
// check first that the record has names.
QString joinedName(const QJsonObject &record) {
    return record.value(u"GivenName").toString() + record.value(u"Surname").toString();
}

// One character per hour of the week, at 24 * day + hour, with day 1 as Monday and so day 0 as
// Sunday. The ones run from 24 * 1 + 10 = 34 to 24 * 5 + 19 = 139; hour 19 is the cell from 19:00
// to 20:00.
QString weekdayPattern() {
    QString hours(168, u'0');
    for (int day = 1; day <= 5; ++day)
        for (int hour = 10; hour <= 19; ++hour)
            hours[24 * day + hour] = u'1';
    return hours;
}

// Group blocks in the order of the text, each with its rows in order.
QList<std::pair<QString, QList<QJsonObject>>> groupBlocks() {
    // A new block starts whenever the group differs from that of the row before, not when the name
    // is new. Rows of groups A, A, B, A give three blocks, so a group whose rows are split shows
    // up as an extra block in the count.
    QList<std::pair<QString, QList<QJsonObject>>> blocks;
    for (const QJsonValue &value : parse(LoadGroups())) {
        const QJsonObject row = value.toObject();
        const QString group = row.value(u"Group").toString();
        if (blocks.isEmpty() || blocks.last().first != group)
            blocks.append({group, {}});
        blocks.last().second.append(row);
    }
    return blocks;
}

// Gives the first block of exactly this name. An unknown name gives an empty list, on which
// first() and last() must not be called.
QList<QJsonObject> block(const QString &group) {
    for (const auto &[name, rows] : groupBlocks())
        if (name == group)
            return rows;
    return {};
}

// Keeps the order of the rows and any repeated name, since the tests look at the first and last
// members and compare the list's size with that of a set.
QStringList accountNames(const QList<QJsonObject> &rows) {
    QStringList names;
    for (const QJsonObject &row : rows)
        names << row.value(u"AccountName").toString();
    return names;
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data, and
// once if there is no such slot. The slots share no state: each fetches and parses the texts it
// needs.
class TestSampleDataSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rawForm_data();
    void rawForm();
    void users_data();
    void users();
    void userTotals();
    void groupBlocks_data();
    void groupBlocks();
    void groupRows();
    void groupMembership();
    void computers_data();
    void computers();
    void computerAddresses();
};

// The keys stand in the order of the raw text, which is not alphabetical, so a row here must
// change together with the text it describes.
void TestSampleDataSet::rawForm_data() {
    QTest::addColumn<Set>("set");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("keys");

    using namespace RecordKey;
    // Turns the Latin-1 key constants into a QStringList, the type rawKeyOrders gives, so that the
    // two can be compared as whole lists.
    const auto keys = [](std::initializer_list<QLatin1StringView> names) {
        QStringList list;
        for (const QLatin1StringView name : names)
            list << name;
        return list;
    };
    QTest::newRow("users") << Set::Users << 22
                           << keys({PasswordNeverExpires, Enabled, GivenName, LastLogonDate,
                                    Surname, NeverLoggedIn, PwdRequired, DomainAdmin, Smartcard,
                                    DaysAgo, ClientID, PasswordExpired, DisplayName, EmailAddress,
                                    TimeCreated, Account, LogonHours});
    // 180 is the sum of the rows in groupBlocks_data: 8 + 154 + 5 + 1 + 1 + 11.
    QTest::newRow("groups") << Set::Groups << 180
                            << keys({Account, Group, GivenName, AccountName, Surname});
    QTest::newRow("computers") << Set::Computers << 15
                               << keys({CompEnabled, ClientID, IPv4Address, TimeCreated, Lastlogon,
                                        ComputerName, OperatingSystem});
}

// Each text is one compact array of objects that all carry every field, keys in one fixed order.
void TestSampleDataSet::rawForm() {
    QFETCH(Set, set);
    QFETCH(int, count);
    QFETCH(QStringList, keys);

    const QString &text = setText(set);
    QVERIFY(text.startsWith(u'[') && text.endsWith(u']'));
    QCOMPARE(&setText(set), &text); // one constant text, not rebuilt per call

    // Parsing comes before the raw scan, which needs well-formed text.
    const QJsonArray records = parse(text);
    QCOMPARE(records.size(), count);
    for (const QJsonValue &record : records)
        QVERIFY(record.isObject());

    // Starts as true so that the check below passes only if rawKeyOrders has really set it to
    // false.
    bool whiteSpace = true;
    const QList<QStringList> orders = rawKeyOrders(text, &whiteSpace);
    QVERIFY2(!whiteSpace, "white space between tokens");
    // The scan makes one list per opening brace, so an object nested in a record would make this
    // count too high.
    QCOMPARE(orders.size(), count);
    // Comparing whole lists catches a missing, extra, moved or repeated key. A repeated one would
    // not show in the parsed object, which holds each key once.
    for (qsizetype i = 0; i < orders.size(); ++i)
        QVERIFY2(orders.at(i) == keys,
                 qPrintable(u"record %1: "_s.arg(i + 1) + orders.at(i).join(u',')));
}

void TestSampleDataSet::users_data() {
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("logonName"); // "short", "joined", or the account itself
    QTest::addColumn<QString>("flags");     // Enabled DomainAdmin NeverExpires NeverLoggedIn
                                            // PwdRequired PasswordExpired, as 1 and 0
    QTest::addColumn<QString>("hours");     // "all", "weekdays" or "N/A"

    // Names each row after its record number, so a failure points at the record. For example,
    // flags 110101 for record 4 read: enabled, domain admin, password may expire, never logged in,
    // no password required, password expired.
    auto add = [](int record, const QString &logonName, const QString &flags,
                  const QString &hours) {
        QTest::addRow("record %d", record) << record << logonName << flags << hours;
    };
    add(1, u"Administrator"_s, u"111000"_s, u"all"_s);
    add(2, u"Guest"_s, u"001110"_s, u"N/A"_s);
    add(3, u"krbtgt"_s, u"000101"_s, u"N/A"_s);
    add(4, u"short"_s, u"110101"_s, u"all"_s);
    add(5, u"short"_s, u"100101"_s, u"weekdays"_s);
    for (int record = 6; record <= 9; ++record)
        add(record, u"joined"_s, u"100100"_s, u"weekdays"_s);
    add(10, u"joined"_s, u"100100"_s, u"all"_s);
    add(11, u"joined"_s, u"100100"_s, u"all"_s);
    add(12, u"joined"_s, u"100100"_s, u"weekdays"_s);
    for (int record = 13; record <= 15; ++record)
        add(record, u"joined"_s, u"110100"_s, u"all"_s);
    add(16, u"joined"_s, u"100100"_s, u"all"_s);
    // Records 17 to 22 are the disabled ones among the named users; with records 2 and 3 they make
    // the 8 that userTotals expects.
    for (int record = 17; record <= 22; ++record)
        add(record, u"joined"_s, u"000100"_s, u"all"_s);
}

// Checks one record against its row: first the flags and fixed fields, then logon hours and last
// logon, and last the names, which the first three records lack.
void TestSampleDataSet::users() {
    QFETCH(int, record);
    QFETCH(QString, logonName);
    QFETCH(QString, flags);
    QFETCH(QString, hours);

    const QJsonObject r = user(record);
    // Must stand in the order of the digits in the flags column, because the loop pairs them by
    // index.
    const QLatin1StringView flagKeys[] = {
        RecordKey::Enabled,       RecordKey::DomainAdmin, RecordKey::PasswordNeverExpires,
        RecordKey::NeverLoggedIn, RecordKey::PwdRequired, RecordKey::PasswordExpired};
    for (int i = 0; i < 6; ++i) {
        const QJsonValue flag = r.value(flagKeys[i]);
        // The type is checked first because toBool() gives false for a value that is not a
        // boolean, so a null or a text would pass where 0 is expected.
        QVERIFY2(flag.isBool(), flagKeys[i].data());
        QVERIFY2(flag.toBool() == (flags.at(i) == u'1'), flagKeys[i].data());
    }
    // Comparing as QJsonValue checks type and value at once: the number 0 or the text "False"
    // would not be equal.
    QCOMPARE(r.value(u"Smartcard"), QJsonValue(false));
    QVERIFY(r.value(u"EmailAddress").isNull());
    QCOMPARE(r.value(u"ClientID"), QJsonValue(1));
    QCOMPARE(r.value(u"TimeCreated"), QJsonValue(u"2024-08-09 05:24:36"_s));

    // The words "all" and "weekdays" stand for full patterns of 168 characters; "N/A" falls to the
    // last branch and is compared as it is.
    const QString logonHours = r.value(u"LogonHours").toString();
    if (hours == u"all")
        QCOMPARE(logonHours, QString(168, u'1'));
    else if (hours == u"weekdays")
        QCOMPARE(logonHours, weekdayPattern());
    else
        QCOMPARE(logonHours, hours);

    // Only the administrator has logged on: today, so DaysAgo is the number 0. Everyone else
    // has the never-logged-on date and the text "-1" (a text, as the script prints it).
    if (record == 1) {
        QCOMPARE(r.value(u"LastLogonDate"), QJsonValue(u"2024-08-09 04:59:57"_s));
        QVERIFY(r.value(u"DaysAgo").isDouble());
        QCOMPARE(r.value(u"DaysAgo").toDouble(), 0.0);
    } else {
        QCOMPARE(r.value(u"LastLogonDate"), QJsonValue(u"1900-01-01 00:00:00"_s));
        QVERIFY(r.value(u"DaysAgo").isString());
        QCOMPARE(r.value(u"DaysAgo").toString(), u"-1"_s);
    }

    const QString account = r.value(u"Account").toString();
    const QJsonValue given = r.value(u"GivenName");
    const QJsonValue surname = r.value(u"Surname");
    // For these records the logonName column holds the account itself. The return is needed
    // because the checks below require names.
    if (record <= 3) {
        QCOMPARE(account, logonName);
        QVERIFY(given.isNull() && surname.isNull() && r.value(u"DisplayName").isNull());
        QCOMPARE(textForm(given), u"None"_s);
        return;
    }
    QVERIFY(given.isString() && surname.isString());
    // One capital and then at least one small letter, ASCII only, so a name with a space, a hyphen
    // or an accent fails.
    const QRegularExpression word(u"^[A-Z][a-z]+$"_s);
    QVERIFY2(word.match(given.toString()).hasMatch(), qPrintable(given.toString()));
    QVERIFY2(word.match(surname.toString()).hasMatch(), qPrintable(surname.toString()));
    // A given name "Given" with the surname "Surname" makes the short account "gsurname" and the
    // display name "Given Surname"; the joined form makes the account "GivenSurname" and leaves
    // the display name null.
    if (logonName == u"short") {
        QCOMPARE(account, (given.toString().left(1) + surname.toString()).toLower());
        QCOMPARE(r.value(u"DisplayName"), QJsonValue(given.toString() + u' ' + surname.toString()));
    } else {
        QCOMPARE(account, joinedName(r));
        QVERIFY(r.value(u"DisplayName").isNull());
    }
}

// Checks what single rows cannot show: the totals over the whole set, and that no account or full
// name is used twice.
void TestSampleDataSet::userTotals() {
    int enabled = 0;
    int disabled = 0;
    int admins = 0;
    QSet<QString> accounts;
    QSet<QString> names;
    // Enabled is counted by its text form, so whatever does not read exactly "True" counts as
    // disabled.
    for (const QJsonValue &value : parse(LoadData())) {
        const QJsonObject r = value.toObject();
        (textForm(r.value(u"Enabled")) == u"True" ? enabled : disabled)++;
        admins += r.value(u"DomainAdmin").toBool() ? 1 : 0;
        accounts.insert(r.value(u"Account").toString());
        // Leaves out the nameless records 1 to 3, which would otherwise add one shared empty name
        // to the set; 22 - 3 gives the 19 expected below.
        if (r.value(u"GivenName").isString())
            names.insert(joinedName(r));
    }
    // By the rows of users_data these are records 1 and 4 to 16; the domain admins are records 1,
    // 4, 13, 14 and 15.
    QCOMPARE(enabled, 14);
    QCOMPARE(disabled, 8);
    QCOMPARE(admins, 5);
    QCOMPARE(accounts.size(), 22);
    QCOMPARE(names.size(), 19);

    // The weekday pattern, cell by cell: Monday to Friday, 10:00 to 20:00, 50 hours.
    const QString pattern = user(5).value(u"LogonHours").toString();
    QCOMPARE(pattern.size(), 168);
    QCOMPARE(pattern.count(u'1'), 50);
    // Works back from the index to day and hour, apart from weekdayPattern, so that a slip in that
    // helper would not hide here. Index 43 is day 1, hour 19, and allowed; index 44 is hour 20 and
    // is not.
    for (int i = 0; i < 168; ++i) {
        const int day = i / 24;
        const int hour = i % 24;
        const bool allowed = day >= 1 && day <= 5 && hour >= 10 && hour <= 19;
        QVERIFY2(pattern.at(i) == (allowed ? u'1' : u'0'), qPrintable(QString::number(i)));
    }
}

// The index is the block's place in the text, so the rows fix the order of the groups as well as
// their sizes.
void TestSampleDataSet::groupBlocks_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("rows");

    QTest::newRow("Domain Admins") << 0 << u"Domain Admins"_s << 8;
    QTest::newRow("Domain Users") << 1 << u"Domain Users"_s << 154;
    QTest::newRow("Enterprise Admins") << 2 << u"Enterprise Admins"_s << 5;
    QTest::newRow("Schema Admins") << 3 << u"Schema Admins"_s << 1;
    QTest::newRow("Group Policy Creator Owners") << 4 << u"Group Policy Creator Owners"_s << 1;
    QTest::newRow("Administrators") << 5 << u"Administrators"_s << 11;
}

// Six contiguous blocks in a fixed order; each group's rows stand together.
void TestSampleDataSet::groupBlocks() {
    QFETCH(int, index);
    QFETCH(QString, group);
    QFETCH(int, rows);

    // The leading :: picks the free function; the bare name would find this slot, which returns
    // nothing.
    const auto blocks = ::groupBlocks();
    // Must come before the use of index: a failed QCOMPARE leaves the slot, so at(index) is not
    // reached with too few blocks.
    QCOMPARE(blocks.size(), 6);
    QCOMPARE(blocks.at(index).first, group);
    QCOMPARE(blocks.at(index).second.size(), rows);
    const QStringList names = accountNames(blocks.at(index).second);
    // As many distinct names as rows means that no account stands twice in one group. The same
    // account may still be in several groups.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), rows);
}

void TestSampleDataSet::groupRows() {
    int unnamedRows = 0;
    for (const QJsonValue &value : parse(LoadGroups())) {
        const QJsonObject row = value.toObject();
        QVERIFY(row.value(u"Account").isNull()); // member rows only, no error row
        const QString name = row.value(u"AccountName").toString();
        QVERIFY(name != u"GPO-ERROR");
        // These two accounts have no personal names; every other member's account must be its
        // given name and surname joined.
        if (name == u"Administrator" || name == u"krbtgt") {
            QVERIFY(row.value(u"GivenName").isNull() && row.value(u"Surname").isNull());
            ++unnamedRows;
        } else {
            QVERIFY(row.value(u"GivenName").isString() && row.value(u"Surname").isString());
            QCOMPARE(name, joinedName(row));
        }
    }
    // The checks below place all six: Administrator in five groups and krbtgt in "Domain Users".
    // The "Administrators" block therefore holds neither.
    QCOMPARE(unnamedRows, 6);

    QCOMPARE(accountNames(block(u"Domain Admins"_s)).first(), u"Administrator"_s);
    QCOMPARE(accountNames(block(u"Domain Users"_s)).mid(0, 2),
             (QStringList{u"Administrator"_s, u"krbtgt"_s}));
    QCOMPARE(accountNames(block(u"Enterprise Admins"_s)).last(), u"Administrator"_s);
    QCOMPARE(accountNames(block(u"Schema Admins"_s)), QStringList{u"Administrator"_s});
    QCOMPARE(accountNames(block(u"Group Policy Creator Owners"_s)),
             QStringList{u"Administrator"_s});

    // The directory lists members unsorted; the report must do the sorting.
    QStringList users = accountNames(block(u"Domain Users"_s));
    // Sorting this copy leaves users in the order of the text for the comparison.
    QStringList sorted = users;
    sorted.sort(Qt::CaseInsensitive);
    QVERIFY(users != sorted);
}

void TestSampleDataSet::groupMembership() {
    QSet<QString> allNames;
    for (const QJsonValue &value : parse(LoadGroups()))
        allNames.insert(value.toObject().value(u"AccountName").toString());
    // The 180 rows name only 154 accounts, because members of the smaller groups are listed again
    // under "Domain Users".
    QCOMPARE(allNames.size(), 154);

    // "Domain Users" holds every name of the set exactly once.
    const QStringList domainUsers = accountNames(block(u"Domain Users"_s));
    // Equal sets show that no name is missing or extra; together with the size of 154 below, they
    // show that none is repeated.
    QCOMPARE(QSet<QString>(domainUsers.begin(), domainUsers.end()), allNames);
    QCOMPARE(domainUsers.size(), 154);

    // A sample user is in a block by its logon name, or, for a person, by its full name.
    const QJsonArray sampleUsers = parse(LoadData());
    // Gives the numbers, counted from 1 and rising, of the sample users found in the rows. The
    // break after a match keeps a user from being listed twice.
    auto membersAmong = [&sampleUsers](const QList<QJsonObject> &rows) {
        QList<int> records;
        for (qsizetype i = 0; i < sampleUsers.size(); ++i) {
            const QJsonObject u = sampleUsers.at(i).toObject();
            for (const QJsonObject &row : rows) {
                const bool sameAccount =
                    row.value(u"AccountName").toString() == u.value(u"Account").toString();
                // The test for a string is essential: two null names compare equal, so without it
                // a nameless user such as Guest would match the nameless Administrator row.
                const bool samePerson = u.value(u"GivenName").isString() &&
                                        row.value(u"GivenName") == u.value(u"GivenName") &&
                                        row.value(u"Surname") == u.value(u"Surname");
                if (sameAccount || samePerson) {
                    records << int(i) + 1;
                    break;
                }
            }
        }
        return records;
    };

    // Records 2, 4 and 5 are left out on purpose; the end of this test checks that they are in no
    // block at all.
    QList<int> expected{1, 3};
    for (int record = 6; record <= 22; ++record)
        expected << record;
    QCOMPARE(membersAmong(block(u"Domain Users"_s)), expected);
    // Record 4 is not here although its DomainAdmin flag is set in users_data, so the flag and the
    // group rows must not be derived from each other.
    QCOMPARE(membersAmong(block(u"Domain Admins"_s)), (QList<int>{1, 13, 14, 15}));
    QCOMPARE(membersAmong(block(u"Administrators"_s)), QList<int>{});

    QList<QJsonObject> allRows;
    for (const QJsonValue &value : parse(LoadGroups()))
        allRows << value.toObject();
    // Searches the rows of all groups in one pass, so the check below covers every block.
    const QList<int> inAnyBlock = membersAmong(allRows);
    QVERIFY(!inAnyBlock.contains(2) && !inAnyBlock.contains(4) && !inAnyBlock.contains(5));
}

void TestSampleDataSet::computers_data() {
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QString>("lastLogonDate");

    // One date per record, found at record - 1, so the list must keep 15 entries. They are not in
    // falling order throughout: record 10 goes back to 2023 and record 11 starts again at August
    // 2024.
    const QStringList dates{u"2024-08-09"_s, u"2024-08-09"_s, u"2024-07-09"_s, u"2024-06-09"_s,
                            u"2024-05-09"_s, u"2024-04-09"_s, u"2024-03-09"_s, u"2024-02-09"_s,
                            u"2024-01-09"_s, u"2023-02-09"_s, u"2024-08-09"_s, u"2024-07-09"_s,
                            u"2024-06-09"_s, u"2024-05-09"_s, u"2024-04-09"_s};
    for (int record = 1; record <= 15; ++record)
        QTest::addRow("record %d", record)
            << record << (record == 1 ? u"Windows Server 2022 Standard"_s : u"Windows 11 Pro"_s)
            << dates.at(record - 1);
}

// ClientID is null here, while the users carry the number 1, so the two sets need different
// expectations for the same key.
void TestSampleDataSet::computers() {
    QFETCH(int, record);
    QFETCH(QString, system);
    QFETCH(QString, lastLogonDate);

    const QJsonObject c = parse(LoadComputers()).at(record - 1).toObject();
    QCOMPARE(c.value(u"CompEnabled"), QJsonValue(true)); // a boolean, since the list sorts on it
    QVERIFY(c.value(u"ClientID").isNull());
    QCOMPARE(c.value(u"TimeCreated"), QJsonValue(u"2024-08-17 09:40:41"_s));
    QCOMPARE(c.value(u"OperatingSystem"), QJsonValue(system));
    QCOMPARE(c.value(u"Lastlogon"), QJsonValue(lastLogonDate + u" 04:59:16"_s));

    const QString name = c.value(u"ComputerName").toString();
    QVERIFY(!name.isEmpty());
    // Takes the last three digits of the name. They are read as a decimal number, so leading zeros
    // do no harm: record 2 must end in 001 and record 11 in 010. Record 1, the server, needs only
    // a name that is not empty.
    const QRegularExpressionMatch number = QRegularExpression(u"(\\d{3})$"_s).match(name);
    if (record > 1) {
        QVERIFY2(number.hasMatch(), qPrintable(name));
        QCOMPARE(number.captured(1).toInt(), record - 1);
    }
}

// 15 distinct private addresses of one /24 network, and 15 distinct names.
void TestSampleDataSet::computerAddresses() {
    // The pattern checks only the shape, four parts of one to three digits, and would take 999;
    // the loop below sets the upper limit of 255.
    const QRegularExpression dotted(u"^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"_s);
    QSet<QString> addresses;
    QSet<QString> networks;
    QSet<QString> names;
    for (const QJsonValue &value : parse(LoadComputers())) {
        const QJsonObject c = value.toObject();
        names.insert(c.value(u"ComputerName").toString());
        const QString text = c.value(u"IPv4Address").toString();
        const QRegularExpressionMatch match = dotted.match(text);
        QVERIFY2(match.hasMatch(), qPrintable(text));
        int octet[4];
        for (int i = 0; i < 4; ++i) {
            octet[i] = match.captured(i + 1).toInt();
            QVERIFY2(octet[i] <= 255, qPrintable(text));
        }
        // The three ranges set aside for private networks. In the second, only 16 to 31 is allowed
        // as the second part, so 172 followed by 32 is refused.
        const bool privateUse = octet[0] == 10 ||
                                (octet[0] == 172 && octet[1] >= 16 && octet[1] <= 31) ||
                                (octet[0] == 192 && octet[1] == 168);
        QVERIFY2(privateUse, qPrintable(text));
        QVERIFY2(octet[3] != 0 && octet[3] != 255, qPrintable(text)); // a host, not the net
        // Keeps the first three parts, the network part of a /24 address, so hosts of one network
        // add a single entry to the set.
        networks.insert(text.section(u'.', 0, 2));
        addresses.insert(text);
    }
    // A set drops repeats, so a shared address or name would leave its set short of 15.
    QCOMPARE(addresses.size(), 15);
    QCOMPARE(networks.size(), 1);
    QCOMPARE(names.size(), 15);
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSampleDataSet)
#include "tst_sample_data_set.moc"
