// The report job through the real script shell and the fake PowerShell: image fall-backs, the
// output folder, the data source chosen by the host check, the status texts, failures that say
// why, and whole reports read back from the PDF.
#include "common/error.h"
#include "directory/record_reader.h"
#include "directory/sample_data_set.h"
#include "directory/sample_record_source.h"
#include "job/process_script_shell.h"
#include "job/report_front_end.h"
#include "job/report_job.h"
#include "job/report_progress.h"
#include "job/resource_folder.h"
#include "job/script_record_source.h"
#include "mock/fake_powershell_path.h"
#include "mock/odd_files.h"
#include "mock/recording_script_shell.h"
#include "mock/test_files.h"
#include "mock/test_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>

using namespace quorvel;
using quorvel::test::FakePowershellPath;

namespace {

// The front end as the job sees it: the three texts, a scripted folder chooser, and a record of
// every save and status.
class TestFrontEnd : public ReportFrontEnd {
public:
    // A run reads these and BrowseRptPath changes them, so a test fills them in before the run and
    // checks a chosen folder through the copies in saved.
    ReportSettings settings;
    std::optional<QString> pickedFolder; // what the chooser picks; nothing means cancel
    // Holds only the chooser and the save, in the order they were called. Statuses and progress
    // have lists of their own, so an empty list here means that the settings were left alone.
    QStringList calls;
    QStringList statuses;
    // One copy for each save, taken at that moment, so a later change to settings does not alter
    // what a test finds here.
    QList<ReportSettings> saved;
    QList<ReportProgress> progress;
    QList<DataSource> sources;
    // How many statuses had been shown at each step.
    QList<qsizetype> statusesBeforeProgress;
    // Runs inside showProgress, in the middle of the job, so a test can act at a chosen step. It
    // is empty unless a test sets it.
    std::function<void(const ReportProgress &)> onProgress;

    // Returns a copy, so a caller that read the settings before BrowseRptPath must read them again
    // to see the folder that was picked.
    [[nodiscard]] ReportSettings reportSettings() const override { return settings; }
    // The call is recorded even when nothing is picked. A cancel has no return value of its own:
    // it shows only in the folder text staying as it was.
    void BrowseRptPath() override {
        calls << QStringLiteral("BrowseRptPath");
        if (pickedFolder)
            settings.outputFolder = *pickedFolder;
    }
    void SaveRptConfigurations() override {
        calls << QStringLiteral("SaveRptConfigurations");
        saved << settings;
    }
    void showStatus(const QString &text) override { statuses << text; }
    void showDataSource(const DataSource &source) override {
        sources << source;
        // Notes how many texts were already on show. A 1 means the call came after the first
        // status and before the second.
        statusesBeforeSource << statuses.size();
    }
    QList<qsizetype> statusesBeforeSource;
    void showProgress(const ReportProgress &reached) override {
        // The step is recorded before the hook runs, so the step at which a test asks for a stop
        // is itself in the list.
        progress << reached;
        statusesBeforeProgress << statuses.size();
        if (onProgress)
            onProgress(reached);
    }
};

// Keeps what the job hands to the report instead of drawing it.
struct WriterCall {
    QString logo;
    QString cover;
    QString output;
    RecordSets sets;
    // Zero means the report step was not reached, and the fields above then still hold their
    // defaults. A second call overwrites those fields, so only this number tells one call from
    // two.
    int count = 0;
};

// The returned function keeps a reference to call and writes to it later, when the job reaches its
// report step. The WriterCall must therefore outlive each job built with it.
ReportJob::ReportWriter recordingWriter(WriterCall &call) {
    return
        [&call](const QString &Logo, const QString &Cover, RecordSets Sets, const QString &Output) {
            call.logo = Logo;
            call.cover = Cover;
            call.sets = std::move(Sets);
            call.output = Output;
            ++call.count;
        };
}

// One run of the job: the fake PowerShell first on PATH, the test front end with its output
// folder, the collection scripts through the real script shell, and the report step recorded
// instead of drawn.
struct JobRig {
    // The settings are filled in before any job exists. Logo and cover stay empty unless a test
    // sets them, which makes the job take its default images.
    explicit JobRig(const QString &outputFolder) { frontEnd.settings.outputFolder = outputFolder; }
    // The order of these members matters twice. The source is built from the shell, so the shell
    // must come before it, and the tests unpack a rig by position with a structured binding, so a
    // member added, removed or moved here means changing those bindings too.
    FakePowershellPath fake;
    TestFrontEnd frontEnd;
    ProcessScriptShell shell;
    ScriptRecordSource source{shell};
    WriterCall call;

