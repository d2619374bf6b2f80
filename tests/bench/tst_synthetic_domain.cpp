// The benchmark's synthetic domain: its three sets have the record forms the report reads, the
// same seed gives the same domain, the report of a small domain is written, and the benchmark
// program prints a line for each size it is given.
#include "bench/synthetic_domain.h"
#include "common/error.h"
#include "directory/record_forms.h"
#include "job/resource_folder.h"
#include "mock/test_paths.h"
#include "report/report_document.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <initializer_list>

using namespace quorvel;
using namespace quorvel::bench;

namespace {

// Malformed text, or JSON that is not an array, gives an empty array and a warning instead of
// stopping here. In the form tests the size comparisons that follow turn that into a failure.
QJsonArray parseArray(const QString &text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A text such as "{}" parses without an error, so the array test is needed as well. In that
    // case the warning carries the parser's text for no error.
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        qWarning("not a JSON array: %s", qPrintable(error.errorString()));
        return {};
    }
    return document.array();
}

// The return value is standard output alone; what the program writes to standard error is not part
// of it. Callers that care how the program ended pass exitCode.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    // The limit is in milliseconds, 120 s, because QProcess would otherwise give up waiting after
    // its default of 30 s.
    process.waitForFinished(120000);
    // A crash is stored as -1, which matches neither the 0 nor the 2 that the tests expect, so it
    // cannot pass for a normal exit.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList keys(std::initializer_list<QLatin1StringView> names) {
    QStringList list;
    for (const QLatin1StringView name : names)
        list << name;
    return list;
}

using namespace RecordKey;
// The complete key set of a user record, 17 keys. hasExactly compares the count too, so a key
// added to the generator must be added here or the form test fails.
const QStringList kUserFields =
    keys({PasswordNeverExpires, Enabled, GivenName, LastLogonDate, Surname, NeverLoggedIn,
          PwdRequired, DomainAdmin, Smartcard, DaysAgo, ClientID, PasswordExpired, DisplayName,
          EmailAddress, TimeCreated, Account, LogonHours});
const QStringList kMemberFields = keys({Account, Group, GivenName, AccountName, Surname});
const QStringList kComputerFields = keys(
    {CompEnabled, ClientID, IPv4Address, TimeCreated, Lastlogon, ComputerName, OperatingSystem});

// Equal sizes plus every expected key present means the same set of keys, in any order, as long as
// `fields` holds no duplicate. A record with one key swapped for another has the right size and is
// caught by the loop.
bool hasExactly(const QJsonObject &record, const QStringList &fields) {
    if (record.size() != fields.size())
        return false;
    for (const QString &field : fields) {
        if (!record.contains(field))
            return false;
    }
    return true;
}

} // namespace

// The slots share no state: each generates the domains it needs, so they can run alone or in any
// order. The _data slot fills the table from which setsHaveTheRecordForms runs once per row.
class TestSyntheticDomain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void setsHaveTheRecordForms_data();
    void setsHaveTheRecordForms();
    void sameSeedSameDomain();
    void distinctHoursChangeOnlyTheHours();
    void refusesAnEmptyDomain();
    void reportOfASmallDomainIsWritten();
    void benchProgramPrintsOneLinePerSizeAndCase();
};

void TestSyntheticDomain::setsHaveTheRecordForms_data() {
    QTest::addColumn<int>("accounts");
    // Members of Domain Admins, Domain Users, Enterprise Admins, Schema Admins,
    // Group Policy Creator Owners, Administrators.
    QTest::addColumn<QList<int>>("groupSizes");
    // The six sizes stand in the order of groupOrder in the test. The second, Domain Users, equals
    // the number of accounts in each row: 1, 3, 8 and 50.
    QTest::newRow("one account") << 1 << QList<int>{1, 1, 1, 1, 1, 1};
    QTest::newRow("built-in accounts only") << 3 << QList<int>{1, 3, 1, 1, 1, 1};
    QTest::newRow("fewer than the administrators") << 8 << QList<int>{6, 8, 5, 2, 2, 6};
    QTest::newRow("small domain") << 50 << QList<int>{10, 50, 5, 2, 3, 15};
}

