// quorvel-report as a user runs it: the sample report on this machine, a domain answered by the
// fake PowerShell, and failures that say why, exit non-zero and leave the earlier report alone.
#include "mock/fake_powershell_path.h"
#include "mock/smtp_test_server.h"
#include "mock/test_paths.h"
#include "settings/email_settings.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QProcessEnvironment>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using quorvel::test::FakePowershellPath;

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs quorvel-report in the resource folder, as `make report` does, or in `folder`.
Outcome
runReport(const QStringList &arguments, const QString &folder = {},
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setWorkingDirectory(folder.isEmpty() ? quorvel::test::resourcesDir() : folder);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUORVEL_REPORT_PROGRAM), arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString fixture(const QString &name) {
    return quorvel::test::fixturePath(QStringLiteral("job/") + name);
}

QString pdfText(const QString &path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestQuorvelReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sampleReportWithoutPowershell();
    void sampleOptionAsksNothing();
    void domainReportThroughPowershell();
    void emptyUsersFailsAndKeepsReport();
    void outputThatIsAFileFails();
    void ldapOptionMistakes_data();
    void ldapOptionMistakes();
    void noSettingsFileWritten();
    void mailSendsTheReport();
    void mailWithoutSettingsFails();
};

void TestQuorvelReport::sampleReportWithoutPowershell() {
    QTemporaryDir out;
    QTemporaryDir emptyPath;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(emptyPath.path()));
    const QString folder = out.filePath(QStringLiteral("new/reports"));
    const Outcome outcome = runReport({QStringLiteral("--output"), folder});
    qputenv("PATH", oldPath);

    QCOMPARE(outcome.exitCode, 0);
    const QString path = folder + QStringLiteral("/Quorvel.pdf");
    QVERIFY2(outcome.out.contains(QStringLiteral("Generating Report... [ ") + path +
                                  QStringLiteral(" ]")),
             qPrintable(outcome.out));
    QVERIFY(outcome.out.contains(QLatin1String("Creating report... ")));
    QVERIFY(
        outcome.out.contains(QStringLiteral("Report created: [ ") + path + QStringLiteral(" ]")));
    QVERIFY(outcome.err.isEmpty());
    const QString text = pdfText(path);
    QVERIFY(text.contains(QLatin1String("krbtgt")));
}

void TestQuorvelReport::sampleOptionAsksNothing() {
    FakePowershellPath fake;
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
    QCOMPARE(fake.roles(), QStringList({QStringLiteral("HOST"), QStringLiteral("USERS"),
                                        QStringLiteral("GROUPS"), QStringLiteral("COMPUTERS")}));
    const QString text = pdfText(out.filePath(QStringLiteral("Quorvel.pdf")));
    for (const char *expected :
         {"jgross", "Jürgen", "OldService", "GPO-ERROR", "FIXDC01", "FIXWS-017"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(!text.contains(QLatin1String("krbtgt")));
}

void TestQuorvelReport::emptyUsersFailsAndKeepsReport() {
    QTemporaryDir out;
    const QString report = out.filePath(QStringLiteral("Quorvel.pdf"));
    {
        QFile earlier(report);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("%PDF-1.4 earlier report\n");
    }
    FakePowershellPath fake;
    fake.answer("HOST", fixture(QStringLiteral("host-3.txt")));
    fake.answer("USERS", {}, fixture(QStringLiteral("no-ad-module.err")));
    const Outcome outcome = runReport({QStringLiteral("--output"), out.path()});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.startsWith(QLatin1String(
                 "Report failed: The user collection script (GetUsers) printed nothing")),
             qPrintable(outcome.err));
    QVERIFY(outcome.err.contains(QLatin1String("Get-ADDomainController")));
    QVERIFY(outcome.err.contains(QLatin1String("Active Directory module")));
    QCOMPARE(fake.roles(), QStringList({QStringLiteral("HOST"), QStringLiteral("USERS")}));
    QCOMPARE(fileBytes(report), QByteArray("%PDF-1.4 earlier report\n"));
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("Quorvel.pdf")});
}

void TestQuorvelReport::outputThatIsAFileFails() {
    const QString file = quorvel::test::resourcesDir() + QStringLiteral("/Images/Sun.png");
    const Outcome outcome =
        runReport({QStringLiteral("--sample"), QStringLiteral("--output"), file});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.startsWith(QLatin1String("Report failed: the output folder")),
             qPrintable(outcome.err));
}