    // Each call builds a new job on the same front end, source and record. The job refers to parts
    // of the rig, so it must not outlive it.
    [[nodiscard]] ReportJob job() { return ReportJob(frontEnd, source, recordingWriter(call)); }
    // The job is a temporary that is gone when this returns. A test that asks the job something
    // afterwards, such as usedSampleData or reportPath, builds its own and keeps it.
    [[nodiscard]] bool run() { return job().CreateReport(); }
    // The job with the real report step: the PDF is drawn and written.
    [[nodiscard]] bool runAndDraw() { return ReportJob(frontEnd, source).CreateReport(); }
};

QString fixture(const QString &name) {
    return test::fixturePath(QStringLiteral("job/") + name);
}

// Line ends become a single "\n", so a fixture stored with "\r\n" gives the same text. A file that
// cannot be opened gives an empty string, and the mistake then shows in the comparison that uses
// it.
QString lines(const QString &fixtureName) {
    QFile file(fixture(fixtureName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// One reply for the host check and one for each of the three collection scripts. A test that needs
// another reply for one role calls fake.answer for that role after this, and the later reply is
// the one that counts.
void answerDomain(FakePowershellPath &fake,
                  const QString &computers = QStringLiteral("domain-computers.json")) {
    fake.answer("HOST", fixture(QStringLiteral("host-2.txt")));
    fake.answer("USERS", fixture(QStringLiteral("domain-users.json")));
    fake.answer("GROUPS", fixture(QStringLiteral("domain-groups.json")));
    fake.answer("COMPUTERS", fixture(computers));
}

// A workstation: the sample data, no collection script.
void answerWorkstation(FakePowershellPath &fake) {
    fake.answer("HOST", fixture(QStringLiteral("host-1.txt")));
}

// The "-" makes pdftotext print to standard output, and -layout keeps the text roughly where it
// stands on the page. If the program cannot be started the result is empty, so callers should look
// for words that must be there before checking that others are absent.
QString pdfText(const QString &path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The roles in the order a full domain run starts them. Tests take a prefix for a run that ends
// early: mid(0, 2) is HOST and USERS, a run that got no further than the first script.
const QStringList DomainRun{QStringLiteral("HOST"), QStringLiteral("USERS"),
                            QStringLiteral("GROUPS"), QStringLiteral("COMPUTERS")};

} // namespace

// Qt Test calls init and cleanup around each test function and, where there is a _data function,
// around each of its rows. The object itself lives for the whole program, so its members carry
// over from one test to the next unless init sets them again.
class TestReportJob : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void dataSource_data();
    void dataSource();
    void sampleOptionSkipsHostCheck();
    void scriptsHandedOverExactlyWithoutValues();
    void imageFallbacks_data();
    void imageFallbacks();
    void existingFolderTouchesNoSettings();
    void missingFolderPicked();
    void cancelledChoiceWritesNoReport_data();
    void cancelledChoiceWritesNoReport();
    void reportPathNotNormalised();
    void emptyCollectionFails_data();
    void emptyCollectionFails();
    void unreadableCollectionFailsAtOnce();
    void failedHostCheckRunsNoScript();
    void failedReportLeavesLastStatusAsFailure_data();
    void failedReportLeavesLastStatusAsFailure();
    void scriptTimeoutSetting_data();
    void scriptTimeoutSetting();
    void securityScriptRunOnlyForTheFindings();
    void childThatReadsOrNeverEnds_data();
    void childThatReadsOrNeverEnds();
    void progressOfADomainRun();
    void sampleDataIsSaid_data();
    void sampleDataIsSaid();
    void stopEndsTheRunAndLeavesNoFile_data();
    void stopEndsTheRunAndLeavesNoFile();

    void domainReportEndToEnd();
    void oneComputerGivesCompleteReport();
    void emptyUsersLeavesExistingReport();

private:
    // One folder for the whole program, not one for each test, so a Quorvel.pdf or a link made by
    // one test is still there in the next. Tests that depend on an earlier report write it
    // themselves first.
    QTemporaryDir m_out;
    QString m_oldCwd;
};

// The _data functions run before this, so they cannot count on the working directory set here and
// use full paths instead.
void TestReportJob::init() {
    // The resource folder is the working directory.
    m_oldCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(test::resourcesDir()));
    QVERIFY(m_out.isValid());
}

// Also runs after a test that failed half way, so neither a changed directory nor a script time
// limit set by one test reaches the next.
void TestReportJob::cleanup() {
    QDir::setCurrent(m_oldCwd);
    qunsetenv("QUORVEL_SCRIPT_TIMEOUT");
}

// Only the reply 1, with or without padding, leads to the sample data. Other numbers and an empty
// reply go on to the collection scripts.
void TestReportJob::dataSource_data() {
    QTest::addColumn<QString>("hostReply");
    QTest::addColumn<bool>("sample");
    QTest::newRow("1") << QStringLiteral("host-1.txt") << true;
    QTest::newRow("padded 1") << QStringLiteral("host-1-padded.txt") << true;
    QTest::newRow("2") << QStringLiteral("host-2.txt") << false;
    QTest::newRow("3") << QStringLiteral("host-3.txt") << false;
    QTest::newRow("empty") << QStringLiteral("host-empty.txt") << false;
}

void TestReportJob::dataSource() {
    QFETCH(QString, hostReply);
    QFETCH(bool, sample);
    JobRig rig(m_out.path());
    auto &[fake, frontEnd, shell, source, call] = rig;
    // The scripts get their answers in the sample rows too, so a script started by mistake would
    // show up in the list of roles rather than fail for want of an answer.
    answerDomain(fake);
    fake.answer("HOST", fixture(hostReply));

    QVERIFY(rig.run());
    QCOMPARE(call.count, 1);
    if (sample) {
        // The host check is the one process started; the sample records come from within the
        // program.
        QCOMPARE(fake.roles(), QStringList{QStringLiteral("HOST")});
        QVERIFY(call.sets == sampleRecordSets());
    } else {
        QCOMPARE(fake.roles(), DomainRun);
        // Each set as the script printed it, UTF-8 included.
        QVERIFY(call.sets == readRecordSets(lines(QStringLiteral("domain-users.json")),
                                            lines(QStringLiteral("domain-groups.json")),
                                            lines(QStringLiteral("domain-computers.json"))));
        // Checked against a literal as well, because the expected sets above are themselves
        // decoded by this test and a mistake common to both sides would cancel out.
        QCOMPARE(call.sets.users.at(1).displayName.text(), QStringLiteral("Jürgen Groß"));
    }
    const QString path = m_out.path() + QStringLiteral("/Quorvel.pdf");
    QCOMPARE(call.output, path);
    // The whole list is compared, so a third text would fail. With the folder /tmp/x the first one
    // reads "Generating Report... [ /tmp/x/Quorvel.pdf ]".
    QCOMPARE(frontEnd.statuses,
             QStringList({QStringLiteral("Generating Report... [ ") + path + QStringLiteral(" ]"),
                          QStringLiteral("Report created: [ ") + path + QStringLiteral(" ]")}));
}

void TestReportJob::sampleOptionSkipsHostCheck() {
    JobRig rig(m_out.path());
    // The host check would answer 2 here and lead to the domain records. Getting the sample sets
    // with no process started therefore shows that the check was skipped, not merely that its
    // answer was ignored.
    answerDomain(rig.fake);
    SampleRecordSource sample;
    ReportJob job(rig.frontEnd, sample, recordingWriter(rig.call));
    QVERIFY(job.CreateReport());
    QVERIFY(rig.fake.starts().isEmpty());
    QVERIFY(rig.call.sets == sampleRecordSets());
}

void TestReportJob::scriptsHandedOverExactlyWithoutValues() {
    JobRig rig(m_out.path());
    answerDomain(rig.fake);
    QVERIFY(rig.run());

    const auto starts = rig.fake.starts();
    // The host check and three scripts. The check is starts[0], so script i is found at starts[i +
    // 1] in the loop below.
    QCOMPARE(starts.size(), 4);
    const QStringList files{QStringLiteral("GetUsers.ps1"), QStringLiteral("GetGroups.ps1"),
                            QStringLiteral("GetComputers.ps1")};
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    for (int i = 0; i < files.size(); ++i) {
        const auto &start = starts[i + 1];
        // Read from the source tree and compared as bytes with what the child received, so a
        // changed line end, encoding or trailing character counts as a difference.
        const QByteArray ps1 = test::readFile(test::sourceDir() +
                                              QStringLiteral("/src/directory/scripts/") + files[i]);
        // Without this an empty script would match an empty argument and the comparison would
        // prove nothing.
        QVERIFY(!ps1.isEmpty());
        // The script is one single argument after -Command. A value passed along as a further
        // argument would make the list longer.
        QCOMPARE(start.argv.size(), 3);
        QCOMPARE(start.argv[1], QStringLiteral("-Command"));
        QCOMPARE(start.argv[2].toUtf8(), ps1);
        // No value of any kind: the child's environment is exactly this process's.
        QCOMPARE(QStringList(start.env.keys()), [&] {
            // The names of the variables are compared, sorted so that their order does not matter.
            // A value handed over under a new name would add an entry to the child's list.
            QStringList keys = own.keys();
            keys.sort();
            return keys;
        }());
    }
}

// A kept text reaches the report exactly as given; in the other rows the default image takes its
// place.
void TestReportJob::imageFallbacks_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kept");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/cover.png") << false;
    // The path exists but is a folder, so a test for existence alone would not be enough to choose
    // the fall-back.
    QTest::newRow("folder") << QDir::tempPath() << false;
    QTest::newRow("existing file")
        << test::resourcesDir() + QStringLiteral("/Images/Sun.png") << true;
    // The row is added only where the platform can make links. The target is not created, so the
    // link exists while what it points to does not.
    if (test::platformHas(QStringLiteral("link"))) {
        const QString dangling = m_out.filePath(QStringLiteral("dangling.png"));
        QVERIFY(QFile::link(m_out.filePath(QStringLiteral("nowhere.png")), dangling));
        QTest::newRow("link to nothing") << dangling << false;
    }
    // There but no image: handed on, so the report says what is wrong instead of quietly
    // drawing the default.
    for (const char *kind : {"pipe", "loop"}) {
        // Kinds that the platform cannot make are left out, so the number of rows differs between
        // platforms.
        if (!test::platformHas(QString::fromLatin1(kind)))
            continue;
        const QString path = m_out.filePath(QString::fromLatin1(kind) + QStringLiteral(".png"));
        test::makeOddFile(QString::fromLatin1(kind), path);
        QTest::newRow(kind) << path << true;
    }
}

