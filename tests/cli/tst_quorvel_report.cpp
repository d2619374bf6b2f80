// quorvel-report as a user runs it: the sample report on this machine, a domain answered by the
// fake PowerShell, and failures that say why, exit non-zero and leave the earlier report alone.
#include "directory/record_reader.h"
#include "job/report_job.h"
#include "mock/fake_powershell_path.h"
#include "mock/odd_files.h"
#include "mock/program_run.h"
#include "mock/result_check.h"
#include "mock/smtp_test_server.h"
#include "mock/test_files.h"
#include "mock/test_paths.h"
#include "mock/test_platform.h"
#include "settings/email_settings.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QProcessEnvironment>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <tuple>

using quorvel::test::FakePowershellPath;
using quorvel::test::makeOddFile;
using quorvel::test::oddFileReason;
using namespace Qt::StringLiterals;

namespace {

using Outcome = quorvel::test::ProgramOutcome;

// The address-space limit of the memory-limited runs: ulimit -v 2000000 (KiB).
constexpr rlim_t MemoryLimit = rlim_t(2000000) * 1024;

// Runs quorvel-report in the resource folder, as `make report` does, or in `folder`. A
// memory-limited run starts the build without sanitizers (see tests/cli/CMakeLists.txt).
Outcome runReport(const QStringList &arguments, const QString &folder = {},
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                  bool memoryLimited = false) {
    // The limited runs need the build without sanitizers because AddressSanitizer, for one,
    // reserves far more address space than the limit leaves.
    return quorvel::test::runProgram(QString::fromUtf8(memoryLimited
                                                           ? QUORVEL_UNSANITIZED_REPORT_PROGRAM
                                                           : QUORVEL_REPORT_PROGRAM),
                                     arguments, [&](QProcess &process) {
                                         if (!folder.isEmpty())
                                             process.setWorkingDirectory(folder);
                                         // The default argument is evaluated anew at each call, so
                                         // a PATH set with qputenv just before the call reaches
                                         // the program.
                                         process.setProcessEnvironment(environment);
                                         if (memoryLimited)
                                             process.setChildProcessModifier([] {
                                                 // The modifier runs in the child between fork and
                                                 // exec, so the limit of 2,048,000,000 bytes binds
                                                 // quorvel-report and not the test. Setting the hard
                                                 // limit as well keeps an unprivileged child from
                                                 // raising it again.
                                                 const rlimit limit{MemoryLimit, MemoryLimit};
                                                 ::setrlimit(RLIMIT_AS, &limit);
                                             });
                                     });
}

QString fixture(const QString &name) {
    return quorvel::test::fixturePath(QStringLiteral("job/") + name);
}

// The "-" makes pdftotext write to standard output. Its exit code is not looked at: a failed
// conversion shows as missing text, so callers should expect some text and not just the absence of
// it.
QString pdfText(const QString &path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The last line of a program's output.
QString lastLine(const QString &text) {
    // Counts on a final newline: "a\nb\n" splits into "a", "b" and an empty part, and the second
    // from the end is "b". Without that newline it would give the line before the last.
    return text.section(u'\n', -2, -2);
}

} // namespace

// Each test starts the real program as a child process and judges it by exit code, output and
// files. The codes met here are 0 for success, 1 for a failed run, 2 for a usage error and 3 for a
// report that was written but not mailed.
class TestQuorvelReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workstationWithoutSourceRefuses();
    void sampleOptionAsksNothing();
    void domainReportThroughPowershell();
    void savedSetsGiveTheSameReport();
    void ldapServerOfTheEnvironmentIsAsked();
    void emptyUsersFailsAndKeepsReport();
    void stuckScriptStoppedAndReportKept();
    void outputThatIsAFileFails();
    void hostileValuesQuotedShort_data();
    void hostileValuesQuotedShort();
    void ldapOptionMistakes_data();
    void ldapOptionMistakes();
    void noSettingsFileWritten();
    void mailSendsTheReport();
    void mailWithoutSettingsFails();
    void mailWithoutTheWindow_data();
    void mailWithoutTheWindow();
    void hostileImagesFail_data();
    void hostileImagesFail();
    void recordSetsThatAreNoFilesFail_data();
    void recordSetsThatAreNoFilesFail();

private:
    QTemporaryDir m_odd; // pipes, loops and links made by the tests
};

// Invented accounts are never mailed for the domain's: a workstation without a source given
// refuses the run as a usage error and writes nothing.
void TestQuorvelReport::workstationWithoutSourceRefuses() {
    QTemporaryDir out;
    QTemporaryDir emptyPath;
    const QByteArray oldPath = qgetenv("PATH");
    // With an empty folder as the whole PATH no PowerShell can be found there, whatever this
    // machine has installed. The old value goes back before the checks, because a failing QCOMPARE
    // leaves the function at once and would skip it.
    qputenv("PATH", QFile::encodeName(emptyPath.path()));
    const QString folder = out.filePath(QStringLiteral("new/reports"));
    const Outcome outcome = runReport({QStringLiteral("--output"), folder});
    qputenv("PATH", oldPath);

    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(outcome.out, QString());
    QCOMPARE(outcome.err, u"quorvel-report: this host is not a domain controller and no data "
                          "source is given: use --ldap URI, --data DIR or --sample\n"
                          "Try 'quorvel-report --help'.\n"_s);
    // Two levels of the output path are missing. Looking at the upper one shows that not even the
    // parent folder was made.
    QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("new"))));
}

