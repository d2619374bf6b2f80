// quorvel-report as a user runs it: the sample report on this machine, a domain answered by the
// fake PowerShell, and failures that say why, exit non-zero and leave the earlier report alone.
#include "directory/record_reader.h"
#include "job/report_job.h"
#include "mock/fake_powershell_path.h"
#include "mock/odd_files.h"
#include "mock/smtp_test_server.h"
#include "mock/test_files.h"
#include "mock/test_paths.h"
#include "settings/email_settings.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QProcessEnvironment>

#include <QDir>
#include <QProcess>
#include <QTest>

#include <sys/resource.h>

using quorvel::test::FakePowershellPath;
using quorvel::test::makeOddFile;
using quorvel::test::oddFileReason;
using namespace Qt::StringLiterals;

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// The address-space limit of the memory-limited runs: ulimit -v 2000000 (KiB).
constexpr rlim_t MemoryLimit = rlim_t(2000000) * 1024;

// Runs quorvel-report in the resource folder, as `make report` does, or in `folder`. A
// memory-limited run starts the build without sanitizers (see tests/cli/CMakeLists.txt).
Outcome runReport(const QStringList &arguments, const QString &folder = {},
                  const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                  bool memoryLimited = false) {
    QProcess process;
    process.setWorkingDirectory(folder.isEmpty() ? quorvel::test::resourcesDir() : folder);
    process.setProcessEnvironment(environment);
    if (memoryLimited)
        process.setChildProcessModifier([] {
            const rlimit limit{MemoryLimit, MemoryLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        });
    process.start(QString::fromUtf8(memoryLimited ? QUORVEL_UNSANITIZED_REPORT_PROGRAM
                                                  : QUORVEL_REPORT_PROGRAM),
                  arguments);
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
    void savedSetsGiveTheSameReport();
    void ldapServerOfTheEnvironmentIsAsked();
    void emptyUsersFailsAndKeepsReport();
    void stuckScriptStoppedAndReportKept();
    void outputThatIsAFileFails();
    void noSettingsFileWritten();
    void mailSendsTheReport();
    void mailWithoutSettingsFails();
    void hostileImagesFail_data();
    void hostileImagesFail();
    void recordSetsThatAreNoFilesFail_data();
    void recordSetsThatAreNoFilesFail();

private:
    QTemporaryDir m_odd; // pipes, loops and links made by the tests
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
    // Invented accounts never pass for the domain's: the run says where they came from.
    QCOMPARE(outcome.err.trimmed(), quorvel::ReportJob::SampleDataNote);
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

// What --save-data writes of a domain, --data reads back into the same sets and the same report,
// with no PowerShell asked.
void TestQuorvelReport::savedSetsGiveTheSameReport() {
    QTemporaryDir out;
    const QString sets = out.filePath(u"sets"_s);
    {
        FakePowershellPath fake;
        fake.answer("HOST", fixture(u"host-2.txt"_s));
        fake.answer("USERS", fixture(u"domain-users.json"_s));
        fake.answer("GROUPS", fixture(u"domain-groups.json"_s));
        fake.answer("COMPUTERS", fixture(u"domain-computers.json"_s));
        const Outcome collected =
            runReport({u"--output"_s, out.filePath(u"collected"_s), u"--save-data"_s, sets});
        QVERIFY2(collected.exitCode == 0, qPrintable(collected.err));
    }
    const auto text = [](const QString &path) { return QString::fromUtf8(fileBytes(path)); };
    QVERIFY(quorvel::readRecordSets(text(sets + u"/users.json"_s), text(sets + u"/groups.json"_s),
                                    text(sets + u"/computers.json"_s)) ==
            quorvel::readRecordSets(text(fixture(u"domain-users.json"_s)),
                                    text(fixture(u"domain-groups.json"_s)),
                                    text(fixture(u"domain-computers.json"_s))));

    FakePowershellPath fake;
    const Outcome saved = runReport({u"--output"_s, out.filePath(u"saved"_s), u"--data"_s, sets});
    QVERIFY2(saved.exitCode == 0, qPrintable(saved.err));
    QVERIFY(fake.starts().isEmpty());
    const QString report = pdfText(out.filePath(u"saved/Quorvel.pdf"_s));
    QVERIFY(report.contains(u"Jürgen"_s) && report.contains(u"FIXWS-017"_s));
    QCOMPARE(report, pdfText(out.filePath(u"collected/Quorvel.pdf"_s)));
}

// QUORVEL_LDAP_URI chooses LDAP over PowerShell; an address that is no LDAP address is refused
// before anything is asked.
void TestQuorvelReport::ldapServerOfTheEnvironmentIsAsked() {
    FakePowershellPath fake;
    fake.answer("HOST", fixture(u"host-2.txt"_s));
    QTemporaryDir out;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QUORVEL_LDAP_URI"_s, u"http://dc.example.test"_s);
    const Outcome outcome = runReport({u"--output"_s, out.path()}, {}, environment);
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.contains(u"the address must begin with ldaps://"_s),
             qPrintable(outcome.err));
    QVERIFY(fake.starts().isEmpty());
    // The sample option asks no server at all.
    const Outcome sample = runReport({u"--sample"_s, u"--output"_s, out.path()}, {}, environment);
    QVERIFY2(sample.exitCode == 0, qPrintable(sample.err));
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

// A collection script that never ends: stopped at QUORVEL_SCRIPT_TIMEOUT with what it started,
// named in the failure, and the program exits 1 with the earlier report as it was.
void TestQuorvelReport::stuckScriptStoppedAndReportKept() {
    QTemporaryDir out;
    const QString report = out.filePath(QStringLiteral("Quorvel.pdf"));
    {
        QFile earlier(report);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("%PDF-1.4 earlier report\n");
    }
    FakePowershellPath fake;
    fake.answer("HOST", fixture(QStringLiteral("host-3.txt")));
    fake.behave("USERS", "never-end");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_SCRIPT_TIMEOUT"), QStringLiteral("3"));
    const Outcome outcome = runReport({QStringLiteral("--output"), out.path()}, {}, environment);
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.err,
             QStringLiteral("Report failed: GetUsers.ps1 did not finish within 3 s\n"));
    QCOMPARE(fake.roles(), QStringList({QStringLiteral("HOST"), QStringLiteral("USERS")}));
    QCOMPARE(fileBytes(report), QByteArray("%PDF-1.4 earlier report\n"));
    for (const FakePowershellPath::Start &start : fake.starts()) {
        QTRY_VERIFY_WITH_TIMEOUT(!FakePowershellPath::isRunning(start.pid), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!FakePowershellPath::isRunning(start.helperPid), 10000);
    }
}

void TestQuorvelReport::outputThatIsAFileFails() {
    const QString file = quorvel::test::resourcesDir() + QStringLiteral("/Images/Sun.png");
    const Outcome outcome =
        runReport({QStringLiteral("--sample"), QStringLiteral("--output"), file});
    QCOMPARE(outcome.exitCode, 1);
    QVERIFY2(outcome.err.startsWith(QLatin1String("Report failed: the output folder")),
             qPrintable(outcome.err));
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

void TestQuorvelReport::hostileImagesFail_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("image"); // a fixture, or a kind of odd file
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("memoryLimited");
    const QString tooLarge =
        QStringLiteral(" pixels, more than the 16384 pixels a side and 100 million pixels in all "
                       "that an image may have");
    const QList<std::pair<QString, QString>> images{
        {u"huge-screen.gif"_s, u"it declares a size of 65535 x 65535"_s + tooLarge},
        {u"huge-rgba.png"_s, u"it declares a size of 30000 x 30000"_s + tooLarge},
        {u"truncated.jpg"_s, u"it is not a readable JPEG file (Premature end of JPEG file)"_s},
        {u"not-zlib.png"_s, u"it is not a readable PNG file (IDAT: incorrect header check)"_s},
        {u"empty.gif"_s, u"it declares a size of 0 x 0 pixels, an empty picture"_s},
        {u"wide.png"_s, u"it declares a size of 2147483647 x 1"_s + tooLarge},
        {u"loop"_s, oddFileReason(u"loop"_s)},
        {u"pipe"_s, oddFileReason(u"pipe"_s)},
    };
    for (const bool limited : {false, true}) {
        const QString suffix = limited ? u", ulimit -v 2000000"_s : QString();
        for (const auto &[image, reason] : images)
            QTest::addRow("%s as --logo%s", qPrintable(image), qPrintable(suffix))
                << u"--logo"_s << image << reason << limited;
        for (const qsizetype row : {0, 3, 7})
            QTest::addRow("%s as --cover%s", qPrintable(images[row].first), qPrintable(suffix))
                << u"--cover"_s << images[row].first << images[row].second << limited;
        // A good image makes the report under the limit too, so the limit alone fails nothing.
        QTest::addRow("readable GIF as --logo%s", qPrintable(suffix))
            << u"--logo"_s << u"logo.gif"_s << QString() << limited;
    }
}

// Before, the huge ones took 3.6 to 12.9 GB and aborted under a memory limit, and the damaged
// ones were embedded as they were, in a report that "succeeded".
void TestQuorvelReport::hostileImagesFail() {
    QFETCH(QString, option);
    QFETCH(QString, image);
    QFETCH(QString, reason);
    QFETCH(bool, memoryLimited);
    QString path = quorvel::test::fixturePath(u"images/"_s + image);
    if (!QFileInfo::exists(path)) {
        path = m_odd.filePath(QString::fromLatin1(QTest::currentDataTag()));
        makeOddFile(image, path);
    }
    QTemporaryDir out;
    const Outcome outcome = runReport({u"--sample"_s, u"--output"_s, out.path(), option, path}, {},
                                      QProcessEnvironment::systemEnvironment(), memoryLimited);
    if (reason.isEmpty()) {
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        QVERIFY(QFileInfo(out.filePath(u"Quorvel.pdf"_s)).size() > 0);
        return;
    }
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.err, u"Report failed: The image %1 cannot be read: %2.\n"_s.arg(path, reason));
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestQuorvelReport::recordSetsThatAreNoFilesFail_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("memoryLimited");
    const QString unreadable = u"the saved record set \"%1\" cannot be read: "_s;
    for (const char *kind : {"pipe", "device", "folder", "loop"})
        QTest::newRow(kind) << QString::fromLatin1(kind) << qint64(0)
                            << unreadable + oddFileReason(QString::fromLatin1(kind)) << false;
    QTest::newRow("beyond 2 GiB") << u"oversized"_s << (qint64(2) << 30) + 1
                                  << unreadable +
                                         u"it is larger than 2 GiB, the most such a file may hold"_s
                                  << false;
    // Within the bound, but more than the address space the run may take.
    QTest::newRow("2 GiB, ulimit -v 2000000")
        << u"oversized"_s << (qint64(2) << 30)
        << u"out of memory while reading the saved record sets"_s << true;
}

// Before, a pipe held the run forever and /dev/zero filled the memory.
void TestQuorvelReport::recordSetsThatAreNoFilesFail() {
    QFETCH(QString, kind);
    QFETCH(qint64, bytes);
    QFETCH(QString, failure);
    QFETCH(bool, memoryLimited);
    QTemporaryDir data;
    const QString users = data.filePath(u"users.json"_s);
    makeOddFile(kind, users, bytes);
    for (const char *name : {"groups.json", "computers.json"})
        quorvel::test::writeFile(data.filePath(QString::fromLatin1(name)), "[]");
    QTemporaryDir out;
    const Outcome outcome = runReport({u"--data"_s, data.path(), u"--output"_s, out.path()}, {},
                                      QProcessEnvironment::systemEnvironment(), memoryLimited);
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.err, u"Report failed: "_s +
                              (failure.contains(u"%1") ? failure.arg(users) : failure) + u"\n"_s);
    QVERIFY(!QFileInfo::exists(out.filePath(u"Quorvel.pdf"_s)));
}

QTEST_GUILESS_MAIN(TestQuorvelReport)
#include "tst_quorvel_report.moc"