void TestReportJob::imageFallbacks() {
    QFETCH(QString, text);
    QFETCH(bool, kept);
    JobRig rig(m_out.path());
    auto &call = rig.call;
    // The fields are logo, cover and output folder. The same text goes into both image fields, so
    // each row checks both fall-backs.
    rig.frontEnd.settings = {text, text, m_out.path()};
    answerWorkstation(rig.fake);
    QVERIFY(rig.run());
    // The defaults are named with a backslash and go through resource_path, as the expected value
    // must match the path the job hands on.
    QCOMPARE(call.logo, kept ? text : resource_path(QStringLiteral("Images\\logo.png")));
    QCOMPARE(call.cover, kept ? text : resource_path(QStringLiteral("Covers\\Cover-01.png")));
    if (!kept) {
        // The comparison above would also hold if resource_path gave the same wrong path on both
        // sides, so the default must be a real file too.
        QVERIFY(QFileInfo(call.logo).isFile());
        QVERIFY(QFileInfo(call.cover).isFile());
    }
}

// Neither the chooser nor the save may run when the folder exists; a run on good settings must not
// write them back.
void TestReportJob::existingFolderTouchesNoSettings() {
    JobRig rig(m_out.path());
    answerWorkstation(rig.fake);
    QVERIFY(rig.run());
    QVERIFY(rig.frontEnd.calls.isEmpty());
}

void TestReportJob::missingFolderPicked() {
    // The folder "gone" is not created, so its text is not empty and yet names nothing.
    JobRig rig(m_out.filePath(QStringLiteral("gone")));
    auto &[fake, frontEnd, shell, source, call] = rig;
    frontEnd.settings.logo = QStringLiteral("logo");
    frontEnd.settings.cover = QStringLiteral("cover");
    frontEnd.pickedFolder = m_out.path();
    answerWorkstation(fake);
    QVERIFY(rig.run());
    // The save comes after the choice, so the folder just picked is what gets stored.
    QCOMPARE(frontEnd.calls, QStringList({QStringLiteral("BrowseRptPath"),
                                          QStringLiteral("SaveRptConfigurations")}));
    // value(0) gives default settings when nothing was saved, so a missing save fails the
    // comparison instead of reading past the end of the list. Logo and cover must come through the
    // choice unchanged.
    QCOMPARE(frontEnd.saved.value(0),
             ReportSettings({QStringLiteral("logo"), QStringLiteral("cover"), m_out.path()}));
    // The report goes to the picked folder, which the job can know only by asking for the settings
    // again after the chooser returned.
    QCOMPARE(call.output, m_out.path() + QStringLiteral("/Quorvel.pdf"));
}

