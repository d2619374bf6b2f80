// The summary's figures counted from small record sets: who counts as a privileged account, the
// groups that could not be read, the computers' basis, the mail domain, the logon bands of a
// threshold; and the order in which the changes between two runs are listed, and that the
// earlier run's compared fields alone give the same changes.
#include "directory/record_reader.h"
#include "directory/saved_record_sets.h"
#include "report/record_changes.h"
#include "report/summary_figures.h"
#include "report_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

// A fixed moment, so day counts taken from absolute logon times never move with the clock. With a
// threshold of 90 days the boundary lies at 2026-09-22.
const QDateTime kNow(QDate(2026, 12, 21), QTime(9, 0));

// Passing null for the account models a member known only by the name in the group's row. The
// summary then has to find the account itself, by trying that name against the accounts' names.
QJsonObject memberRecord(const QString &group, const QJsonValue &account,
                         const QString &accountName) {
    return {{RecordKey::Account, account},
            {RecordKey::Group, group},
            {RecordKey::GivenName, QStringLiteral("G")},
            {RecordKey::AccountName, accountName},
            {RecordKey::Surname, QStringLiteral("S")}};
}

// The row that stands for a group whose members could not be listed: only the group's name is
// real. The tests expect it to turn the group unreadable and not to count as a member.
QJsonObject errorRecord(const QString &group) {
    return {{RecordKey::Account, QStringLiteral("GPO-ERROR")},
            {RecordKey::Group, group},
            {RecordKey::GivenName, QStringLiteral("GivenName-ERROR")},
            {RecordKey::AccountName, QStringLiteral("GPO-ERROR")},
            {RecordKey::Surname, QStringLiteral("Surname-ERROR")}};
}

// Any negative number of days means an account that never logged on; zero already counts as a
// logon today. The days are written as text and the flag as a boolean.
QJsonObject loggedOn(int days, const QJsonObject &more = {}) {
    QJsonObject fields{{RecordKey::DaysAgo, QString::number(days)},
                       {RecordKey::NeverLoggedIn, days < 0}};
    // Inserting replaces a key that is already there, so a field in "more" wins over the two set
    // above.
    for (auto it = more.begin(); it != more.end(); ++it)
        fields.insert(it.key(), it.value());
    return fields;
}

// The records go through JSON text and the reader on purpose, so a test sees values as the reader
// delivers them, null and number forms included, and not hand-built structures.
RecordSets sets(const QJsonArray &users, const QJsonArray &groups, const QJsonArray &computers) {
    return readRecordSets(jsonText(users), jsonText(groups), jsonText(computers));
}

// Only the threshold differs between calls; the rest of the context keeps its defaults. Anything
// the reader or the count throws passes straight through to the caller.
SummaryFigures figuresOf(const RecordSets &records, int staleDays = 90) {
    SummaryContext context;
    context.staleDays = staleDays;
    return summarize(records, context, kNow);
}

