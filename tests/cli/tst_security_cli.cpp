// quorvel-report's security options run as a program: accepted risks live and expired, the exit
// status of --fail-on, a malformed exceptions file, the section and the score's trend over three
// --history runs read back with poppler, a long list continued over pages under its headings,
// and findings.csv and --findings-json.
#include "mock/program_run.h"
#include "mock/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Outcome = quorvel::test::ProgramOutcome;

// The program's path is compiled in through a macro. The tests see just what a caller of the
// program sees: its exit status, its standard error and the files it leaves behind.
Outcome runReport(const QStringList &arguments) {
    return quorvel::test::runProgram(QStringLiteral(QUORVEL_REPORT_PROGRAM), arguments);
}

// Returns the text of one page, or of the whole document when page is 0. The -layout option keeps
// table columns side by side, padded with spaces, which is why the tests match cells with " +"
// between them. If pdftotext can't be started the result is empty.
QString pdfText(const QString &pdf, int page = 0) {
    QStringList arguments{"-layout"};
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    QProcess process;
    // The closing "-" sends the text to standard output rather than to a file next to the PDF.
    process.start("pdftotext", arguments + QStringList{pdf, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the number from the "Pages:" line of pdfinfo. A failed run or output without that line
// gives 0, so a loop over the pages then does nothing and its caller has to check that it saw
// some.
int pageCount(const QString &pdf) {
    QProcess process;
    process.start("pdfinfo", {pdf});
    process.waitForFinished(60000);
    const QRegularExpressionMatch pages =
        QRegularExpression("Pages:\\s+(\\d+)")
            .match(QString::fromUtf8(process.readAllStandardOutput()));
    return pages.hasMatch() ? pages.captured(1).toInt() : 0;
}

// True only if the file opened and took all the bytes. The file is closed when the function
// returns, so the contents are on hand for a program started afterwards. Truncating matters where
// a set is rewritten with shorter data.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The sample's three sets in `folder`, with `security` as its security set.
bool setsWithSecurity(const QString &folder, const QByteArray &security) {
    // The program itself writes the sets, and security.json is put in afterwards, once the folder
    // exists. If the run fails, nothing is written and the result is false. The run's own report
    // goes to the "out" folder inside `folder`.
    const Outcome saved =
        runReport({"--sample", "--save-data", folder, "--output", folder + "/out", "--quiet"});
    return saved.exitCode == 0 && writeFile(folder + "/security.json", security);
}

// One high finding (an SPN on a user without AES) and one medium (the machine account quota).
const QByteArray kTwoFindings =
    R"([{"Kind":"Domain","Account":"corp.example","Sid":"S-1-5-21-1-2-3","MachineAccountQuota":10,)"
    R"("MinPwdLength":14,"PwdHistoryLength":24,"MaxPwdAgeDays":42,"LockoutThreshold":5},)"
    R"({"Kind":"User","Account":"svc.sql","Sid":"S-1-5-21-1-2-3-1101","UserAccountControl":512,)"
    R"("ServicePrincipalName":["MSSQLSvc/db1.corp.example:1433"],"SupportedEncryptionTypes":null,)"
    R"("PrivilegedGroups":[],"ProtectedUser":false}])";

// An unreadable fixture gives empty bytes here, not a failure at this point.
QByteArray fixtureSecuritySet() {
    QFile file(quorvel::test::fixturePath("security") + "/security.json");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Dates are counted from today so that the live and expired rows don't change their meaning as
// time passes. A negative count gives a past day: -1 on 2027-01-01 is "2026-12-31".
QString dayFromToday(int days) {
    return QDate::currentDate().addDays(days).toString(Qt::ISODate);
}

} // namespace

// Qt Test runs initTestCase first and, if it fails, skips the other tests. After that the tests
// don't depend on each other: each works in its own temporary folder, and those that need
// different security data build their own sets.
class TestSecurityCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void exceptionsAndFailOn_data();
    void exceptionsAndFailOn();
    void failOnWithoutSecurityData();
    void malformedExceptionsFile_data();
    void malformedExceptionsFile();
    void sectionAndScoreTrendOverThreeRuns();
    void longListContinuesUnderItsHeadings();
    void findingsCsvAndJson();

private:
    // Owns the shared sets on disk, which are deleted together with the test object.
    QTemporaryDir m_dir;
    // Folder of the sets made from kTwoFindings. Tests pass it as --data and must not change it,
    // because several rows and tests read the same files.
    QString m_twoFindings;
};

void TestSecurityCli::initTestCase() {
    m_twoFindings = m_dir.filePath("two-findings");
    QVERIFY(setsWithSecurity(m_twoFindings, kTwoFindings));
}

// Exit status 4 means a finding at or above the --fail-on level that no live exception covers.
// With svc.sql excepted and the level "high", just the medium quota finding is left, so the status
// is 0; with the level "medium" that same finding gives 4.
void TestSecurityCli::exceptionsAndFailOn_data() {
    QTest::addColumn<QString>("exception"); // expiry of the exception for svc.sql; empty: none
    QTest::addColumn<QString>("failOn");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("shown"); // what the section then says about svc.sql

    const QString accepted = "Accepted risks";
    const QString expired = "the exception of Jane Roe expired";
    QTest::newRow("high found") << QString() << "high" << 4 << "svc.sql";
    QTest::newRow("high excepted, medium left") << dayFromToday(30) << "high" << 0 << accepted;
    // The expiry date is the last day on which the exception holds; the next row, dated yesterday,
    // shows the finding counted again.
    QTest::newRow("excepted to the end of today") << dayFromToday(0) << "high" << 0 << accepted;
    QTest::newRow("exception expired") << dayFromToday(-1) << "high" << 4 << expired;
    QTest::newRow("medium still found") << dayFromToday(30) << "medium" << 4 << accepted;
    QTest::newRow("critical only") << QString() << "critical" << 0 << "svc.sql";
    // Without the option, findings alone leave the exit status at 0.
    QTest::newRow("no --fail-on") << QString() << QString() << 0 << "svc.sql";
}

void TestSecurityCli::exceptionsAndFailOn() {
    QFETCH(QString, exception);
    QFETCH(QString, failOn);
    QFETCH(int, exitCode);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    QStringList arguments{"--data", m_twoFindings, "--output", dir.path(), "--security", "--quiet"};
    // An empty date stands for a run without any exceptions file, not for an exception without an
    // expiry.
    if (!exception.isEmpty()) {
        const QString file = dir.filePath("exceptions.txt");
        // The five fields are check, object, owner, reason and expiry. The leading "#" line also
        // makes sure that comments are skipped.
        QVERIFY(writeFile(file, "# accepted risks\n"
                                "kerberoast-no-aes | svc.sql | Jane Roe | vendor needs RC4 | " +
                                    exception.toUtf8() + "\n"));
        arguments << "--exceptions" << file;
    }
    if (!failOn.isEmpty())
        arguments << "--fail-on" << failOn;
    const Outcome outcome = runReport(arguments);
    QVERIFY2(outcome.exitCode == exitCode, qPrintable(outcome.err));
    // The report is written either way.
    const QString text = pdfText(dir.filePath("Quorvel.pdf"));
    QVERIFY2(text.contains(shown), qPrintable(text.right(2000)));
    // An accepted risk must stay visible in the report: the exception moves svc.sql to another
    // table but doesn't hide it.
    QVERIFY(text.contains("svc.sql"));
    if (shown == "Accepted risks") {
        QVERIFY(text.contains(QRegularExpression("kerberoast-no-aes +svc.sql +Jane Roe +vendor "
                                                 "needs RC4 +" +
                                                 exception)));
    }
}

void TestSecurityCli::failOnWithoutSecurityData() {
    // The sample (and sets saved without security.json) carry nothing to judge: --fail-on must
    // not read that as "no findings". The run fails before anything is written.
    QTemporaryDir dir;
    // Both runs below use the same folder and the same JSON path, so the failing one has to come
    // first. After the other, the files would exist and their absence would prove nothing.
    const QString json = dir.filePath("findings.json");
    const Outcome failed = runReport({"--sample", "--output", dir.path(), "--security", "--fail-on",
                                      "low", "--findings-json", json});
    // Status 1 keeps a run that could not judge apart from 4, findings at the level, and 2, a
    // usage error.
    QCOMPARE(failed.exitCode, 1);
    QVERIFY2(failed.err.contains("Report failed: --fail-on has nothing to judge: the record sets "
                                 "hold no security data"),
             qPrintable(failed.err));
    QVERIFY(!QFile::exists(dir.filePath("Quorvel.pdf")));
    QVERIFY(!QFile::exists(json));

    // Without --fail-on the run says why, and no check passes for evaluated.
    const Outcome outcome =
        runReport({"--sample", "--output", dir.path(), "--security", "--findings-json", json});
    QCOMPARE(outcome.exitCode, 0);
    // The note that says why goes to standard error with the other notices.
    QVERIFY2(outcome.err.contains("Note: the record sets hold no security data, so no security "
                                  "check could be evaluated."),
             qPrintable(outcome.err));
    const QString text = pdfText(dir.filePath("Quorvel.pdf"));
    // The spaces straight after "kerberoast" keep this from matching the row of the longer name
    // kerberoast-no-aes.
    QVERIFY(text.contains(QRegularExpression("kerberoast +not evaluated +could not be checked: "
                                             "the security data was not collected")));
    // No score of 0 that would read as "nothing found".
    QVERIFY(text.contains("No score"));
    QVERIFY(!text.contains("Score: 0"));
    QFile file(json);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    // The key has to be there with a JSON null. A missing key would read as undefined, for which
    // isNull() is false.
    QVERIFY(document["score"].isNull());
    // The number follows the program's list of checks, so adding or removing a check that needs
    // security data changes it.
    QCOMPARE(document["notEvaluated"].toArray().size(), 29);
}

void TestSecurityCli::malformedExceptionsFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");
    QTest::newRow("four fields") << QByteArray("# ok\nkerberoast | a | b | 2027-01-01\n")
                                 << "line 2: an exception has five fields";
    QTest::newRow("unknown check") << QByteArray("\n\nnot-a-check | a | b | c | 2027-01-01\n")
                                   << "line 3: there is no check \"not-a-check\"";
    QTest::newRow("no date") << QByteArray("kerberoast | a | b | c | soon\n")
                             << "line 1: \"soon\" is no date";
    QTest::newRow("empty owner") << QByteArray("kerberoast | a |  | c | 2027-01-01\n")
                                 << "line 1: the owner is empty";
}

void TestSecurityCli::malformedExceptionsFile() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("exceptions.txt");
    QVERIFY(writeFile(path, file));
    // The output folder is one that doesn't exist yet, so finding it later would show that the
    // program had begun to work before it rejected the file.
    const Outcome outcome = runReport({"--data", m_twoFindings, "--output", dir.filePath("out"),
                                       "--security", "--exceptions", path});
    QCOMPARE(outcome.exitCode, 2);
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    // A usage error does nothing.
    QVERIFY(!QFile::exists(dir.filePath("out")));
}