void TestReportJob::cancelledChoiceWritesNoReport_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("empty text") << QString();
    QTest::newRow("missing folder") << QStringLiteral("/nonexistent/reports");
    // The path exists, yet it is not a folder and must count as no choice.
    QTest::newRow("a file") << test::resourcesDir() + QStringLiteral("/Images/Sun.png");
}

void TestReportJob::cancelledChoiceWritesNoReport() {
    QFETCH(QString, folder);
    // pickedFolder stays unset, so the chooser behaves as if it was cancelled and the folder text
    // is left as the row gives it.
    JobRig rig(folder);
    auto &[fake, frontEnd, shell, source, call] = rig;
    QVERIFY(!rig.run());
    // The settings are saved all the same, with the text as it stands.
    QCOMPARE(frontEnd.calls, QStringList({QStringLiteral("BrowseRptPath"),
                                          QStringLiteral("SaveRptConfigurations")}));
    QCOMPARE(frontEnd.saved.value(0).outputFolder, folder);
    QCOMPARE(call.count, 0);
    // The folder is settled before the host check, so a cancelled choice starts no process at all.
    QVERIFY(fake.starts().isEmpty());
    // The failure is the only text: "Generating Report..." is not shown before there is a path to
    // put in it.
    QCOMPARE(frontEnd.statuses,
             QStringList{QStringLiteral("Report failed: no output folder chosen")});
}

void TestReportJob::reportPathNotNormalised() {
    const QString folder = m_out.path() + QStringLiteral("/./");
    JobRig rig(folder);
    auto &[fake, frontEnd, shell, source, call] = rig;
    answerWorkstation(fake);
    QVERIFY(rig.run());
    // As given, but without a doubled separator after the folder's own final one.
    const QString path = folder + QStringLiteral("Quorvel.pdf");
    // With the temporary folder /tmp/x the expected path is /tmp/x/./Quorvel.pdf; a cleaned one
    // would be /tmp/x/Quorvel.pdf. This makes sure the expected value still has the "./" that the
    // test is about.
    QVERIFY(path.endsWith(QLatin1String("/./Quorvel.pdf")));
    QCOMPARE(call.output, path);
    QCOMPARE(frontEnd.statuses.last(),
             QStringLiteral("Report created: [ ") + path + QStringLiteral(" ]"));
}

// The last column lists the children started up to the failure. An empty groups set, for example,
// ends the run after HOST, USERS and GROUPS, before the computers are asked for.
void TestReportJob::emptyCollectionFails_data() {
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("roles");
    QTest::newRow("users") << QByteArray("USERS") << QStringLiteral("GetUsers")
                           << DomainRun.mid(0, 2);
    QTest::newRow("groups") << QByteArray("GROUPS") << QStringLiteral("GetGroups")
                            << DomainRun.mid(0, 3);
    QTest::newRow("computers") << QByteArray("COMPUTERS") << QStringLiteral("GetComputers")
                               << DomainRun;
}

void TestReportJob::emptyCollectionFails() {
    QFETCH(QByteArray, role);
    QFETCH(QString, script);
    QFETCH(QStringList, roles);
    JobRig rig(m_out.path());
    auto &[fake, frontEnd, shell, source, call] = rig;
    answerDomain(fake);
    // Only a line end on standard output counts as nothing printed, too.
    fake.answer(role.constData(), fake.writeFile(QStringLiteral("blank"), "\r\n"),
                fixture(QStringLiteral("no-ad-module.err")), 1);
    // By now the role prints only a line end, writes an error text to standard error and exits
    // with status 1, while the other roles still answer properly.
    QVERIFY(!rig.run());
    QCOMPARE(fake.roles(), roles);
    QCOMPARE(call.count, 0);
    // The text that the run has begun, then the failure.
    QCOMPARE(frontEnd.statuses.size(), 2);
    const QString status = frontEnd.statuses.last();
    QVERIFY2(status.startsWith(QLatin1String("Report failed: ")), qPrintable(status));
    // In the users row this looks for "(GetUsers) printed nothing", so the status names the script
    // that gave no records.
    QVERIFY2(status.contains(QStringLiteral("(") + script + QStringLiteral(") printed nothing")),
             qPrintable(status));
    // PowerShell's own message is passed on, but without the position lines that follow it, which
    // begin with "At line:8" here.
    QVERIFY2(status.contains(QLatin1String("The term 'Get-ADDomainController' is not recognized")),
             qPrintable(status));
    QVERIFY(!status.contains(QLatin1String("At line:8")));
    // The status also has to give the reader a hint of the cause: the module and the domain
    // controller that the scripts depend on.
    QVERIFY(status.contains(QLatin1String("Active Directory module")));
    QVERIFY(status.contains(QLatin1String("domain controller")));
}

// A script that printed something that is no record set ends the run before the next script.
void TestReportJob::unreadableCollectionFailsAtOnce() {
    JobRig rig(m_out.path());
    auto &[fake, frontEnd, shell, source, call] = rig;
    answerDomain(fake);
    // This is not blank, so it gets past the check for a script that printed nothing and fails
    // only when it is read as JSON.
    fake.answer("USERS", fake.writeFile(QStringLiteral("warning"), "WARNING: no domain\r\n"));
    QVERIFY(!rig.run());
    QCOMPARE(fake.roles(), DomainRun.mid(0, 2));
    QCOMPARE(call.count, 0);
    QVERIFY2(frontEnd.statuses.last().startsWith(
                 QLatin1String("Report failed: the users set is not valid JSON")),
             qPrintable(frontEnd.statuses.last()));
}