void TestQuorvelReport::sampleOptionAsksNothing() {
    FakePowershellPath fake;
    // The same host answer leads to a collected report in domainReportThroughPowershell. The empty
    // list of starts below therefore shows that --sample goes ahead of asking the host.
    fake.answer("HOST", fixture(QStringLiteral("host-2.txt")));
    QTemporaryDir out;
    const Outcome outcome =
        runReport({QStringLiteral("--sample"), QStringLiteral("--output"), out.path()});
    QCOMPARE(outcome.exitCode, 0);
    QVERIFY(fake.starts().isEmpty());
    QVERIFY(QFileInfo(out.filePath(QStringLiteral("Quorvel.pdf"))).isFile());
}

void TestQuorvelReport::domainReportThroughPowershell() {
    FakePowershellPath fake;
    fake.answer("HOST", fixture(QStringLiteral("host-2.txt")));
    fake.answer("USERS", fixture(QStringLiteral("domain-users.json")));
    fake.answer("GROUPS", fixture(QStringLiteral("domain-groups.json")));
    fake.answer("COMPUTERS", fixture(QStringLiteral("domain-computers.json")));
    QTemporaryDir out;
    const Outcome outcome =
        runReport({QStringLiteral("--output"), out.path(), QStringLiteral("--logo"),
                   quorvel::test::resourcesDir() + QStringLiteral("/Images/Sun.png")});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    // The whole list is compared: each script runs once, and the host is asked before any
    // collection starts.
    QCOMPARE(fake.roles(), QStringList({QStringLiteral("HOST"), QStringLiteral("USERS"),
                                        QStringLiteral("GROUPS"), QStringLiteral("COMPUTERS")}));
    const QString text = pdfText(out.filePath(QStringLiteral("Quorvel.pdf")));
    // The umlaut in "Jürgen" also checks that the text keeps its encoding from the script's output
    // to the PDF.
    for (const char *expected :
         {"jgross", "Jürgen", "OldService", "GPO-ERROR", "FIXDC01", "FIXWS-017"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    // Stands after the positive checks on purpose: an empty text from a failed conversion would
    // satisfy this line alone.
    QVERIFY(!text.contains(QLatin1String("krbtgt")));
}

// What --save-data writes of a domain, --data reads back into the same sets and the same report,
// with no PowerShell asked.
void TestQuorvelReport::savedSetsGiveTheSameReport() {
    QTemporaryDir out;
    const QString sets = out.filePath(u"sets"_s);
    {
        // The block ends this fake's life before the second one is made, so the starts counted
        // further down belong to the --data run alone.
        FakePowershellPath fake;
        fake.answer("HOST", fixture(u"host-2.txt"_s));
        fake.answer("USERS", fixture(u"domain-users.json"_s));
        fake.answer("GROUPS", fixture(u"domain-groups.json"_s));
        fake.answer("COMPUTERS", fixture(u"domain-computers.json"_s));
        const Outcome collected =
            runReport({u"--output"_s, out.filePath(u"collected"_s), u"--save-data"_s, sets});
        QVERIFY2(collected.exitCode == 0, qPrintable(collected.err));
    }
    const auto text = [](const QString &path) {
        return QString::fromUtf8(quorvel::test::readFile(path));
    };
    // Both sides are parsed before they are compared, so the saved files may differ from the
    // fixtures in spacing or key order as long as the records are equal.
    QVERIFY(quorvel::readRecordSets(text(sets + u"/users.json"_s), text(sets + u"/groups.json"_s),
                                    text(sets + u"/computers.json"_s)) ==
            quorvel::readRecordSets(text(fixture(u"domain-users.json"_s)),
                                    text(fixture(u"domain-groups.json"_s)),
                                    text(fixture(u"domain-computers.json"_s))));

    // No answers are set, because the run from the saved sets must not start any script.
    FakePowershellPath fake;
    const Outcome saved = runReport({u"--output"_s, out.filePath(u"saved"_s), u"--data"_s, sets});
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
    QVERIFY(fake.starts().isEmpty());
    const QString report = pdfText(out.filePath(u"saved/Quorvel.pdf"_s));
    QVERIFY(report.contains(u"Jürgen"_s) && report.contains(u"FIXWS-017"_s));
    // The full text of both reports is compared, the one collected through PowerShell and the one
    // from the saved sets, so a value lost in saving shows even if the names above survive.
    QCOMPARE(report, pdfText(out.filePath(u"collected/Quorvel.pdf"_s)));
}

// QUORVEL_LDAP_URI chooses LDAP over PowerShell; an address that is no LDAP address is refused
// before anything is asked.
void TestQuorvelReport::ldapServerOfTheEnvironmentIsAsked() {
    FakePowershellPath fake;
    fake.answer("HOST", fixture(u"host-2.txt"_s));
    QTemporaryDir out;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The http scheme makes the address unusable, so the run ends on its form and needs no server
    // for the test.
    environment.insert(u"QUORVEL_LDAP_URI"_s, u"http://dc.example.test"_s);
    const Outcome outcome = runReport({u"--output"_s, out.path()}, {}, environment);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains(u"the address must begin with ldaps://"_s),
             qPrintable(outcome.err));
    // The fake host was ready to answer. That it was not started shows the variable took
    // precedence and that there was no falling back to PowerShell after the refusal.
    QVERIFY(fake.starts().isEmpty());
    // The sample option asks no server at all.
    const Outcome sample = runReport({u"--sample"_s, u"--output"_s, out.path()}, {}, environment);
    QVERIFY2(sample.exitCode == 0, qPrintable(sample.err));
}

void TestQuorvelReport::emptyUsersFailsAndKeepsReport() {
    QTemporaryDir out;
    const QString report = out.filePath(QStringLiteral("Quorvel.pdf"));
    // The content is no complete PDF, just bytes to recognise afterwards, so a replaced or
    // truncated report is noticed.
    quorvel::test::writeFile(report, "%PDF-1.4 earlier report\n");
    FakePowershellPath fake;
    fake.answer("HOST", fixture(QStringLiteral("host-3.txt")));
    // The users script prints nothing on standard output, and its error text comes from the
    // fixture.
    fake.answer("USERS", {}, fixture(QStringLiteral("no-ad-module.err")));
    const Outcome outcome = runReport({QStringLiteral("--output"), out.path()});
    QCOMPARE(outcome.exitCode, 1);
    // Only the beginning is compared, since the rest of the line depends on what the script said;
    // the two checks below look for the useful parts of that.
    QVERIFY2(lastLine(outcome.err)
                 .startsWith(QLatin1String(
                     "Report failed: the user collection script (GetUsers) printed nothing")),
             qPrintable(outcome.err));
    QVERIFY(outcome.err.contains(QLatin1String("Get-ADDomainController")));
    QVERIFY(outcome.err.contains(QLatin1String("Active Directory module")));
    // The run stops at the users: the scripts for groups and computers are not started.
    QCOMPARE(fake.roles(), QStringList({QStringLiteral("HOST"), QStringLiteral("USERS")}));
    QCOMPARE(quorvel::test::readFile(report), QByteArray("%PDF-1.4 earlier report\n"));
    // The earlier report must be the one file listed, with no half-written output beside it.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("Quorvel.pdf")});
}

// A collection script that never ends: stopped at QUORVEL_SCRIPT_TIMEOUT with what it started,
// named in the failure, and the program exits 1 with the earlier report as it was.
void TestQuorvelReport::stuckScriptStoppedAndReportKept() {
    QTemporaryDir out;
    const QString report = out.filePath(QStringLiteral("Quorvel.pdf"));
    quorvel::test::writeFile(report, "%PDF-1.4 earlier report\n");
    FakePowershellPath fake;
    fake.answer("HOST", fixture(QStringLiteral("host-3.txt")));
    fake.behave("USERS", "never-end");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Three seconds keep the test short; the same number must appear in the failure line below.
    environment.insert(QStringLiteral("QUORVEL_SCRIPT_TIMEOUT"), QStringLiteral("3"));
    const Outcome outcome = runReport({QStringLiteral("--output"), out.path()}, {}, environment);
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(lastLine(outcome.err),
             QStringLiteral("Report failed: GetUsers.ps1 did not finish within 3 s"));
    QCOMPARE(fake.roles(), QStringList({QStringLiteral("HOST"), QStringLiteral("USERS")}));
    QCOMPARE(quorvel::test::readFile(report), QByteArray("%PDF-1.4 earlier report\n"));
    // A start records the script's own process and the helper it launched, and both must be gone.
    // Processes may take a moment to disappear after being stopped, so each is polled for up to 10
    // s.
    for (const FakePowershellPath::Start &start : fake.starts()) {
        QTRY_VERIFY_WITH_TIMEOUT(!FakePowershellPath::isRunning(start.pid), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!FakePowershellPath::isRunning(start.helperPid), 10000);
    }
}

void TestQuorvelReport::outputThatIsAFileFails() {
    // An existing file in the place of the output folder, so no folder can be made under that
    // path.
    const QString file = quorvel::test::resourcesDir() + QStringLiteral("/Images/Sun.png");
    const Outcome outcome =
        runReport({QStringLiteral("--sample"), QStringLiteral("--output"), file});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(lastLine(outcome.err).startsWith(QLatin1String("Report failed: the output folder")),
             qPrintable(outcome.err));
}

// `source` selects the way the huge value gets in, and `message` is the failure line up to where
// the quoted value begins. The test adds "xxxx" to it to see that the quotation starts with the
// value itself.
void TestQuorvelReport::hostileValuesQuotedShort_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("message");
    QTest::newRow("a megabyte of last logon in a saved set")
        << "data"
        << "Report failed: a computer's \"Lastlogon\" (";
    QTest::newRow("a megabyte line of script errors")
        << "powershell"
        << "Report failed: the user collection script (GetUsers) printed nothing "
           "(PowerShell said: ";
}