void TestSecurityCli::sectionAndScoreTrendOverThreeRuns() {
    QTemporaryDir dir;
    const QString sets = dir.filePath("sets");
    const QString history = dir.filePath("history");
    QVERIFY(setsWithSecurity(sets, kTwoFindings));
    // The score falls as risks are fixed: 20 + 10, then 10, then 0.
    const QList<QByteArray> securitySets{
        kTwoFindings,
        QByteArray(kTwoFindings).replace("\"MachineAccountQuota\":10", "\"MachineAccountQuota\":0"),
        QByteArray(kTwoFindings)
            .replace("\"MachineAccountQuota\":10", "\"MachineAccountQuota\":0")
            .replace("\"SupportedEncryptionTypes\":null", "\"SupportedEncryptionTypes\":24")
            .replace("[\"MSSQLSvc/db1.corp.example:1433\"]", "[]")};
    // The variants are text replacements in kTwoFindings. A pattern that no longer matches its
    // exact spelling changes nothing and reports nothing, so the constant and these patterns must
    // be edited together; the scores checked below would show the slip.
    for (const QByteArray &security : securitySets) {
        QVERIFY(writeFile(sets + "/security.json", security));
        const Outcome outcome =
            runReport({"--data", sets, "--output", dir.filePath("out"), "--security", "--summary",
                       "--history", history, "--quiet"});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        // Runs of one second share a name.
        QTest::qWait(1100);
    }
    const QStringList runs = QDir(history).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(runs.size(), 3);
    for (const QString &run : runs) {
        // A kept run holds the security set itself as well as its score.
        QVERIFY(QFile::exists(history + "/" + run + "/security.json"));
        QVERIFY(QFile::exists(history + "/" + run + "/security-score.json"));
    }

    // The three runs write to the same output folder, so this is the report of the last one, whose
    // security set has both risks fixed.
    const QString text = pdfText(dir.filePath("out/Quorvel.pdf"));
    QVERIFY(text.contains("Security Findings"));
    QVERIFY(text.contains("Score: 0 of 500 (0 is best)"));
    // The summary page: this run's score, and the same three runs, this one last.
    const QString summary = text.left(text.indexOf("Enable Accounts"));
    // The summary is the text before "Enable Accounts". Should that heading be missing, left(-1)
    // returns the whole text and the checks are no longer limited to the summary page.
    QVERIFY2(summary.contains(QRegularExpression("Security score +0 of 500")), qPrintable(summary));
    const qsizetype kept = summary.indexOf("Security score of the kept runs");
    QVERIFY2(kept >= 0, qPrintable(summary));
    // Each match puts the score before the optional mark, so the last row becomes "0" + " (this
    // run)", while the earlier rows have an empty mark and give plain numbers.
    QStringList summaryScores;
    for (const QRegularExpressionMatch &match :
         QRegularExpression("\\w+ \\d\\d, \\d{4} \\d\\d:\\d\\d( \\(this run\\))? +(\\d+)")
             .globalMatch(summary.mid(kept)))
        summaryScores << match.captured(2) + match.captured(1);
    // The first run has the high finding at 20 points and the medium one at 10, together 30.
    // Setting the quota to 0 removes the medium one and leaves 20; the last set leaves 0.
    QCOMPARE(summaryScores, QStringList({"30", "20", "0 (this run)"}));
    QVERIFY(text.contains("Score over the kept runs"));
    // One row per run, oldest first: date and time, bar, score.
    const QRegularExpression row("\\w+ \\d\\d, \\d{4} \\d\\d:\\d\\d +(\\d+)");
    QStringList scores;
    const qsizetype chart = text.indexOf("Score over the kept runs");
    for (const QRegularExpressionMatch &match : row.globalMatch(text.mid(chart)))
        scores << match.captured(1);
    // The search runs from the chart to the end of the document, where other dates followed by a
    // number could match too, so only the first three are compared.
    QCOMPARE(scores.mid(0, 3), QStringList({"30", "20", "0"}));
    QVERIFY(text.contains("No check found anything."));
    QVERIFY(text.contains(QRegularExpression("Coverage\\s+Check +Status +Reason")));
    // A "not evaluated" row can't match, because "evaluated" must follow the padding directly.
    QVERIFY(text.contains(QRegularExpression("kerberoast-no-aes +evaluated")));
}