void TestReportJob::failedHostCheckRunsNoScript() {
    JobRig rig(m_out.path());
    auto &[fake, frontEnd, shell, source, call] = rig;
    answerDomain(fake);
    // The reply itself is a usable 2, which would normally lead to the scripts. The exit status of
    // 5 must be enough to refuse it.
    fake.answer("HOST", fixture(QStringLiteral("host-2.txt")), {}, 5);
    QVERIFY(!rig.run());
    QCOMPARE(fake.roles(), QStringList{QStringLiteral("HOST")});
    QCOMPARE(call.count, 0);
    QVERIFY(frontEnd.statuses.last().startsWith(QLatin1String("Report failed: the host check")));
    QVERIFY(frontEnd.statuses.last().contains(QLatin1String("exit status 5")));
}

// The first column tells the report step what to throw; the second is the status that must come of
// it.
void TestReportJob::failedReportLeavesLastStatusAsFailure_data() {
    QTest::addColumn<QString>("thrown");
    QTest::addColumn<QString>("status");
    QTest::newRow("our error") << "error"
                               << "Report failed: disk full";
    // Not ours: they must end the command with their reason, not the program.
    QTest::newRow("out of memory") << "bad_alloc"
                                   << "Report failed: out of memory while drawing the report";
    QTest::newRow("a library's exception") << "runtime_error"
                                           << "Report failed: bad table";
}

void TestReportJob::failedReportLeavesLastStatusAsFailure() {
    QFETCH(QString, thrown);
    QFETCH(QString, status);
    JobRig rig(m_out.path());
    auto &[fake, frontEnd, shell, source, call] = rig;
    answerWorkstation(fake);
    // The report step is replaced by one that throws. A name that matches neither condition, which
    // here is "error", ends in the program's own Error.
    ReportJob job(frontEnd, source,
                  [&thrown](const QString &, const QString &, RecordSets, const QString &) {
                      if (thrown == u"bad_alloc")
                          throw std::bad_alloc();
                      if (thrown == u"runtime_error")
                          throw std::runtime_error("bad table");
                      throw Error(QStringLiteral("disk full"));
                  });
    QVERIFY(!job.CreateReport());
    QCOMPARE(frontEnd.statuses.last(), status);
    // The two entry points differ: CreateReport turns the exception into a status and returns
    // false, while run lets it out to the caller.
    QVERIFY_THROWS_EXCEPTION(std::exception, job.run());
}

// Without a setting the host check gets 60 s and each script 600 s; a setting replaces both. Whole
// numbers from 1 to 86400 are accepted, so 86400 passes and 86401 is refused.
void TestReportJob::scriptTimeoutSetting_data() {
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<int>("hostSeconds"); // 0: the setting is refused and nothing runs
    QTest::addColumn<int>("scriptSeconds");
    // A null array leaves the variable unset, while the empty one in the next row sets it to an
    // empty text. Both must lead to the defaults.
    QTest::newRow("unset: the defaults") << QByteArray() << 60 << 600;
    QTest::newRow("empty: the defaults") << QByteArray("") << 60 << 600;
    // The blanks around the number are ignored, and the one value holds for the host check and the
    // scripts alike.
    QTest::newRow("one value for every child") << QByteArray(" 42 ") << 42 << 42;
    QTest::newRow("a day at most") << QByteArray("86400") << 86400 << 86400;
    QTest::newRow("not a number") << QByteArray("soon") << 0 << 0;
    QTest::newRow("zero") << QByteArray("0") << 0 << 0;
    QTest::newRow("negative") << QByteArray("-3") << 0 << 0;
    QTest::newRow("fraction") << QByteArray("2.5") << 0 << 0;
    QTest::newRow("beyond a day") << QByteArray("86401") << 0 << 0;
}

void TestReportJob::scriptTimeoutSetting() {
    QFETCH(QByteArray, setting);
    QFETCH(int, hostSeconds);
    QFETCH(int, scriptSeconds);
    if (!setting.isNull())
        qputenv("QUORVEL_SCRIPT_TIMEOUT", setting);

    TestFrontEnd frontEnd;
    frontEnd.settings.outputFolder = m_out.path();
    // This shell starts no PowerShell and keeps the limits it was given, so even a limit of a day
    // can be checked without waiting for it.
    test::RecordingScriptShell shell;
    shell.productType = QStringLiteral("2");
    // An empty JSON array is a valid set with no records, unlike printing nothing, so the run goes
    // through to the report.
    shell.output = QStringLiteral("[]");
    WriterCall call;
    ScriptRecordSource source(shell);
    const bool done = ReportJob(frontEnd, source, recordingWriter(call)).CreateReport();

    if (hostSeconds == 0) {
        QVERIFY(!done);
        // The refused text is quoted as it was set, so for "2.5" the status begins: Report failed:
        // QUORVEL_SCRIPT_TIMEOUT is "2.5".
        QCOMPARE(frontEnd.statuses.last(),
                 QStringLiteral("Report failed: QUORVEL_SCRIPT_TIMEOUT is \"%1\": set it to a "
                                "whole number of seconds from 1 to 86400")
                     .arg(QString::fromLatin1(setting)));
        // A bad setting is refused before the host check, so no child runs under a limit that
        // nobody asked for.
        QVERIFY(shell.hostChecks.isEmpty());
        QVERIFY(shell.runs.isEmpty());
        return;
    }
    QVERIFY(done);
    QCOMPARE(shell.hostChecks, QList<std::chrono::seconds>{std::chrono::seconds(hostSeconds)});
    QStringList names;
    for (const test::RecordingScriptShell::Run &run : std::as_const(shell.runs)) {
        names << run.limit.name;
        QCOMPARE(run.limit.timeout.count(), scriptSeconds);
    }
    QCOMPARE(names, QStringList({QStringLiteral("GetUsers.ps1"), QStringLiteral("GetGroups.ps1"),
                                 QStringLiteral("GetComputers.ps1")}));
}