// Goes through the users, the groups and the computers in turn. Each record is checked for its
// keys and value forms, and what concerns the whole set (unique names, group order, counts) is
// collected on the way and compared after the loop.
void TestSyntheticDomain::setsHaveTheRecordForms() {
    QFETCH(int, accounts);
    QFETCH(QList<int>, groupSizes);
    const SyntheticDomain domain = generateSyntheticDomain(accounts);

    const QJsonArray users = parseArray(domain.users);
    QCOMPARE(users.size(), accounts);
    QSet<QString> accountNames;
    int enabled = 0;
    // Static, so the patterns are compiled once and not again for each data row.
    static const QRegularExpression timestamp(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    // One character for each hour of the week: 7 days of 24 hours make 168.
    static const QRegularExpression week(QStringLiteral("^[01]{168}$"));
    for (const QJsonValue &value : users) {
        const QJsonObject user = value.toObject();
        QVERIFY2(hasExactly(user, kUserFields), qPrintable(user.value("Account").toString()));
        const QString account = user.value("Account").toString();
        QVERIFY(!account.isEmpty() && account.size() <= 20);
        // Checked before the insert, since a set would swallow the duplicate silently; the message
        // names the account that came twice.
        QVERIFY2(!accountNames.contains(account), qPrintable(account));
        accountNames.insert(account);

        QVERIFY(user.value("Enabled").isBool());
        if (user.value("Enabled").toBool()) {
            ++enabled;
            QVERIFY(week.match(user.value("LogonHours").toString()).hasMatch());
        } else {
            QCOMPARE(user.value("LogonHours").toString(), QStringLiteral("N/A"));
        }
        const QString lastLogon = user.value("LastLogonDate").toString();
        QVERIFY(timestamp.match(lastLogon).hasMatch());
        // Never logged on: the never date, the text "-1" and the flag, always together.
        const bool never = lastLogon == u"1900-01-01 00:00:00";
        QCOMPARE(user.value("NeverLoggedIn").toBool(), never);
        if (never) {
            QCOMPARE(user.value("DaysAgo").toString(), QStringLiteral("-1"));
        } else {
            // DaysAgo changes its JSON type: a number for an account that has logged on, the
            // string "-1" for one that has not.
            QVERIFY(user.value("DaysAgo").isDouble());
            // The first ten characters are the date, so "2025-03-04 08:16:30" gives 2025-03-04.
            // Days are counted between calendar dates, and a logon late on the evening before the
            // collection is one day ago.
            const QDate logon = QDate::fromString(lastLogon.left(10), Qt::ISODate);
            QCOMPARE(qint64(user.value("DaysAgo").toInt()),
                     logon.daysTo(syntheticCollectionTime().date()));
        }
    }
    QCOMPARE(users.at(0).toObject().value("Account").toString(), QStringLiteral("Administrator"));

    const QJsonArray groups = parseArray(domain.groups);
    const QStringList groupOrder = {"Domain Admins",
                                    "Domain Users",
                                    "Enterprise Admins",
                                    "Schema Admins",
                                    "Group Policy Creator Owners",
                                    "Administrators"};
    // Counted by position in groupOrder, which is also the order of the expected sizes in the data
    // rows.
    QList<int> sizes(groupOrder.size(), 0);
    int lastGroup = 0;
    for (const QJsonValue &value : groups) {
        const QJsonObject member = value.toObject();
        QVERIFY(hasExactly(member, kMemberFields));
        QVERIFY(member.value("Account").isNull());
        // An unknown group name gives -1. As lastGroup starts at 0, the order check below fails on
        // it before it could be used as an index into sizes.
        const auto group = static_cast<int>(groupOrder.indexOf(member.value("Group").toString()));
        // Each group's rows come together, in the collection script's order of the groups.
        QVERIFY(group >= lastGroup);
        lastGroup = group;
        ++sizes[group];
    }
    QCOMPARE(sizes, groupSizes);

    const QJsonArray computers = parseArray(domain.computers);
    QCOMPARE(computers.size(), accounts);
    QSet<QString> computerNames;
    for (const QJsonValue &value : computers) {
        const QJsonObject computer = value.toObject();
        QVERIFY(hasExactly(computer, kComputerFields));
        QVERIFY(computer.value("CompEnabled").isBool());
        QVERIFY(computer.value("ClientID").isNull());
        QVERIFY(timestamp.match(computer.value("Lastlogon").toString()).hasMatch());
        computerNames.insert(computer.value("ComputerName").toString());
    }
    // The set drops repeated names, so equal counts mean that each computer has a name of its own.
    QCOMPARE(computerNames.size(), accounts);

    // The small rows cannot hold such a mix: with one account, enabled would have to be above 0
    // and below 1. With 50 accounts, 26 to 49 enabled ones pass.
    if (accounts >= 50)
        QVERIFY(enabled > accounts / 2 && enabled < accounts);
}

// The three texts are compared as they are, so even a change in key order or spacing between two
// runs would fail. The last check uses the next seed and shows that the seed has an effect; a
// generator that ignored it would pass the others.
void TestSyntheticDomain::sameSeedSameDomain() {
    const SyntheticDomain first = generateSyntheticDomain(200);
    const SyntheticDomain second = generateSyntheticDomain(200);
    QCOMPARE(first.users, second.users);
    QCOMPARE(first.groups, second.groups);
    QCOMPARE(first.computers, second.computers);
    QVERIFY(generateSyntheticDomain(200, kDefaultSeed + 1).users != first.users);
}

// Generates the same accounts with both patterns of hours, compares each pair of users without
// their LogonHours, and then looks at the distinct hours by themselves.
void TestSyntheticDomain::distinctHoursChangeOnlyTheHours() {
    constexpr int kAccounts = 3000;
    const SyntheticDomain shared = generateSyntheticDomain(kAccounts);
    const SyntheticDomain distinct =
        generateSyntheticDomain(kAccounts, kDefaultSeed, HoursPatterns::Distinct);
    QCOMPARE(distinct.groups, shared.groups);
    QCOMPARE(distinct.computers, shared.computers);

    const QJsonArray sharedUsers = parseArray(shared.users);
    const QJsonArray distinctUsers = parseArray(distinct.users);
    QCOMPARE(distinctUsers.size(), kAccounts);
    // Each day closed or open for one span of hours; spans of every place and length occur.
    static const QRegularExpression day(QStringLiteral("^0*1*0*$"));
    // `weeks` proves that no two enabled accounts share their hours, while `days` collects the
    // different single days to show how varied they are.
    QSet<QString> weeks;
    QSet<QString> days;
    int enabled = 0;
    for (qsizetype i = 0; i < kAccounts; ++i) {
        QJsonObject user = distinctUsers.at(i).toObject();
        QJsonObject before = sharedUsers.at(i).toObject();
        // take removes the field as it returns it. With the field removed from the other record
        // too, the comparison below covers everything except the hours.
        const QString hours = user.take(QStringLiteral("LogonHours")).toString();
        before.remove(QStringLiteral("LogonHours"));
        QCOMPARE(user, before);
        // Disabled accounts all carry the same "N/A", so they must not reach the uniqueness check.
        if (!user.value("Enabled").toBool()) {
            QCOMPARE(hours, QStringLiteral("N/A"));
            continue;
        }
        ++enabled;
        QCOMPARE(hours.size(), 168);
        QVERIFY2(!weeks.contains(hours), qPrintable(hours));
        weeks.insert(hours);
        for (int d = 0; d < 7; ++d) {
            // Day d is the 24 characters from d * 24, so the last day is 144 to 167. Eight zeros,
            // ten ones and six zeros match; a day opened twice, such as 0110110 padded with zeros,
            // does not.
            QVERIFY2(day.match(hours.mid(d * 24, 24)).hasMatch(), qPrintable(hours));
            days.insert(hours.mid(d * 24, 24));
        }
    }
    QVERIFY(enabled > kAccounts / 2);
    // A day can take 301 forms: closed, or one of 24 * 25 / 2 = 300 spans by start and length.
    // More than 280 therefore asks for nearly all of them.
    QVERIFY2(days.size() > 280, qPrintable(QString::number(days.size())));
}

// Zero is just below the smallest size accepted; the row "one account" covers 1.
void TestSyntheticDomain::refusesAnEmptyDomain() {
    QVERIFY_THROWS_EXCEPTION(Error, (void)generateSyntheticDomain(0));
}

void TestSyntheticDomain::reportOfASmallDomainIsWritten() {
    const SyntheticDomain domain = generateSyntheticDomain(50);
    // Counted from the same text that goes into the report, so the expected titles follow the
    // generated domain and not a fixed number.
    int enabled = 0;
    for (const QJsonValue &user : parseArray(domain.users))
        enabled += user.toObject().value("Enabled").toBool() ? 1 : 0;

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString pdf = folder.filePath("Quorvel.pdf");
    // The image paths below are built from the current directory. The change lasts for the rest of
    // the process.
    QVERIFY(QDir::setCurrent(test::resourcesDir()));
    ReportDocument document(resourceFolderResolver());
    document.CreateReport(QDir::current().filePath("Images/logo.png"),
                          QDir::current().filePath("Covers/Cover-01.png"), domain.users, pdf,
                          domain.groups, domain.computers);

    int exitCode = -1;
    // The "-" sends the text to standard output, where run picks it up, and -layout keeps the
    // words of a title together on their line.
    const QString text = run("pdftotext", {"-layout", pdf, "-"}, &exitCode);
    QCOMPARE(exitCode, 0);
    // Enabled and disabled accounts add up to the 50 generated. The 50 domain users and 15
    // administrators are the sizes in the row "small domain" above.
    for (const QString &title :
         {QStringLiteral("Enable Accounts ( %1 Accounts )").arg(enabled),
          QStringLiteral("Disable Accounts ( %1 Accounts )").arg(50 - enabled),
          QStringLiteral("Domain Users ( 50 Accounts )"),
          QStringLiteral("Administrators ( 15 Accounts )"),
          QStringLiteral("Time Restrictions ( 50 Accounts )"),
          QStringLiteral("Computers List ( 50 Computers )")})
        QVERIFY2(text.contains(title), qPrintable(title));
}

// Runs the benchmark as a separate process three ways: a full run of two sizes and one case, a run
// narrowed to one domain without cases, and runs with a wrong option value.
void TestSyntheticDomain::benchProgramPrintsOneLinePerSizeAndCase() {
    int exitCode = -1;
    const QString out =
        run(QStringLiteral(QUORVEL_BENCH_PROGRAM),
            {"--sizes", "50,60", "--cores", "1,2", "--cases", "groups-10000"}, &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY2(!out.contains("warning") && !out.contains("failed"), qPrintable(out));
    // accounts, report seconds and peak RSS MiB on 1 core and on 2, pages, file MiB, and the
    // two runs' files the same
    const QRegularExpression row(
        QStringLiteral(
            "^\\s+(\\d+)\\s+(\\d+\\.\\d+)\\s+(\\d+\\.\\d)\\s+(\\d+\\.\\d+)\\s+(\\d+\\.\\d)"
            "\\s+(\\d+)\\s+(\\d+\\.\\d)\\s+yes$"),
        QRegularExpression::MultilineOption);
    // A line counts only if it ends in "yes". If the files of the two runs differed, its size
    // would be missing from this list and the comparison below would fail.
    QStringList sizes;
    for (auto it = row.globalMatch(out); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        sizes << match.captured(1);
        QVERIFY(match.captured(3).toDouble() > 0 && match.captured(5).toDouble() > 0);
        QVERIFY(match.captured(6).toInt() > 1);
    }
    // Both domains, one after the other, then the case.
    QCOMPARE(sizes, QStringList({"50", "60", "50", "60"}));
    const qsizetype sharedAt = out.indexOf(QStringLiteral("Domain \"shared\""));
    const qsizetype distinctAt = out.indexOf(QStringLiteral("Domain \"distinct\""));
    QVERIFY(sharedAt >= 0 && sharedAt < distinctAt);
    // case, report seconds, peak RSS MiB, what it holds
    const QRegularExpression caseRow(
        QStringLiteral(
            "^\\s+groups-10000\\s+(\\d+\\.\\d+)\\s+(\\d+\\.\\d)\\s+10,000 distinct groups"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch caseMatch = caseRow.match(out);
    QVERIFY2(caseMatch.hasMatch(), qPrintable(out));
    // The case must come after the second domain heading, and so after both tables.
    QVERIFY(caseMatch.capturedStart() > distinctAt);

    const QString one = run(QStringLiteral(QUORVEL_BENCH_PROGRAM),
                            {"--sizes", "50", "--domains", "distinct", "--cases", "none"});
    QVERIFY(one.contains(QStringLiteral("Domain \"distinct\"")) && !one.contains("shared"));
    QVERIFY(!one.contains(QStringLiteral("Hostile input")));

    // Three of the lists put the bad value after a good one, so checking just the first element
    // would not be enough. The refusal must come before anything is printed: standard output is
    // empty and the exit code is 2.
    for (const QStringList &wrong : {QStringList{"--sizes", "10,zero"},
                                     QStringList{"--sizes", "10", "--domains", "shared,few"},
                                     QStringList{"--sizes", "10", "--cores", "1,0"},
                                     QStringList{"--sizes", "10", "--cases", "no-such"}}) {
        QCOMPARE(run(QStringLiteral(QUORVEL_BENCH_PROGRAM), wrong, &exitCode), QString());
        QCOMPARE(exitCode, 2);
    }
}

// The guiless main creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSyntheticDomain)
#include "tst_synthetic_domain.moc"