void TestQuorvelReport::hostileValuesQuotedShort() {
    // The failure line quotes the value's beginning and ends as usual; it does not carry the
    // megabyte along.
    QFETCH(QString, source);
    QFETCH(QString, message);
    // 1 << 20 is 1,048,576 characters without a line break, so shortening by lines would not help.
    const QByteArray huge(1 << 20, 'x');
    QTemporaryDir out;
    // Quiet: the failure is all that is printed.
    QStringList arguments{QStringLiteral("--quiet"), QStringLiteral("--output"), out.path()};
    // Made for both sources, but given answers only in the PowerShell branch.
    FakePowershellPath fake;
    if (source == u"data") {
        const QString data = out.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        // Users and groups are good fixtures, so the computers file is the one thing in the folder
        // that can fail the run.
        for (const QString &name : {QStringLiteral("users.json"), QStringLiteral("groups.json")})
            QVERIFY(QFile::copy(fixture(QStringLiteral("domain-") + name), data + u'/' + name));
        QFile computers(data + QStringLiteral("/computers.json"));
        QVERIFY(computers.open(QIODevice::WriteOnly));
        // The record is well-formed JSON and its other fields hold ordinary values. The failure
        // therefore comes from Lastlogon and not from the parser.
        computers.write(R"([{"CompEnabled":true,"ClientID":null,"IPv4Address":null,)"
                        R"("TimeCreated":"2025-03-04 08:16:30","ComputerName":"PC1",)"
                        R"("OperatingSystem":"Windows 11","Lastlogon":")" +
                        huge + "\"}]");
        // Closing flushes the buffered bytes; the program must find the complete file when it
        // starts.
        computers.close();
        arguments << QStringLiteral("--data") << data;
    } else {
        fake.answer("HOST", fixture(QStringLiteral("host-3.txt")));
        fake.answer("USERS", {},
                    fake.writeFile(QStringLiteral("huge.err"), huge + "\nAt line:1\n"));
    }
    const Outcome outcome = runReport(arguments);
    QCOMPARE(outcome.exitCode, 1);
    // With --quiet nothing comes before the failure, so the message has to be at the very start of
    // the error output. The test's own failure text is cut to 500 characters to keep the megabyte
    // out of the log.
    QVERIFY2(outcome.err.startsWith(message + QStringLiteral("xxxx")),
             qPrintable(outcome.err.left(500)));
    // The bound covers the whole error output, and the ellipsis (U+2026) required below is the
    // sign that the value was cut.
    QVERIFY2(outcome.err.size() < 600, qPrintable(outcome.err.left(600)));
    QVERIFY(outcome.err.contains(QString(QChar(0x2026))));
}