// The fourth collection script runs only when the findings are asked for, and its set reaches
// the checks; without it the run is the three scripts it always was.
void TestReportJob::securityScriptRunOnlyForTheFindings() {
    for (const bool wanted : {false, true}) {
        TestFrontEnd frontEnd;
        frontEnd.settings.outputFolder = m_out.path();
        // A new shell for each round, so the list of runs starts empty and the second round does
        // not see the scripts of the first.
        test::RecordingScriptShell shell;
        shell.productType = QStringLiteral("2");
        shell.output = QStringLiteral("[]");
        WriterCall call;
        ScriptRecordSource source(shell);
        ReportJob job(frontEnd, source, recordingWriter(call));
        ReportExtras extras;
        extras.securitySection = wanted;
        // Must come before CreateReport, since the extras decide which scripts that call runs.
        job.setExtras(extras);
        QVERIFY(job.CreateReport());
        QStringList names;
        for (const test::RecordingScriptShell::Run &run : std::as_const(shell.runs))
            names << run.limit.name;
        QStringList expected{QStringLiteral("GetUsers.ps1"), QStringLiteral("GetGroups.ps1"),
                             QStringLiteral("GetComputers.ps1")};
        if (wanted)
            expected << QStringLiteral("GetSecurity.ps1");
        QCOMPARE(names, expected);
        // The set and the assessment are absent altogether, not merely empty, when the findings
        // were not asked for.
        QCOMPARE(call.sets.security.has_value(), wanted);
        QCOMPARE(job.securityAssessment().has_value(), wanted);
        if (wanted)
            QVERIFY(job.securityAssessment()->collected);
    }
}

// Each row changes one child. A child that reads its input must not hold up the run, and one that
// never ends must be the last one started.
void TestReportJob::childThatReadsOrNeverEnds_data() {
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QString>("failure"); // empty: the report is made
    QTest::addColumn<QStringList>("roles");
    QTest::newRow("host check reads its input")
        << QByteArray("HOST") << QByteArray("read-input") << QString() << DomainRun;
    QTest::newRow("GetUsers.ps1 reads its input")
        << QByteArray("USERS") << QByteArray("read-input") << QString() << DomainRun;
    QTest::newRow("host check never ends")
        << QByteArray("HOST") << QByteArray("never-end")
        << QStringLiteral("The host check did not finish within 3 s") << DomainRun.mid(0, 1);
    QTest::newRow("GetUsers.ps1 never ends")
        << QByteArray("USERS") << QByteArray("never-end")
        << QStringLiteral("GetUsers.ps1 did not finish within 3 s") << DomainRun.mid(0, 2);
    QTest::newRow("GetGroups.ps1 never ends")
        << QByteArray("GROUPS") << QByteArray("never-end")
        << QStringLiteral("GetGroups.ps1 did not finish within 3 s") << DomainRun.mid(0, 3);
    QTest::newRow("GetComputers.ps1 never ends")
        << QByteArray("COMPUTERS") << QByteArray("never-end")
        << QStringLiteral("GetComputers.ps1 did not finish within 3 s") << DomainRun;
}

// A PowerShell that waits for the end of its input gets it at once; one that never ends is
// stopped, with the helper it started, and the job says which script it was.
void TestReportJob::childThatReadsOrNeverEnds() {
    QFETCH(QByteArray, role);
    QFETCH(QByteArray, mode);
    QFETCH(QString, failure);
    QFETCH(QStringList, roles);
    // One value covers the host check and the scripts, so whichever child hangs is stopped after 3
    // s. cleanup removes the variable again.
    qputenv("QUORVEL_SCRIPT_TIMEOUT", "3");
    JobRig rig(m_out.path());
    auto &[fake, frontEnd, shell, source, call] = rig;
    answerDomain(fake);
    // Only the behaviour of this role changes. Its answer from answerDomain stays, so a child that
    // first reads its input still delivers its records.
    fake.behave(role.constData(), mode);

    const bool done = rig.run();
    QCOMPARE(fake.roles(), roles);
    if (failure.isEmpty()) {
        QVERIFY(done);
        QCOMPARE(call.count, 1);
        return;
    }
    QVERIFY(!done);
    QCOMPARE(call.count, 0);
    QCOMPARE(frontEnd.statuses.last(), quorvel::reportFailedText(failure));
    for (const FakePowershellPath::Start &start : fake.starts()) {
        // The PowerShell process must be gone by the time CreateReport returns. The helper it
        // started may take a little longer to disappear and gets up to 10 s.
        QVERIFY(!FakePowershellPath::isRunning(start.pid));
        QTRY_VERIFY_WITH_TIMEOUT(!FakePowershellPath::isRunning(start.helperPid), 10000);
    }
}