void TestSecurityCli::longListContinuesUnderItsHeadings() {
    // 150 service accounts: one finding whose objects fill several pages.
    QJsonArray records = QJsonDocument::fromJson(kTwoFindings).array();
    for (int i = 0; i < 150; ++i)
        records.append(QJsonObject{{"Kind", "User"},
                                   {"Account", QString("svc.%1").arg(i, 3, 10, QChar('0'))},
                                   {"Sid", QString("S-1-5-21-1-2-3-%1").arg(2000 + i)},
                                   {"UserAccountControl", 512},
                                   {"ServicePrincipalName", QJsonArray{"HTTP/app.corp.example"}},
                                   {"PrivilegedGroups", QJsonArray{}},
                                   {"ProtectedUser", false}});
    QTemporaryDir dir;
    const QString sets = dir.filePath("sets");
    QVERIFY(setsWithSecurity(sets, QJsonDocument(records).toJson(QJsonDocument::Compact)));
    const Outcome outcome =
        runReport({"--data", sets, "--output", dir.path(), "--security", "--quiet"});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));

    const QString pdf = dir.filePath("Quorvel.pdf");
    int pagesWithAccounts = 0;
    // Pages count from 1; page 0 would make pdfText return the whole document.
    for (int page = 1; page <= pageCount(pdf); ++page) {
        const QString text = pdfText(pdf, page);
        // Three digits are required, so a page that names just svc.sql is not counted.
        if (!text.contains(QRegularExpression("svc\\.\\d{3}")))
            continue;
        ++pagesWithAccounts;
        // Every page of the list says which finding it continues and what its columns are.
        QVERIFY2(text.contains("User accounts with a service principal name and no AES"),
                 qPrintable(text));
        QVERIFY2(text.contains(QRegularExpression("Object +Details")), qPrintable(text));
        if (pagesWithAccounts > 1)
            QVERIFY(text.contains("Security Findings (continued)"));
    }
    // Three pages give at least one in the middle, which both continues the list and is continued.
    // This also fails if the page count came back as 0 and the loop never ran.
    QVERIFY(pagesWithAccounts >= 3);
    const QString all = pdfText(pdf);
    // The first and last accounts show that neither end of the list was cut off.
    QVERIFY(all.contains("svc.000") && all.contains("svc.149"));
}