// Options that do not fit together are usage errors and exit with 2. Bad values in the environment
// are found by the run itself and exit with 1.
void TestQuorvelReport::ldapOptionMistakes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("timeout"); // QUORVEL_LDAP_TIMEOUT, empty: unset
    QTest::addColumn<QString>("caFile");  // QUORVEL_LDAP_CA_FILE: empty, "none" or an odd file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // %1: the CA file's path
    // Names under .invalid are reserved and do not resolve, so a run that went on to ask the
    // server would not reach a real one.
    const QStringList server{QStringLiteral("--ldap"), QStringLiteral("ldaps://dc.invalid")};
    QTest::newRow("bind user without a server")
        << QStringList{QStringLiteral("--bind-user"), QStringLiteral("jo")} << QString()
        << QString() << 2 << QStringLiteral("quorvel-report: --bind-user needs --ldap");
    QTest::newRow("single DC without a server")
        << QStringList{QStringLiteral("--ldap-single-dc")} << QString() << QString() << 2
        << QStringLiteral("quorvel-report: --ldap-single-dc needs --ldap");
    // 0 and 86401 lie just outside the permitted range of 1 to 86400; the other two are a negative
    // number and a word.
    for (const char *value : {"0", "-5", "ten", "86401"}) {
        QTest::addRow("time-out %s", value)
            << server << QString::fromLatin1(value) << QString() << 1
            << QStringLiteral("Report failed: QUORVEL_LDAP_TIMEOUT is \"%1\"; give the longest "
                              "wait for the LDAP server as whole seconds from 1 to 86400")
                   .arg(QString::fromLatin1(value));
    }
    // The library would open a named pipe and wait for a writer for ever.
    const QString refused = QStringLiteral(
        "Report failed: LDAP server ldaps://dc.invalid: the CA file \"%1\" (QUORVEL_LDAP_CA_FILE) "
        "cannot be used: ");
    const QStringList bindUser =
        server + QStringList{QStringLiteral("--bind-user"), QStringLiteral("jo")};
    for (const QString &kind : {u"pipe"_s, u"device"_s, u"folder"_s})
        QTest::addRow("CA file: %s", qPrintable(kind))
            << bindUser << QString() << kind << 1 << refused + oddFileReason(kind);
    // "none" sets the variable to a path at which nothing is created, unlike an empty value, which
    // leaves the variable unset.
    QTest::newRow("CA file missing")
        << server << QString() << u"none"_s << 1 << refused + u"it does not exist"_s;
}

