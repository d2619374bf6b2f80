// The report job end to end with PowerShell 7 standing in for Windows PowerShell: quorvel-report
// asks the host check, runs the three collection scripts against the Active Directory stand-in
// and draws the report from their real output. That report, read back with poppler, is the one
// drawn from the same domain's saved sets. With --security the fourth script's set is saved,
// judged and read back as --data reads it.
#include "directory/record_reader.h"
#include "mock/program_run.h"
#include "mock/pwsh_path.h"
#include "mock/test_paths.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {

// Five hours behind UTC all year, as the saved sets of tests/fixtures/pwsh/ were made.
constexpr char Zone[] = "Etc/GMT+5";
constexpr int ZoneOffsetSeconds = -5 * 3600;
const QStringList SetNames = {u"users"_s, u"groups"_s, u"computers"_s};

QString readText(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeText(const QString &path, const QString &text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

QString pdfText(const QString &path) {
    QProcess process;
    process.start(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

test::ProgramOutcome runReport(const QStringList &arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TZ"_s, QLatin1String(Zone));
    return test::runProgram(QString::fromUtf8(QUORVEL_REPORT_PROGRAM), arguments,
                            [&](QProcess &process) { process.setProcessEnvironment(environment); });
}

// The saved sets of the domain as on the day of the run: the dates counted back from today and
// the start time of each script run filled in.
QString savedSet(const QString &name, const QString &timeCreated) {
    QString text = readText(test::fixturePath(u"pwsh/small-domain-sets/"_s + name + u".json"_s));
    const QDate today = QDateTime::currentDateTimeUtc().addSecs(ZoneOffsetSeconds).date();
    static const QRegularExpression daysBack(u"@TODAY-(\\d+)@"_s);
    QRegularExpressionMatch match;
    while ((match = daysBack.match(text)).hasMatch())
        text.replace(match.capturedStart(), match.capturedLength(),
                     today.addDays(-match.captured(1).toInt()).toString(u"yyyy-MM-dd"_s));
    return text.replace(u"@TIME_CREATED@"_s, timeCreated);
}

QString timeCreatedOf(const QString &setText) {
    return QJsonDocument::fromJson(setText.toUtf8()).array().first()[u"TimeCreated"_s].toString();
}

} // namespace

class TestJobUnderPwsh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reportFromTheScriptsIsTheReportOfTheSavedSets();
    void withoutTheModuleTheReportFailsNamingIt();
    void securityFindingsFromTheScript();
};

void TestJobUnderPwsh::reportFromTheScriptsIsTheReportOfTheSavedSets() {
    test::PwshPath pwsh;
    if (!pwsh.skipReason().isEmpty())
        QSKIP(qPrintable(pwsh.skipReason()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir out(dir.path());

    // Through `powershell` on PATH, as on a domain controller.
    const test::ProgramOutcome collected =
        runReport({u"--output"_s, out.filePath(u"collected"_s), u"--save-data"_s,
                   out.filePath(u"collected-sets"_s)});
    QVERIFY2(collected.exitCode == 0, qPrintable(collected.err));
    QVERIFY2(
        collected.err.contains(u"Collecting with Windows PowerShell on this domain controller"_s),
        qPrintable(collected.err));

    // What the scripts printed are the domain's records.
    QMap<QString, QString> printed;
    QMap<QString, QString> saved;
    QVERIFY(out.mkpath(u"saved-sets"_s));
    for (const QString &name : SetNames) {
        printed[name] = readText(out.filePath(u"collected-sets/"_s + name + u".json"_s));
        QVERIFY2(!printed[name].isEmpty(), qPrintable(name));
        const QString timeCreated = name == u"groups"_s ? QString() : timeCreatedOf(printed[name]);
        saved[name] = savedSet(name, timeCreated);
        QVERIFY(writeText(out.filePath(u"saved-sets/"_s + name + u".json"_s), saved[name]));
    }
    QVERIFY(readRecordSets(printed[u"users"_s], printed[u"groups"_s], printed[u"computers"_s]) ==
            readRecordSets(saved[u"users"_s], saved[u"groups"_s], saved[u"computers"_s]));

    // And the report drawn from them is the report of the saved sets, page for page.
    const test::ProgramOutcome fromSaved = runReport(
        {u"--output"_s, out.filePath(u"saved"_s), u"--data"_s, out.filePath(u"saved-sets"_s)});
    QVERIFY2(fromSaved.exitCode == 0, qPrintable(fromSaved.err));
    const QString report = pdfText(out.filePath(u"collected/Quorvel.pdf"_s));
    for (const char *expected : {"Jürgen Groß", "(jgross)", "GPO-ERROR", "WS-017", "DC01"})
        QVERIFY2(report.contains(QString::fromUtf8(expected)), expected);
    QCOMPARE(report, pdfText(out.filePath(u"saved/Quorvel.pdf"_s)));
}

// A domain controller without the Active Directory module: the first script prints nothing, and
// the failure quotes the first line PowerShell wrote; no report is written.
void TestJobUnderPwsh::withoutTheModuleTheReportFailsNamingIt() {
    test::PwshPath pwsh;
    if (!pwsh.skipReason().isEmpty())
        QSKIP(qPrintable(pwsh.skipReason()));
    pwsh.set("PSModulePath",
             QFile::encodeName(
                 pwsh.runValues(test::PwshPath::defaultDomain(), false).value(u"PSModulePath"_s)));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const test::ProgramOutcome outcome = runReport({u"--output"_s, dir.path()});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains(
                 u"Report failed: the user collection script (GetUsers) printed nothing "
                 "(PowerShell said: Get-ADDomainController : The term 'Get-ADDomainController' "
                 "is not recognized"_s),
             qPrintable(outcome.err));
    QVERIFY(!QFile::exists(dir.filePath(u"Quorvel.pdf"_s)));
}

namespace {

// check|object of each finding of a --findings-json file, sorted.
QStringList findingsOf(const QString &path) {
    QStringList found;
    const QJsonObject document = QJsonDocument::fromJson(readText(path).toUtf8()).object();
    for (const QJsonValue &finding : document[u"findings"_s].toArray())
        found << finding[u"check"_s].toString() + u'|' + finding[u"object"_s].toString();
    found.sort();
    return found;
}

} // namespace

void TestJobUnderPwsh::securityFindingsFromTheScript() {
    test::PwshPath pwsh(test::fixturePath(u"pwsh/security-domain.json"_s));
    if (!pwsh.skipReason().isEmpty())
        QSKIP(qPrintable(pwsh.skipReason()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir out(dir.path());

    // A critical finding is there (a non-default holder of the replication rights): status 4
    // after the report.
    const test::ProgramOutcome collected =
        runReport({u"--output"_s, out.filePath(u"collected"_s), u"--save-data"_s,
                   out.filePath(u"sets"_s), u"--security"_s, u"--findings-json"_s,
                   out.filePath(u"collected.json"_s), u"--fail-on"_s, u"critical"_s});
    QVERIFY2(collected.exitCode == 4, qPrintable(collected.err));
    const QStringList findings = findingsOf(out.filePath(u"collected.json"_s));
    for (const char *expected :
         {"krbtgt-password-old|krbtgt", "asrep-roast|nopreauth", "replication-rights|svc.sync",
          "trust-without-sid-filtering|partner.example", "sid-history|migrated",
          "unconstrained-delegation|OLD01$", "pre-windows-2000-access|Authenticated Users"})
        QVERIFY2(findings.contains(QLatin1String(expected)), expected);
    QVERIFY(QFile::exists(out.filePath(u"sets/security.json"_s)));
    QVERIFY(pdfText(out.filePath(u"collected/Quorvel.pdf"_s)).contains(u"Security Findings"_s));

    // The saved set, read back, gives the same findings.
    const test::ProgramOutcome fromSaved =
        runReport({u"--output"_s, out.filePath(u"saved"_s), u"--data"_s, out.filePath(u"sets"_s),
                   u"--findings-json"_s, out.filePath(u"saved.json"_s)});
    QVERIFY2(fromSaved.exitCode == 0, qPrintable(fromSaved.err));
    QCOMPARE(findingsOf(out.filePath(u"saved.json"_s)), findings);
}

QTEST_GUILESS_MAIN(TestJobUnderPwsh)
#include "tst_job_under_pwsh.moc"