void TestSecurityCli::findingsCsvAndJson() {
    QTemporaryDir dir;
    const QString sets = dir.filePath("sets");
    QVERIFY(setsWithSecurity(sets, fixtureSecuritySet()));
    const QString exceptions = dir.filePath("exceptions.txt");
    QVERIFY(writeFile(exceptions, "rc4-only | rc4only | Jo Bloggs | upgrade due | " +
                                      dayFromToday(10).toUtf8() + "\n"));
    const QString json = dir.filePath("findings.json");
    const Outcome outcome = runReport({"--data", sets, "--output", dir.filePath("out"), "--csv",
                                       dir.filePath("csv"), "--findings-json", json, "--exceptions",
                                       exceptions, "--fail-on", "critical", "--quiet"});
    // No --security: no section, but the findings are written and judged.
    QCOMPARE(outcome.exitCode, 4);
    QVERIFY(!pdfText(dir.filePath("out/Quorvel.pdf")).contains("Security Findings"));

    QFile file(json);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file lists weak points by account, so group and others must have no read permission on
    // it.
    QCOMPARE(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QJsonObject document = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(document["version"].toInt(), 1);
    QCOMPARE(document["maximumScore"].toInt(), 500);
    const QJsonArray findings = document["findings"].toArray();
    QVERIFY(findings.size() > 20);
    const QJsonObject first = findings.first().toObject();
    // The key also serves as the failure message, naming the field that is missing.
    for (const char *key : {"check", "title", "category", "severity", "points", "object", "detail"})
        QVERIFY2(first.contains(QLatin1String(key)), key);
    // A critical finding is expected at the head of the list; one is also what makes --fail-on
    // critical return 4 above.
    QCOMPARE(first["severity"].toString(), QStringLiteral("critical"));
    const QJsonArray accepted = document["accepted"].toArray();
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(accepted.first()["object"].toString(), QStringLiteral("rc4only"));
    QCOMPARE(accepted.first()["owner"].toString(), QStringLiteral("Jo Bloggs"));

    // findings.csv: one row per finding and object, the accepted one marked, beside the others.
    QFile csv(dir.filePath("csv/findings.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QStringList rows = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // One header row, then the open and the accepted findings. The JSON keeps these two in
    // separate arrays, while the CSV holds them in one table and tells them apart by Status.
    QCOMPARE(rows.size(), 1 + findings.size() + accepted.size());
    // Only the end of the header is compared, so anything in front of "Check" is let through.
    QVERIFY(rows.first().endsWith("Check,Title,Category,Severity,Points,Object,Details,Status,"
                                  "Owner,Reason,Expires"));
    // The whole row has to match, so this fixes the column order, the 10 points of a medium
    // finding and the expiry written in the same form as in the exceptions file.
    QVERIFY(
        rows.contains("rc4-only,Accounts limited to RC4 for Kerberos,Kerberos,medium,10,"
                      "rc4only,msDS-SupportedEncryptionTypes 4,accepted,Jo Bloggs,upgrade due," +
                      dayFromToday(10)));
    QVERIFY(QFile::exists(dir.filePath("csv/accounts.csv")));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc file included below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSecurityCli)
#include "tst_security_cli.moc"