// Mistakes in the LDAP options are named before any server is asked.
void TestQuorvelReport::ldapOptionMistakes() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, timeout);
    QFETCH(QString, caFile);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Values inherited from the caller's environment are removed first, so a row that leaves a
    // column empty really runs without that variable.
    environment.remove(QStringLiteral("QUORVEL_LDAP_TIMEOUT"));
    environment.remove(QStringLiteral("QUORVEL_LDAP_CA_FILE"));
    // Gives the rows with a bind user their password, so that no terminal is needed and the run
    // gets as far as the CA file.
    environment.insert(QStringLiteral("QUORVEL_LDAP_PASSWORD"), QStringLiteral("secret"));
    if (!timeout.isEmpty())
        environment.insert(QStringLiteral("QUORVEL_LDAP_TIMEOUT"), timeout);
    QTemporaryDir out;
    QTemporaryDir ca;
    const QString caPath = ca.filePath(QStringLiteral("ca.pem"));
    if (!caFile.isEmpty() && caFile != u"none")
        makeOddFile(caFile, caPath);
    if (!caFile.isEmpty())
        environment.insert(QStringLiteral("QUORVEL_LDAP_CA_FILE"), caPath);
    const Outcome outcome =
        runReport(arguments + QStringList{QStringLiteral("--output"), out.path()}, {}, environment);
    QCOMPARE(outcome.exitCode, exitCode);
    // The path is known only now and goes in for %1. Messages without a place for it are used as
    // they are, since arg warns when there is nothing to replace.
    QVERIFY2(outcome.err.contains(message.contains(u"%1") ? message.arg(caPath) : message),
             qPrintable(outcome.err));
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("Quorvel.pdf"))));
}

void TestQuorvelReport::noSettingsFileWritten() {
    // The run creates its output folder without saving settings into the working directory.
    const QString settingsFile =
        quorvel::test::resourcesDir() + QStringLiteral("/configurations.cnf");
    // The resource folder may already hold a settings file, so the test compares its state before
    // and after the run and does not demand that there is none.
    const bool existed = QFileInfo::exists(settingsFile);
    const QByteArray before = quorvel::test::readFile(settingsFile);
    QTemporaryDir out;
    // The output folder does not exist yet, so the run has to create it; that is the step which
    // must not save settings along the way.
    const Outcome outcome = runReport({QStringLiteral("--sample"), QStringLiteral("--output"),
                                       out.filePath(QStringLiteral("x"))});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(QFileInfo::exists(settingsFile), existed);
    QCOMPARE(quorvel::test::readFile(settingsFile), before);
    QVERIFY(!outcome.out.contains(QLatin1String("Config File Created.")));
}

namespace {

// A working folder of its own (for its e-mail settings file) holding the resource images.
bool copyResources(const QString &target) {
    // Rebuilds the folder tree under `target` from each file's path relative to the resources. It
    // stops with false at the first failure, and QFile::copy does not overwrite, so `target` must
    // not already hold these files.
    const QDir source(quorvel::test::resourcesDir());
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString copy = QDir(target).filePath(source.relativeFilePath(file));
        if (!QDir().mkpath(QFileInfo(copy).path()) || !QFile::copy(file, copy))
            return false;
    }
    return true;
}

// Used both to save the settings and, through QUORVEL_SETTINGS_PASSPHRASE, by the program that
// reads them; the two must agree or the stored password cannot be read back.
const QString Passphrase = QStringLiteral("cli test passphrase");

} // namespace

// Starts a local SMTP server, saves settings that point to it in a working folder of the test's
// own, runs the program there and compares what the server received with the file on disk.
void TestQuorvelReport::mailSendsTheReport() {
    QTemporaryDir folder;
    QVERIFY(copyResources(folder.path()));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ca")));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("mail")));
    // Declared before the server, which is given their address, so that they are destroyed after
    // it.
    const auto certificates =
        quorvel::test::TestCertificates::make(folder.filePath(QStringLiteral("ca")));
    quorvel::test::SmtpTestServer smtp(folder.filePath(QStringLiteral("mail")),
                                       QStringLiteral("reporter"), QStringLiteral("pa55 word"),
                                       &certificates);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));

    // Filled in after the server has started, because the port is taken from the running server.
    quorvel::MailFields settings{QStringLiteral("127.0.0.1"),
                                 QString::number(smtp.port()),
                                 true,
                                 QStringLiteral("reporter"),
                                 QStringLiteral("admin@example.com"),
                                 QStringLiteral("reports@example.com")};
    QString EmailPwd;
    QUORVEL_VERIFY_OK(quorvel::saveEmailSettings(settings, EmailPwd, QStringLiteral("pa55 word"),
                                                 Passphrase, folder.path()));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_SETTINGS_PASSPHRASE"), Passphrase);
    // The server's certificate comes from the test's own authority, which the system does not
    // know, so the program has to be told of it.
    environment.insert(QStringLiteral("QUORVEL_SMTP_CA_FILE"), certificates.caFile);
    // "reports" is relative and resolves against the working folder, the same folder that holds
    // the e-mail settings.
    const Outcome outcome = runReport({QStringLiteral("--sample"), QStringLiteral("--mail"),
                                       QStringLiteral("--output"), QStringLiteral("reports")},
                                      folder.path(), environment);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QVERIFY2(outcome.out.contains(QLatin1String("Email sent: [ admin@example.com ]")),
             qPrintable(outcome.out));
    QVERIFY(!outcome.out.contains(QLatin1String("pa55 word")));

    const auto received = smtp.received();
    QCOMPARE(received.size(), 1);
    const QJsonArray attachments = received.first().value(QStringLiteral("attachments")).toArray();
    QCOMPARE(attachments.size(), 1);
    // Decoded and compared byte for byte with the written report, so the mail must carry this very
    // file and not another rendering of it.
    QCOMPARE(
        QByteArray::fromBase64(
            attachments.first().toObject().value(QStringLiteral("data")).toString().toLatin1()),
        quorvel::test::readFile(folder.filePath(QStringLiteral("reports/Quorvel.pdf"))));
}