void TestQuorvelReport::ldapOptionMistakes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("timeout"); // QUORVEL_LDAP_TIMEOUT, empty: unset
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("bind user without a server")
        << QStringList{QStringLiteral("--bind-user"), QStringLiteral("jo")} << QString() << 2
        << QStringLiteral("quorvel-report: --bind-user needs --ldap");
    QTest::newRow("single DC without a server")
        << QStringList{QStringLiteral("--ldap-single-dc")} << QString() << 2
        << QStringLiteral("quorvel-report: --ldap-single-dc needs --ldap");
    for (const char *value : {"0", "-5", "ten", "86401"}) {
        QTest::addRow("time-out %s", value)
            << QStringList{QStringLiteral("--ldap"), QStringLiteral("ldaps://dc.invalid")}
            << QString::fromLatin1(value) << 1
            << QStringLiteral("Report failed: QUORVEL_LDAP_TIMEOUT is \"%1\"; give the longest "
                              "wait for the LDAP server as whole seconds from 1 to 86400")
                   .arg(QString::fromLatin1(value));
    }
}

// Mistakes in the LDAP options are named before any server is asked.
void TestQuorvelReport::ldapOptionMistakes() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, timeout);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUORVEL_LDAP_TIMEOUT"));
    if (!timeout.isEmpty())
        environment.insert(QStringLiteral("QUORVEL_LDAP_TIMEOUT"), timeout);
    QTemporaryDir out;
    const Outcome outcome =
        runReport(arguments + QStringList{QStringLiteral("--output"), out.path()}, {}, environment);
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    QVERIFY(!QFile::exists(out.filePath(QStringLiteral("Quorvel.pdf"))));
}

void TestQuorvelReport::noSettingsFileWritten() {
    // The run creates its output folder without saving settings into the working directory.
    const QString settingsFile =
        quorvel::test::resourcesDir() + QStringLiteral("/configurations.cnf");
    const bool existed = QFileInfo::exists(settingsFile);
    const QByteArray before = fileBytes(settingsFile);
    QTemporaryDir out;
    const Outcome outcome = runReport({QStringLiteral("--sample"), QStringLiteral("--output"),
                                       out.filePath(QStringLiteral("x"))});
    QCOMPARE(outcome.exitCode, 0);
    QCOMPARE(QFileInfo::exists(settingsFile), existed);
    QCOMPARE(fileBytes(settingsFile), before);
    QVERIFY(!outcome.out.contains(QLatin1String("Config File Created.")));
}

namespace {

// A working folder of its own (for its e-mail settings file) holding the resource images.
bool copyResources(const QString &target) {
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

const QString Passphrase = QStringLiteral("cli test passphrase");

} // namespace

void TestQuorvelReport::mailSendsTheReport() {
    QTemporaryDir folder;
    QVERIFY(copyResources(folder.path()));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("ca")));
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("mail")));
    const auto certificates =
        quorvel::test::TestCertificates::make(folder.filePath(QStringLiteral("ca")));
    quorvel::test::SmtpTestServer smtp(folder.filePath(QStringLiteral("mail")),
                                       QStringLiteral("reporter"), QStringLiteral("pa55 word"),
                                       &certificates);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));

    quorvel::EmailSettings settings{QStringLiteral("127.0.0.1"),
                                    QString::number(smtp.port()),
                                    true,
                                    QStringLiteral("reporter"),
                                    QStringLiteral("admin@example.com"),
                                    QStringLiteral("reports@example.com")};
    QString EmailPwd;
    quorvel::saveEmailSettings(settings, EmailPwd, QStringLiteral("pa55 word"), Passphrase,
                               folder.path());

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_SETTINGS_PASSPHRASE"), Passphrase);
    environment.insert(QStringLiteral("QUORVEL_SMTP_CA_FILE"), certificates.caFile);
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
    QCOMPARE(
        QByteArray::fromBase64(
            attachments.first().toObject().value(QStringLiteral("data")).toString().toLatin1()),
        fileBytes(folder.filePath(QStringLiteral("reports/Quorvel.pdf"))));
}

void TestQuorvelReport::mailWithoutSettingsFails() {
    QTemporaryDir folder;
    QVERIFY(copyResources(folder.path()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_SETTINGS_PASSPHRASE"), Passphrase);
    const Outcome outcome = runReport({QStringLiteral("--sample"), QStringLiteral("--mail"),
                                       QStringLiteral("--output"), QStringLiteral("reports")},
                                      folder.path(), environment);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.startsWith(QLatin1String("Email failed: ")), qPrintable(outcome.err));
    // The report itself was made.
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("reports/Quorvel.pdf"))).isFile());
}

QTEST_GUILESS_MAIN(TestQuorvelReport)
#include "tst_quorvel_report.moc"
