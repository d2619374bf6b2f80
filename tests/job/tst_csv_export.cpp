// The three CSV files read back by Python's csv module, every awkward field intact, and written
// all together or not at all.
#include "common/error.h"
#include "directory/record_forms.h"
#include "directory/record_reader.h"
#include "job/csv_export.h"
#include "mock/odd_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {

// Fields a spreadsheet reader gets wrong when the quoting is: a comma, quotes, both line ends,
// letters outside Latin-1, and a field that is a lone quote.
const QStringList kAwkward = {QStringLiteral("Berg, Anna"), QStringLiteral("Anna \"the\" Berg"),
                              QStringLiteral("two\r\nlines\nand\rmore"),
                              QStringLiteral("Åsa Čapek 山田 Ελένη"), QStringLiteral("\"")};

RecordSets awkwardSets() {
    QJsonArray users;
    QJsonArray groups;
    QJsonArray computers;
    for (qsizetype i = 0; i < kAwkward.size(); ++i) {
        const QString &text = kAwkward.at(i);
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
        groups.append(QJsonObject{{"Account", i == 0 ? QJsonValue() : QJsonValue(text)},
                                  {"Group", "Domain Admins"},
                                  {"GivenName", QJsonValue::Null},
                                  {"AccountName", text},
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
    QProcess python;
    python.start("/usr/bin/python3",
                 {"-c",
                  "import csv, json, sys\n"
                  "with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:\n"
                  "    json.dump(list(csv.reader(f, strict=True)), sys.stdout)\n",
                  path});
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

} // namespace

class TestCsvExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pythonReadsEveryField_data();
    void pythonReadsEveryField();
    void columnsAsTheTablesShowThem();
    void failedWriteKeepsEarlierFiles();
};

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
    const QDateTime now(QDate(2026, 12, 21), QTime(9, 0));
    const RecordSets sets = awkwardSets();
    writeCsvFiles(dir.filePath("csv"), sets, now);

    const std::vector<QStringList> expected = file == AccountsCsvFile ? accountsTable(sets)
                                              : file == GroupMembersCsvFile
                                                  ? groupMembersTable(sets)
                                                  : computersTable(sets, now);
    QFile bytes(dir.filePath("csv/" + file));
    QVERIFY(bytes.open(QIODevice::ReadOnly));
    QVERIFY(bytes.readAll().startsWith("\xEF\xBB\xBF"));
    const std::vector<QStringList> read = readWithPython(bytes.fileName());
    QCOMPARE(read.size(), sets.users.size() + 1);
    QCOMPARE(read, expected);
    // Every awkward text came back in the column that holds it.
    for (qsizetype i = 0; i < kAwkward.size(); ++i)
        QVERIFY2(read.at(static_cast<std::size_t>(i) + 1).contains(kAwkward.at(i)),
                 qPrintable(kAwkward.at(i)));
}

void TestCsvExport::columnsAsTheTablesShowThem() {
    const RecordSets sets = awkwardSets();
    const std::vector<QStringList> accounts = accountsTable(sets);
    QCOMPARE(accounts.at(0).size(), 12);
    const QStringList &first = accounts.at(1);
    QCOMPARE(first.at(1), QStringLiteral("Berg, Anna Berg, Anna (Berg, Anna0)"));
    // Domain Admin, Password Never Expires, Never Logged In, No Password Required, Password
    // Expired, Smart Card, Enabled.
    QCOMPARE(first.mid(5),
             QStringList({"false", "true", "false", "false", "false", "false", "true"}));
    // A member without an account is an empty field, not the text "None".
    QCOMPARE(groupMembersTable(sets).at(1), QStringList({"Domain Admins", "", "Berg, Anna"}));
    const QStringList computer =
        computersTable(sets, QDateTime(QDate(2026, 12, 21), QTime(9, 0))).at(1);
    QCOMPARE(computer.mid(3), QStringList({"2026-12-11 09:00:00", "10", "10.0.0.1", "true"}));
}

void TestCsvExport::failedWriteKeepsEarlierFiles() {
    QTemporaryDir dir;
    const QDateTime now(QDate(2026, 12, 21), QTime(9, 0));
    writeCsvFiles(dir.path(), awkwardSets(), now);
    QFile accounts(dir.filePath(AccountsCsvFile));
    QVERIFY(accounts.open(QIODevice::ReadOnly));
    const QByteArray before = accounts.readAll();
    accounts.close();
    // A folder in the place of the last file: none of the three is replaced.
    QVERIFY(QFile::remove(dir.filePath(ComputersCsvFile)));
    QVERIFY(QDir(dir.path()).mkdir(ComputersCsvFile));
    QVERIFY_THROWS_EXCEPTION(Error, writeCsvFiles(dir.path(), RecordSets{}, now));
    QVERIFY(accounts.open(QIODevice::ReadOnly));
    QCOMPARE(accounts.readAll(), before);
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csv_export.moc"