// Written, not mailed: the run names what is missing and how to give it, and needs no
// passphrase for it.
void TestQuorvelReport::mailWithoutSettingsFails() {
    QTemporaryDir folder;
    QVERIFY(copyResources(folder.path()));
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUORVEL_SETTINGS_PASSPHRASE"));
    // Points the user's configuration at an empty folder. Settings of whoever runs the test stay
    // out of it, and the last check can tell whether the run wrote anything there.
    environment.insert(QLatin1String(quorvel::test::userConfigVariable()), config.path());
    const Outcome outcome = runReport({QStringLiteral("--sample"), QStringLiteral("--mail"),
                                       QStringLiteral("--output"), QStringLiteral("reports")},
                                      folder.path(), environment);
    // 3 tells a failed mail from a failed report, so a caller can see that the PDF is there.
    QCOMPARE(outcome.exitCode, 3);
    QCOMPARE(lastLine(outcome.err),
             u"Email failed: No mail server is set: set QUORVEL_SMTP_SERVER, or save it in the "
             "e-mail settings (email-configurations.cnf)."_s);
    // The report itself was made.
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("reports/Quorvel.pdf"))).isFile());
    QVERIFY(QDir(config.path()).isEmpty());
}

// The rows set out the precedence: --mail-to goes over the variables, and the variables over the
// saved file, field by field. {port} is a placeholder, since the server's port is not known until
// the test runs.
void TestQuorvelReport::mailWithoutTheWindow_data() {
    QTest::addColumn<bool>("settingsFile"); // to a dead port, old recipients, the real login
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("recipients");
    QTest::addColumn<bool>("passphraseKnown"); // QUORVEL_SETTINGS_PASSPHRASE is set
    const QStringList all{u"QUORVEL_SMTP_SERVER=127.0.0.1"_s,
                          u"QUORVEL_SMTP_PORT={port}"_s,
                          u"QUORVEL_SMTP_USER=reporter"_s,
                          u"QUORVEL_SMTP_PASSWORD=pa55 word"_s,
                          u"QUORVEL_SMTP_FROM=Reports <reports@example.com>"_s,
                          u"QUORVEL_SMTP_TO=admin@example.com, audit@example.com"_s};
    QTest::newRow("the variables alone, no settings file")
        << false << all << QStringList()
        << QStringList{u"admin@example.com"_s, u"audit@example.com"_s} << false;
    // The file's server, user and stored password; the variables' port and recipients.
    QTest::newRow("variables over the file's fields")
        << true << QStringList{u"QUORVEL_SMTP_PORT={port}"_s, u"QUORVEL_SMTP_TO=new@example.com"_s}
        << QStringList() << QStringList{u"new@example.com"_s} << true;
    // The stored password is not needed, so neither is the passphrase it was saved under.
    QTest::newRow("password variable over the stored one")
        << true << QStringList{u"QUORVEL_SMTP_PORT={port}"_s, u"QUORVEL_SMTP_PASSWORD=pa55 word"_s}
        << QStringList() << QStringList{u"old@example.com"_s} << false;
    // The option replaces the whole list of recipients; neither address from QUORVEL_SMTP_TO may
    // remain.
    QTest::newRow("--mail-to over the variables")
        << false << all << QStringList{u"--mail-to"_s, u"one@example.com,two@example.com"_s}
        << QStringList{u"one@example.com"_s, u"two@example.com"_s} << false;
}