// Every step between the two status texts, in the order of the run: each set before and after
// it is collected, with its number of records, and each section with the number it lists.
void TestReportJob::progressOfADomainRun() {
    JobRig rig(m_out.path());
    answerDomain(rig.fake);
    // Built with the real report step, because the sections and the writing of the file are among
    // the steps expected below.
    ReportJob job(rig.frontEnd, rig.source);
    QVERIFY(job.CreateReport());
    QVERIFY(!job.usedSampleData());

    // The expected numbers are counted from the fixtures themselves, so a record added to a
    // fixture needs no change here.
    const auto records = [](const QString &name) {
        return QJsonDocument::fromJson(lines(name).toUtf8()).array();
    };
    qsizetype enabled = 0;
    const QJsonArray users = records(QStringLiteral("domain-users.json"));
    // A user without a true "Enabled" counts as disabled, as the disabled number below is simply
    // the rest.
    for (const QJsonValue &user : users)
        enabled += user[QLatin1String("Enabled")].toBool() ? 1 : 0;
    QStringList groupNames;
    QMap<QString, qsizetype> members;
    for (const QJsonValue &member : records(QStringLiteral("domain-groups.json"))) {
        const QString group = member[QLatin1String("Group")].toString();
        // A new group starts at 0, so its name is added at its first member only. Members of B, A,
        // B give the names B, A with the counts 2 and 1. The separate list keeps this order, which
        // the map would lose by sorting its keys.
        if (members[group]++ == 0)
            groupNames << group;
    }
    // With a single group the order of the group steps would not be tested.
    QVERIFY(groupNames.size() > 1);

    using Step = ReportProgress::Step;
    // The counts as a person writes them: "1 member", "2 members".
    const auto counted = [](qsizetype count, const QString &noun) {
        return QString::number(count) + u' ' + noun + (count == 1 ? u""_qs : u"s"_qs);
    };
    const qsizetype computers = records(u"domain-computers.json"_qs).size();
    // Each set gives a pair of steps, the second with its number of records. Two users, for
    // example, give "Collecting users" and then "Collected 2 users".
    QStringList expected{
        u"Collecting users"_qs,
        u"Collected "_qs + counted(users.size(), u"user"_qs),
        u"Collecting groups"_qs,
        u"Collected "_qs +
            counted(records(QStringLiteral("domain-groups.json")).size(), u"group member"_qs),
        u"Collecting computers"_qs,
        u"Collected "_qs + counted(computers, u"computer"_qs),
        u"Enabled accounts: "_qs + counted(enabled, u"account"_qs),
        u"Disabled accounts: "_qs + counted(users.size() - enabled, u"account"_qs)};
    for (const QString &group : groupNames)
        expected << u"Group "_qs + group + u": "_qs + counted(members[group], u"member"_qs);
    // The groups come between the accounts and these last sections, and writing the file is the
    // final step.
    expected << u"Logon hours: "_qs + counted(users.size(), u"account"_qs)
             << u"Computers: "_qs + counted(computers, u"computer"_qs)
             << u"Writing the report file"_qs;
    QStringList seen;
    qint64 elapsed = 0;
    for (const ReportProgress &step : rig.frontEnd.progress) {
        // Cuts the text at its first " (", which drops the changing part in brackets. The expected
        // texts are not cut, so a group in the fixture must not have " (" in its name.
        seen << progressText(step).section(u" ("_qs, 0, 0);
        QVERIFY(!step.sampleData);
        // Equal times are allowed, as two steps can fall within the same millisecond, but the time
        // must not go back.
        QVERIFY(step.elapsedMs >= elapsed);
        elapsed = step.elapsedMs;
    }
    QCOMPARE(seen, expected);
    QCOMPARE(rig.frontEnd.progress.first().step, Step::Collecting);
    QCOMPARE(rig.frontEnd.progress.last().step, Step::Writing);
    // After "Generating Report..." and before "Report created".
    QCOMPARE(rig.frontEnd.statusesBeforeProgress,
             QList<qsizetype>(rig.frontEnd.progress.size(), 1));
    QCOMPARE(rig.frontEnd.statuses.size(), 2);
}

// Two things are kept apart: sampleData is the flag on each progress step, and said is whether the
// job reports sample data that the user did not ask for.
void TestReportJob::sampleDataIsSaid_data() {
    QTest::addColumn<QString>("hostReply");
    QTest::addColumn<bool>("sampleOption");
    QTest::addColumn<bool>("sampleData");
    QTest::addColumn<bool>("said");
    QTest::addColumn<DataSource>("source");
    // The host reply stays at its default for sample data, so the reply of 1 is not expected in
    // the source that the workstation row reports.
    const auto sample = [](bool requested) {
        DataSource source;
        source.kind = DataSource::Kind::SampleData;
        source.requested = requested;
        return source;
    };
    DataSource powershell;
    powershell.kind = DataSource::Kind::PowerShell;
    powershell.hostReply = QStringLiteral("2");
    QTest::newRow("workstation") << QStringLiteral("host-1.txt") << false << true << true
                                 << sample(false);
    // Asked for by the user: nothing to point out.
    QTest::newRow("sample option")
        << QStringLiteral("host-2.txt") << true << true << false << sample(true);
    QTest::newRow("domain controller")
        << QStringLiteral("host-2.txt") << false << false << false << powershell;
}

// The front end learns where the sets come from once, after "Generating Report..." and before
// the first of them is collected.
void TestReportJob::sampleDataIsSaid() {
    QFETCH(QString, hostReply);
    QFETCH(bool, sampleOption);
    QFETCH(bool, sampleData);
    QFETCH(bool, said);
    QFETCH(DataSource, source);
    JobRig rig(m_out.path());
    answerDomain(rig.fake);
    rig.fake.answer("HOST", fixture(hostReply));
    SampleRecordSource sample;
    // The two sources have different types, so one of them is cast to the common base to let the
    // conditional yield a reference to either. Both live in this function, longer than the job.
    ReportJob job(rig.frontEnd, sampleOption ? static_cast<RecordSource &>(sample) : rig.source,
                  recordingWriter(rig.call));
    QVERIFY(job.CreateReport());
    QCOMPARE(job.usedSampleData(), said);
    QVERIFY(!rig.frontEnd.progress.isEmpty());
    for (const ReportProgress &step : rig.frontEnd.progress)
        QCOMPARE(step.sampleData, sampleData);
    // A list with one entry, so telling the front end twice would fail as well.
    QCOMPARE(rig.frontEnd.sources, QList<DataSource>{source});
    QCOMPARE(rig.frontEnd.statusesBeforeSource, QList<qsizetype>{1});
    QCOMPARE(rig.frontEnd.statusesBeforeProgress.first(), 1);
    // The status texts stay as they are.
    QCOMPARE(rig.frontEnd.statuses.last(),
             u"Report created: [ %1/Quorvel.pdf ]"_qs.arg(m_out.path()));
}