// The pointer leads into the figures passed in, so they must be a named object that outlives it,
// not a temporary. An absent group gives null.
const GroupFigures *group(const SummaryFigures &figures, const QString &name) {
    // The loop has to bind by reference: the address of a copy would dangle once the function
    // returns.
    for (const GroupFigures &g : figures.groups) {
        if (g.name == name)
            return &g;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared, and runs a test once per row of the slot
// that has its name plus "_data". A renamed test therefore needs its data slot renamed with it.
class TestSummaryFigures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void privilegedAccountsCountedOnce();
    void everyPrivilegedGroupListed();
    void computersOnTheEnabledBasis();
    void domainOfMostAddresses();
    void bandsFollowTheThreshold_data();
    void bandsFollowTheThreshold();
    void badComputerLogonFails();
    void changesInReadingOrder();
    void changesFromTheComparedFields_data();
    void changesFromTheComparedFields();
};

void TestSummaryFigures::privilegedAccountsCountedOnce() {
    // Against the default threshold of 90 days, anna at 5 and dora at 1 are fresh and bo at 200 is
    // stale. Carl never logged on and is disabled.
    const QJsonArray users{
        userRecord("anna", loggedOn(5, {{RecordKey::PasswordNeverExpires, true}})),
        userRecord("bo", loggedOn(200, {{RecordKey::DisplayName, "Bo the Admin"}})),
        userRecord("carl", loggedOn(-1, {{RecordKey::Enabled, false}})),
        userRecord("dora", loggedOn(1)),
    };
    const QJsonArray groups{
        // anna by her logon name, twice over; bo by his display name; carl by his common name
        // taken as a logon name; one member no account answers to; dora only in Domain Users.
        memberRecord("Domain Admins", "anna", "Anna S"),
        memberRecord("Administrators", QJsonValue::Null, "ANNA"),
        memberRecord("Enterprise Admins", QJsonValue::Null, "bo the admin"),
        memberRecord("Schema Admins", QJsonValue::Null, "carl"),
        memberRecord("Backup Operators", QJsonValue::Null, "ghost"),
        memberRecord("Domain Users", "dora", "Dora S"),
    };
    // Anna's two memberships collapse into one account, so five rows in privileged groups give
    // three accounts (anna, bo, carl) and one unmatched member, ghost.
    const SummaryFigures f = figuresOf(sets(users, groups, {}));
    QCOMPARE(f.privilegedAccounts, 3);
    QCOMPARE(f.privilegedDisabled, 1);
    // Only bo counts as stale. Carl, who never logged on, is counted under disabled instead, both
    // here and in the figures over all accounts below.
    QCOMPARE(f.privilegedStale, 1);
    QCOMPARE(f.privilegedNeverExpires, 1);
    QCOMPARE(f.unmatchedMembers, 1);

    // These figures cover all four users, so dora, who is in no privileged group, appears here and
    // not above: anna, bo and dora are enabled.
    QCOMPARE(f.enabledAccounts, 3);
    QCOMPARE(f.disabledAccounts, 1);
    QCOMPARE(f.stale, 1);
    QCOMPARE(f.passwordNeverExpires, 1);
}

void TestSummaryFigures::everyPrivilegedGroupListed() {
    // Only three groups have rows, yet the summary has to list all seven in its own fixed order,
    // whatever order the rows come in.
    const QJsonArray groups{memberRecord("Backup Operators", QJsonValue::Null, "x"),
                            errorRecord("Schema Admins"),
                            memberRecord("Domain Users", QJsonValue::Null, "y"),
                            memberRecord("Domain Users", QJsonValue::Null, "z")};
    const SummaryFigures f = figuresOf(sets({}, groups, {}));
    QStringList names;
    for (const GroupFigures &g : f.groups)
        names << g.name;
    // A failed comparison returns from the test, so past this point every group looked up below is
    // known to exist and the pointers can be followed without a null check.
    QCOMPARE(names,
             (QStringList{"Domain Admins", "Domain Users", "Enterprise Admins", "Schema Admins",
                          "Group Policy Creator Owners", "Administrators", "Backup Operators"}));
    // An unreadable group and an empty one both show 0 members; only this flag tells them apart.
    // Schema Admins has an error row, while Domain Admins has no row at all and still counts as
    // readable.
    QVERIFY(!group(f, "Schema Admins")->readable);
    QCOMPARE(group(f, "Schema Admins")->members, 0);
    QVERIFY(group(f, "Domain Admins")->readable);
    QCOMPARE(group(f, "Domain Admins")->members, 0);
    QCOMPARE(group(f, "Domain Users")->members, 2);
}

void TestSummaryFigures::computersOnTheEnabledBasis() {
    using namespace RecordKey;
    // Logons are absolute times here, measured from kNow: B's lies 353 days back, past the 90. The
    // enabled field comes both as a boolean and as 0 or 1, and both forms must be understood.
    const QJsonArray computers{
        computerRecord("A", {{Lastlogon, "2026-12-20 08:00:00"}}),
        computerRecord("B", {{Lastlogon, "2026-01-02 08:00:00"}, {OperatingSystem, "Linux"}}),
        computerRecord("C",
                       {{Lastlogon, "1601-01-01 00:00:00"}, {OperatingSystem, QJsonValue::Null}}),
        // Disabled computers count in no other figure, whatever their logon.
        computerRecord("D", {{Lastlogon, "1601-01-01 00:00:00"}, {CompEnabled, false}}),
        computerRecord("E", {{Lastlogon, "2020-01-01 00:00:00"}, {CompEnabled, 0}}),
        computerRecord(
            "F",
            {{Lastlogon, "2026-12-01 00:00:00"}, {CompEnabled, 1}, {OperatingSystem, "Debian"}}),
    };
    const SummaryFigures f = figuresOf(sets({}, {}, computers));
    // Enabled are A, B, C and F. Of these B alone is stale; C, with its logon in 1601, counts as
    // never logged on and not also as stale.
    QCOMPARE(f.enabledComputers, 4);
    QCOMPARE(f.disabledComputers, 2);
    QCOMPARE(f.staleComputers, 1);
    QCOMPARE(f.neverLoggedOnComputers, 1);
    // Most first, ties by name.
    QCOMPARE(f.operatingSystems, (std::vector<std::pair<QString, qsizetype>>{
                                     {"", 1}, {"Debian", 1}, {"Linux", 1}, {"Windows 11 Pro", 1}}));

    const QJsonArray more{computerRecord("G"), computerRecord("H", {{OperatingSystem, "Linux"}}),
                          computerRecord("I", {{OperatingSystem, "Linux"}})};
    const SummaryFigures g = figuresOf(sets({}, {}, more));
    QCOMPARE(g.operatingSystems,
             (std::vector<std::pair<QString, qsizetype>>{{"Linux", 2}, {"Windows 11 Pro", 1}}));
}

void TestSummaryFigures::domainOfMostAddresses() {
    using namespace RecordKey;
    // Domains are compared without regard to case, so a and b together give corp.example.com two
    // votes against one for other.example. The result is in lower case, and a value without an
    // address sign gives no vote.
    const QJsonArray users{userRecord("a", {{EmailAddress, "a@Corp.Example.com"}}),
                           userRecord("b", {{EmailAddress, "b@corp.example.com"}}),
                           userRecord("c", {{EmailAddress, "c@other.example"}}),
                           userRecord("d", {{EmailAddress, "no address"}})};
    QCOMPARE(figuresOf(sets(users, {}, {})).domain, "corp.example.com");
    QCOMPARE(figuresOf(sets({userRecord("x")}, {}, {})).domain, QString());
}

void TestSummaryFigures::bandsFollowTheThreshold_data() {
    QTest::addColumn<int>("staleDays");
    // "from-to" per band, "from-" for the open one, "never" last.
    QTest::addColumn<QStringList>("bands");
    // The index, not the day, of the last band that still counts as fresh. For 90 days it is 1,
    // the band 31-90.
    QTest::addColumn<int>("lastFresh");

    // The closed bands end at a third of the threshold, the threshold itself, twice and four times
    // it: 30, 90, 180 and 360.
    QTest::newRow("90 days") << 90
                             << QStringList{"0-30", "31-90", "91-180", "181-360", "361-", "never"}
                             << 1;
    QTest::newRow("30 days") << 30
                             << QStringList{"0-10", "11-30", "31-60", "61-120", "121-", "never"}
                             << 1;
    // Whole-number division makes the first band end at 1 / 3 = 0, so it covers day 0 alone. The
    // next ones end at 1, 2 and 4.
    QTest::newRow("1 day") << 1 << QStringList{"0-0", "1-1", "2-2", "3-4", "5-", "never"} << 1;
    // With a threshold of 0 the ends would all fall on day 0, so only one closed band is left, and
    // it is also the last fresh one.
    QTest::newRow("0 days") << 0 << QStringList{"0-0", "1-", "never"} << 0;
}

void TestSummaryFigures::bandsFollowTheThreshold() {
    QFETCH(int, staleDays);
    QFETCH(QStringList, bands);
    QFETCH(int, lastFresh);
    // No row has a band with this index, so the comparison below fails if logonBands leaves the
    // variable unset.
    std::size_t fresh = 99;
    QStringList found;
    for (const LogonBand &band : logonBands(staleDays, fresh)) {
        if (band.never)
            found << "never";
        else
            found << QString::number(band.from) + u'-' +
                         (band.to < 0 ? QString() : QString::number(band.to));
    }
    QCOMPARE(found, bands);
    QCOMPARE(fresh, static_cast<std::size_t>(lastFresh));

    // Every enabled account lands in the band of its days: one account per day up to five
    // times the threshold, and one that never logged on.
    QJsonArray users;
    // The range starts at -1 for the account that never logged on, and days + 1 keeps each name
    // distinct, from "u0" up. The extra day at the end matters for a threshold of 0: without it
    // the open band "1-" would get no account.
    for (int days = -1; days <= 5 * staleDays + 1; ++days)
        users.append(userRecord(QStringLiteral("u%1").arg(days + 1), loggedOn(days)));
    const SummaryFigures f = figuresOf(sets(users, {}, {}), staleDays);
    qsizetype counted = 0;
    for (const LogonBand &band : f.logonBands) {
        // One account per day makes a band's count equal its width. For 90 days, 31-90 gives 60,
        // and the open band runs to the last day made, 451, so 451 - 361 + 1 = 91.
        const qsizetype expected =
            band.never ? 1 : (band.to < 0 ? 5 * staleDays + 1 : band.to) - band.from + 1;
        QCOMPARE(band.count, expected);
        counted += band.count;
    }
    // The bands together must hold each account exactly once: for 90 days, 452 with a logon and
    // one without, 453 in all.
    QCOMPARE(counted, users.size());
    qsizetype fresher = 0;
    // The bound is inclusive because lastFreshBand is itself the index of a fresh band.
    for (std::size_t i = 0; i <= f.lastFreshBand; ++i)
        fresher += f.logonBands[i].count;
    // The account that never logged on is neither fresh nor stale, hence the 1 taken off. For 90
    // days that is 453 - 1 - 91 = 361, the days 91 to 451.
    QCOMPARE(f.stale, users.size() - 1 - fresher);
}

void TestSummaryFigures::badComputerLogonFails() {
    const QJsonArray computers{computerRecord("A", {{RecordKey::Lastlogon, "yesterday"}})};
    // The check covers reading and counting together, so either may reject the value; what matters
    // is that a logon that is no date gives an Error and not a quiet figure.
    QVERIFY_THROWS_EXCEPTION(Error, (void)figuresOf(sets({}, {}, computers)));
}

void TestSummaryFigures::changesInReadingOrder() {
    using namespace RecordKey;
    // The records are deliberately out of order, and Bo has a capital: anna, Bo, carl is the
    // expected order only if case is ignored.
    const QJsonArray usersBefore{userRecord("carl", loggedOn(10)), userRecord("Bo", loggedOn(10)),
                                 userRecord("anna", loggedOn(10))};
    // Each account changes in one way: carl goes from 10 to 100 days and so crosses the 90, Bo
    // gains a flag, anna is disabled and dan is new.
    const QJsonArray usersAfter{
        userRecord("carl", loggedOn(100)), userRecord("Bo", loggedOn(10, {{Smartcard, true}})),
        userRecord("anna", loggedOn(10, {{Enabled, false}})), userRecord("dan", loggedOn(1))};
    const QJsonArray groupsAfter{memberRecord("Backup Operators", QJsonValue::Null, "anna"),
                                 memberRecord("Schema Admins", QJsonValue::Null, "carl"),
                                 memberRecord("Domain Users", QJsonValue::Null, "dan"),
                                 memberRecord("Domain Admins", QJsonValue::Null, "carl"),
                                 memberRecord("Domain Admins", QJsonValue::Null, "Bo")};
    const QJsonArray computersBefore{computerRecord("PC2"), computerRecord("PC1")};
    const QJsonArray computersAfter{computerRecord("PC3")};

    const std::vector<Change> changes = compareRecordSets(
        sets(usersBefore, {}, computersBefore), sets(usersAfter, groupsAfter, computersAfter), 90);
    QStringList order;
    // Detail is empty for some kinds of change, which is why some expected strings end in a space.
    for (const Change &change : changes)
        order << changeKindText(change.kind) + u' ' + change.key + u' ' + change.detail;
    // Privileged groups in the summary's order, others after them; then accounts (with the
    // Domain Users members), flags, staleness, computers; by key as the account lists sort.
    QCOMPARE(order,
             (QStringList{
                 "Member added Bo Domain Admins", "Member added carl Domain Admins",
                 "Member added carl Schema Admins", "Member added anna Backup Operators",
                 "Account disabled anna ", "Account added dan ", "Member added dan Domain Users",
                 "Flag set Bo Smart card", "Account gone stale carl last logon 100 days ago",
                 "Computer removed PC1 ", "Computer removed PC2 ", "Computer added PC3 "}));
    // The counts follow the order of the list: four changes in privileged groups, three for
    // accounts, one flag, one gone stale and three computers, which add up to the twelve entries
    // above.
    QCOMPARE(countByTopic(changes), (std::array<qsizetype, kChangeTopicCount>{4, 3, 1, 1, 3}));
}

// Both rows share one list of expected changes; any difference between them means that a
// comparison reads a field missing from comparedFields().
void TestSummaryFigures::changesFromTheComparedFields_data() {
    QTest::addColumn<bool>("comparedFieldsOnly");
    QTest::newRow("whole earlier sets") << false;
    QTest::newRow("compared fields of the saved sets") << true;
}

// Repeated keys, a member found by its account's display name, an error row, an account with no
// change but its logon hours: each matched as the report matches them, whichever fields of the
// earlier run are held.
void TestSummaryFigures::changesFromTheComparedFields() {
    QFETCH(bool, comparedFieldsOnly);
    using namespace RecordKey;
    // Had the second "anna" counted, the comparison would report her as enabled again. The record
    // "hours" differs only in a field that is not compared, so it must not appear.
    const QJsonArray usersBefore{
        userRecord("anna", loggedOn(10)),
        userRecord("anna", loggedOn(10, {{Enabled, false}})), // the first "anna" counts
        userRecord("bo", loggedOn(10, {{DisplayName, "Bo Display"}})),
        userRecord("gone", loggedOn(1, {{GivenName, "Gone"}, {Surname, "Away"}})),
        userRecord("hours", loggedOn(1, {{LogonHours, QString(168, u'0')}}))};
    const QJsonArray usersAfter{userRecord("anna", loggedOn(10)),
                                userRecord("bo", loggedOn(200, {{PasswordNeverExpires, true}})),
                                userRecord("hours", loggedOn(1))};
    // The name "bo display" resolves through the earlier display name, so the removal is listed
    // under the key bo.
    const QJsonArray groupsBefore{memberRecord("Domain Admins", QJsonValue::Null, "bo display"),
                                  memberRecord("Schema Admins", QJsonValue::Null, "ghost"),
                                  QJsonObject{{Account, QJsonValue::Null},
                                              {Group, "Schema Admins"},
                                              {GivenName, "Last"},
                                              {AccountName, "ghost"},
                                              {Surname, "Row"}}, // the last "ghost" counts
                                  errorRecord("Enterprise Admins")};
    const QJsonArray groupsAfter{errorRecord("Schema Admins")};
    const QJsonArray computersBefore{computerRecord("PC1"), computerRecord("PC2")};
    // PC2 changes only its operating system, which is not reported as a change; PC1 alone appears
    // in the result.
    const QJsonArray computersAfter{computerRecord("PC1", {{CompEnabled, false}}),
                                    computerRecord("PC2", {{OperatingSystem, "Other"}})};

    RecordSets before = sets(usersBefore, groupsBefore, computersBefore);
    if (comparedFieldsOnly) {
        // The folder is deleted at the end of this block, before the comparison, so the sets read
        // from it must be complete by then.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        saveRecordSets(folder.path(), before);
        before = readSavedRecordSets(folder.path(), comparedFields());
        // Proves that the narrower read really left a field out; otherwise this row would only
        // repeat the first one.
        QVERIFY(before.users.front().logonHours.isMissing());
    }
    const std::vector<Change> changes =
        compareRecordSets(before, sets(usersAfter, groupsAfter, computersAfter), 90);
    QStringList order;
    for (const Change &change : changes)
        order << changeKindText(change.kind) + u'|' + change.key + u'|' + change.subject + u'|' +
                     change.detail;
    // Subjects are built from given name, surname and key. "Last Row (ghost)" shows that the later
    // of two rows for the same member supplies the name, the opposite of the rule for accounts.
    QCOMPARE(order, (QStringList{"Member removed|bo|Given Surname (bo)|Domain Admins",
                                 "Member removed|ghost|Last Row (ghost)|Schema Admins",
                                 "Account removed|gone|Gone Away (gone)|",
                                 "Flag set|bo|Given Surname (bo)|Password never expires",
                                 "Account gone stale|bo|Given Surname (bo)|last logon 200 days ago",
                                 "Computer disabled|PC1|PC1|"}));
}

// Runs the tests with a core application only, so no display is needed. The moc file is included
// below because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestSummaryFigures)
#include "tst_summary_figures.moc"