// quorvel-report --mail on a server that never ran the window: the STARTTLS server receives the
// report, and no passphrase file appears unless a stored password had to be read.
void TestQuorvelReport::mailWithoutTheWindow() {
    // Builds the row's mix of saved file, variables and options, runs the program against the test
    // server and checks the envelope, the encryption and the attachment as the server saw them.
    QFETCH(bool, settingsFile);
    QFETCH(QStringList, variables);
    QFETCH(QStringList, options);
    QFETCH(QStringList, recipients);
    QFETCH(bool, passphraseKnown);
    QTemporaryDir folder;
    QVERIFY(copyResources(folder.path()));
    QVERIFY(QDir(folder.path()).mkdir(u"ca"_s) && QDir(folder.path()).mkdir(u"mail"_s));
    const auto certificates = quorvel::test::TestCertificates::make(folder.filePath(u"ca"_s));
    quorvel::test::SmtpTestServer smtp(folder.filePath(u"mail"_s), u"reporter"_s, u"pa55 word"_s,
                                       &certificates);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));
    if (settingsFile) {
        QString EmailPwd;
        // The saved port is 1, where the test server does not listen. A row succeeds only if
        // QUORVEL_SMTP_PORT replaces it, while the old recipient shows whether the file's other
        // fields are still used.
        QUORVEL_VERIFY_OK(
            quorvel::saveEmailSettings({u"127.0.0.1"_s, u"1"_s, false, u"reporter"_s,
                                        u"old@example.com"_s, u"reports@example.com"_s},
                                       EmailPwd, u"pa55 word"_s, Passphrase, folder.path()));
    }

    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing variables inside the loop does not disturb the
    // iteration.
    for (const QString &name : environment.keys()) {
        if (name.startsWith(u"QUORVEL_SMTP_") || name == u"QUORVEL_SETTINGS_PASSPHRASE")
            environment.remove(name);
    }
    environment.insert(QLatin1String(quorvel::test::userConfigVariable()), config.path());
    // Must come after the loop above: the name begins with QUORVEL_SMTP_ and would be removed
    // again.
    environment.insert(u"QUORVEL_SMTP_CA_FILE"_s, certificates.caFile);
    if (passphraseKnown)
        environment.insert(u"QUORVEL_SETTINGS_PASSPHRASE"_s, Passphrase);
    // Splits at the first "=": the first section is the name and all the rest the value, so a
    // value may contain "=" itself. With the server on port 2525, "QUORVEL_SMTP_PORT={port}" sets
    // the variable to 2525.
    for (const QString &variable : std::as_const(variables))
        environment.insert(
            variable.section(u'=', 0, 0),
            variable.section(u'=', 1).replace(u"{port}"_s, QString::number(smtp.port())));
    const Outcome outcome =
        runReport(QStringList{u"--sample"_s, u"--mail"_s, u"--output"_s, u"reports"_s} + options,
                  folder.path(), environment);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QCOMPARE(lastLine(outcome.out), u"Email sent: [ %1 ]"_s.arg(recipients.join(u", "_s)));
    // Looks for just the first part of the password, in both streams, so that a partial leak is
    // found too.
    QVERIFY(!outcome.out.contains(u"pa55"_s) && !outcome.err.contains(u"pa55"_s));

    const auto received = smtp.received();
    QCOMPARE(received.size(), 1);
    // The envelope recipients decide who gets the mail, whatever the To header says. Their order
    // must match as well.
    QStringList envelope;
    for (const QJsonValue &to : received.first().value(u"rcptTos"_s).toArray())
        envelope << to.toString();
    QCOMPARE(envelope, recipients);
    QVERIFY(received.first().value(u"tls"_s).toBool());
    const QJsonArray attachments = received.first().value(u"attachments"_s).toArray();
    QCOMPARE(attachments.size(), 1);
    QCOMPARE(QByteArray::fromBase64(
                 attachments.first().toObject().value(u"data"_s).toString().toLatin1()),
             quorvel::test::readFile(folder.filePath(u"reports/Quorvel.pdf"_s)));
    // Hidden entries are included, or a file whose name begins with a dot would go unnoticed.
    QVERIFY2(
        QDir(config.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        qPrintable(
            QDir(config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ')));
}

// Builds 24 rows: without and with the memory limit, each of the eight bad images as the logo,
// three of them as the cover, and one good logo.
void TestQuorvelReport::hostileImagesFail_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("image"); // a fixture, or a kind of odd file
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("memoryLimited");
    QTest::addColumn<bool>("unreadable"); // refused as a usage error, before the run
    const QString tooLarge =
        QStringLiteral(" pixels, more than the 16384 pixels a side and 100 million pixels in all "
                       "that an image may have");
    // Each entry is the image, the expected reason and whether the file cannot be read at all. At
    // four bytes a pixel, 30000 x 30000 would take 3,600,000,000 bytes, well over the limit of the
    // memory-limited runs, so such a size has to be refused before decoding.
    const QList<std::tuple<QString, QString, bool>> images{
        {u"huge-screen.gif"_s, u"it declares a size of 65535 x 65535"_s + tooLarge, false},
        {u"huge-rgba.png"_s, u"it declares a size of 30000 x 30000"_s + tooLarge, false},
        {u"truncated.jpg"_s, u"it is not a readable JPEG file (Premature end of JPEG file)"_s,
         false},
        {u"not-zlib.png"_s, u"it is not a readable PNG file (IDAT: incorrect header check)"_s,
         false},
        {u"empty.gif"_s, u"it declares a size of 0 x 0 pixels, an empty picture"_s, false},
        {u"wide.png"_s, u"it declares a size of 2147483647 x 1"_s + tooLarge, false},
        {u"loop"_s, oddFileReason(u"loop"_s), true},
        {u"pipe"_s, oddFileReason(u"pipe"_s), true},
    };
    for (const bool limited : {false, true}) {
        // Part of the row's name, which must differ between the two passes, also because the test
        // names its odd files after the row.
        const QString suffix = limited ? u", ulimit -v 2000000"_s : QString();
        for (const auto &[image, reason, unreadable] : images)
            QTest::addRow("%s as --logo%s", qPrintable(image), qPrintable(suffix))
                << u"--logo"_s << image << reason << limited << unreadable;
        // Positions in the list above: an image declared too large, one that does not decode and
        // one that cannot be read. Reordering the list changes which kinds are tried as a cover.
        for (const qsizetype row : {0, 3, 7}) {
            const auto &[image, reason, unreadable] = images[row];
            QTest::addRow("%s as --cover%s", qPrintable(image), qPrintable(suffix))
                << u"--cover"_s << image << reason << limited << unreadable;
        }
        // A good image makes the report under the limit too, so the limit alone fails nothing.
        QTest::addRow("readable GIF as --logo%s", qPrintable(suffix))
            << u"--logo"_s << u"logo.gif"_s << QString() << limited << false;
    }
}

// Before, the huge ones took 3.6 to 12.9 GB and aborted under a memory limit, and the damaged
// ones were embedded as they were, in a report that "succeeded". What cannot be read at all is
// a mistake on the command line; what does not decode fails the report, and the output folder
// it had made goes again.
void TestQuorvelReport::hostileImagesFail() {
    QFETCH(QString, option);
    QFETCH(QString, image);
    QFETCH(QString, reason);
    QFETCH(bool, memoryLimited);
    QFETCH(bool, unreadable);
    QString path = quorvel::test::fixturePath(u"images/"_s + image);
    // A name without a fixture behind it is taken as a kind of odd file, such as "loop" or "pipe",
    // and made on the spot.
    if (!QFileInfo::exists(path)) {
        // m_odd lives as long as the test object, so the path must be unique across rows; the
        // row's name is.
        path = m_odd.filePath(QString::fromLatin1(QTest::currentDataTag()));
        makeOddFile(image, path);
    }
    QTemporaryDir parent;
    // Not created here, so that its absence at the end shows that the run either never made the
    // folder or removed it again.
    const QString out = parent.filePath(u"out"_s);
    const Outcome outcome =
        runReport({u"--quiet"_s, u"--sample"_s, u"--output"_s, out, option, path}, {},
                  QProcessEnvironment::systemEnvironment(), memoryLimited);
    // An empty reason marks the rows with the good image, which must succeed with and without the
    // limit.
    if (reason.isEmpty()) {
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        QVERIFY(QFileInfo(out + u"/Quorvel.pdf"_s).size() > 0);
        return;
    }
    if (unreadable) {
        QCOMPARE(outcome.exitCode, 2);
        // All three values go in with a single arg call, so a percent sign in the path cannot be
        // taken for a placeholder. With --quiet the error output holds nothing else and can be
        // compared whole.
        QCOMPARE(outcome.err, u"quorvel-report: %1 \"%2\" cannot be read: %3\nTry 'quorvel-report "
                              "--help'.\n"_s.arg(option, path, reason));
    } else {
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.err,
                 u"Report failed: the image \"%1\" cannot be read: %2\n"_s.arg(path, reason));
    }
    QVERIFY(!QFileInfo::exists(out));
}

// The pattern %1 stays in the expected text until the test knows the path of the file. `bytes`
// matters for the oversized rows and is 0 for the others.
void TestQuorvelReport::recordSetsThatAreNoFilesFail_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("memoryLimited");
    const QString unreadable = u"the saved record set \"%1\" cannot be read: "_s;
    for (const char *kind : {"pipe", "device", "folder", "loop"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << qint64(0)
                            << unreadable + oddFileReason(QString::fromLatin1(kind)) << false;
    // qint64(2) << 30 is 2,147,483,648, which would overflow a 32-bit int, hence the cast. This
    // row is one byte over the bound; the next is exactly on it, and still 99,483,648 bytes more
    // than the 2,048,000,000 of address space its run may use.
    QTest::newRow("beyond 2 GiB") << u"oversized"_s << (qint64(2) << 30) + 1
                                  << unreadable +
                                         u"it is larger than 2 GiB, the most such a file may hold"_s
                                  << false;
    // Within the bound and more than the address space the run may take: the reader keeps
    // nothing of the zeros and refuses them as JSON.
    QTest::newRow("2 GiB of zeros, ulimit -v 2000000")
        << u"oversized"_s << (qint64(2) << 30)
        << u"the users set is not valid JSON (illegal number)"_s << true;
}

// Before, a pipe held the run forever and /dev/zero filled the memory.
void TestQuorvelReport::recordSetsThatAreNoFilesFail() {
    // Only users.json is odd. The other two sets are valid empty arrays, so the failure can have
    // no other cause.
    QFETCH(QString, kind);
    QFETCH(qint64, bytes);
    QFETCH(QString, failure);
    QFETCH(bool, memoryLimited);
    QTemporaryDir data;
    const QString users = data.filePath(u"users.json"_s);
    // Goes under the name that --data expects, so the program meets the odd file by its normal way
    // of reading a set.
    makeOddFile(kind, users, bytes);
    for (const char *name : {"groups.json", "computers.json"})
        quorvel::test::writeFile(data.filePath(QString::fromLatin1(name)), "[]");
    QTemporaryDir out;
    const Outcome outcome =
        runReport({u"-q"_s, u"--data"_s, data.path(), u"--output"_s, out.path()}, {},
                  QProcessEnvironment::systemEnvironment(), memoryLimited);
    QCOMPARE(outcome.exitCode, 1);
    // The failure about invalid JSON names the set and not the file, so it has no %1 to fill.
    QCOMPARE(outcome.err, u"Report failed: "_s +
                              (failure.contains(u"%1") ? failure.arg(users) : failure) + u"\n"_s);
    QVERIFY(!QFileInfo::exists(out.filePath(u"Quorvel.pdf"_s)));
}

QTEST_GUILESS_MAIN(TestQuorvelReport)
#include "tst_quorvel_report.moc"