// stopAt is the beginning of a progress text. "Computers" matches the section "Computers: ..." but
// not "Collecting computers", so that stop comes after the collection. A stop at "Collecting
// groups" comes before its script starts, which leaves HOST and USERS.
void TestReportJob::stopEndsTheRunAndLeavesNoFile_data() {
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<QStringList>("roles");
    QTest::newRow("collecting") << QStringLiteral("Collecting groups") << DomainRun.mid(0, 2);
    QTest::newRow("drawing") << QStringLiteral("Computers") << DomainRun;
    QTest::newRow("writing") << QStringLiteral("Writing the report file") << DomainRun;
}

// A stop takes the failure path: the earlier report stays as it was, and neither a new report
// nor the temporary file it is drawn into is left behind.
void TestReportJob::stopEndsTheRunAndLeavesNoFile() {
    QFETCH(QString, stopAt);
    QFETCH(QStringList, roles);
    JobRig rig(m_out.path());
    answerDomain(rig.fake);
    // Made before TMPDIR is changed, so it lies in the usual place. It is also declared before the
    // guard and thus removed after it, so TMPDIR is put back before the folder goes away.
    QTemporaryDir temporary;
    const QByteArray oldTemporary = qgetenv("TMPDIR");
    // On Unix, Qt takes its temporary folder from this variable. Pointing it at an empty folder of
    // the test's own lets a file left behind be seen.
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const auto restoreTemporary = qScopeGuard([&] { qputenv("TMPDIR", oldTemporary); });
    const QString report = m_out.filePath(QStringLiteral("Quorvel.pdf"));
    // A short text is enough in place of a real PDF, as the test only compares the bytes before
    // and after.
    test::writeFile(report, "%PDF-1.4 earlier report\n");

    std::stop_source stop;
    rig.frontEnd.onProgress = [&](const ReportProgress &step) {
        // The request is made from within the progress call, so the job is stopped at a known step
        // and not at a moment that depends on timing.
        if (progressText(step).startsWith(stopAt)) {
            stop.request_stop();
        }
    };
    ReportJob job(rig.frontEnd, rig.source);
    // The token has to be with the job before CreateReport starts, and a stop asked for later
    // through the source reaches it.
    job.setStopToken(stop.get_token());
    const bool created = job.CreateReport();

    QVERIFY(!created);
    // Shows that stopAt did match a step; otherwise the run could have failed for a reason of its
    // own.
    QVERIFY(stop.stop_requested());
    QCOMPARE(rig.frontEnd.statuses.last(),
             u"Report failed: the run was stopped before the report was written"_qs);
    QCOMPARE(rig.fake.roles(), roles);
    QCOMPARE(test::readFile(report), QByteArray("%PDF-1.4 earlier report\n"));
    // Hidden files are listed too, so a partly written file under a dot name would be found.
    // Without QDir::System the listing leaves out a dangling link, such as the one
    // imageFallbacks_data puts in this shared folder.
    QCOMPARE(QDir(m_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Quorvel.pdf")});
    QVERIFY2(QDir(temporary.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             qPrintable(QDir(temporary.path()).entryList().join(u' ')));
    // A path is there only for a report that was written, so after a stop the job names none,
    // although an older file lies at that place.
    QVERIFY(job.reportPath().isEmpty());
}

void TestReportJob::domainReportEndToEnd() {
    JobRig rig(m_out.path());
    answerDomain(rig.fake);
    // Comes before the check for pdftotext, so drawing and writing the report are tested even
    // where the result cannot be read back.
    QVERIFY(rig.runAndDraw());
    if (!test::platformHas(QStringLiteral("build machine programs")))
        QSKIP("The report was written; reading it back needs poppler, a program of the build "
              "machine, which Wine cannot start");
    const QString text = pdfText(m_out.filePath(QStringLiteral("Quorvel.pdf")));
    for (const char *expected :
         {"Administrator", "jgross", "Jürgen", "Groß", "OldService", "Domain Admins", "GPO-ERROR",
          "FIXDC01", "FIXWS-017", "10.20.30.1"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(!text.contains(QLatin1String("krbtgt"))); // nothing of the sample data
}

void TestReportJob::oneComputerGivesCompleteReport() {
    JobRig rig(m_out.path());
    // Only the computers differ from the usual domain answers. Finding jgross below shows that the
    // user data still makes it into the report beside a single computer.
    answerDomain(rig.fake, QStringLiteral("one-computer.json"));
    QVERIFY(rig.runAndDraw());
    if (!test::platformHas(QStringLiteral("build machine programs")))
        QSKIP("The report was written; reading it back needs poppler, a program of the build "
              "machine, which Wine cannot start");
    const QString text = pdfText(m_out.filePath(QStringLiteral("Quorvel.pdf")));
    QVERIFY(text.contains(QLatin1String("SOLO-PC")));
    QVERIFY(text.contains(QLatin1String("10.20.30.40")));
    QVERIFY(text.contains(QLatin1String("jgross")));
}

void TestReportJob::emptyUsersLeavesExistingReport() {
    const QString report = m_out.filePath(QStringLiteral("Quorvel.pdf"));
    // Written before the run, and the run uses the real report step, so a job that went on in
    // spite of the failure would replace these bytes.
    test::writeFile(report, "%PDF-1.4 earlier report\n");
    JobRig rig(m_out.path());
    answerDomain(rig.fake);
    // No output at all, only an error text, so the run ends at the first collection script.
    rig.fake.answer("USERS", {}, fixture(QStringLiteral("no-ad-module.err")));
    QVERIFY(!rig.runAndDraw());
    QCOMPARE(test::readFile(report), QByteArray("%PDF-1.4 earlier report\n"));
    // The failed run must not leave a second file beside the earlier report either.
    QCOMPARE(QDir(m_out.path()).entryList(QDir::Files), QStringList{QStringLiteral("Quorvel.pdf")});
}

// Starts a QCoreApplication and not a GUI one, so the tests need no display, and the real report
// step has to work under it too.
QTEST_GUILESS_MAIN(TestReportJob)
#include "tst_report_job.moc"
