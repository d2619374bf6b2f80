// quorvel-report's additions as a scheduled run uses them: a history that grows run by run and
// ends the next report with the changes, the summary page and CSV files, the limit of kept runs
// and a failed run that keeps nothing; and the history's rules against what else may stand in
// its folder, against the clock going back and against two runs in one second.
#include "mock/program_run.h"
#include "mock/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Outcome = quorvel::test::ProgramOutcome;

Outcome runReport(const QStringList &arguments) {
    return quorvel::test::runProgram(QStringLiteral(QUORVEL_REPORT_PROGRAM), arguments);
}

QString pdfText(const QString &pdf) {
    QProcess process;
    process.start("pdftotext", {"-layout", pdf, "-"});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList runs(const QString &history) {
    return QDir(history).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList everything(const QString &history) {
    return QDir(history).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The clock of a run under faketime: "@<local time>" starts the clock there, "<UTC>Z" offsets it
// to that moment; empty, the real clock.
QString fakeClock(const QString &when) {
    if (!when.endsWith(u'Z'))
        return when;
    const qint64 offset =
        QDateTime::currentDateTimeUtc().secsTo(QDateTime::fromString(when, Qt::ISODate));
    return (offset >= 0 ? QStringLiteral("+%1") : QStringLiteral("%1")).arg(offset);
}

// A run under the clock `when` by the unsanitized program, since faketime is preloaded into it;
// on `threads` threads when given.
Outcome runAt(const QString &when, const QStringList &arguments, const QString &threads = {}) {
    if (when.isEmpty())
        return quorvel::test::runProgram(QStringLiteral(QUORVEL_UNSANITIZED_REPORT_PROGRAM),
                                         arguments);
    return quorvel::test::runProgram(
        QStringLiteral("faketime"),
        QStringList{"-f", fakeClock(when), QStringLiteral(QUORVEL_UNSANITIZED_REPORT_PROGRAM)} +
            arguments,
        [&threads](QProcess &process) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("FAKETIME_DONT_FAKE_MONOTONIC", "1");
            if (!threads.isEmpty())
                environment.insert("QUORVEL_THREADS", threads);
            process.setProcessEnvironment(environment);
        });
}

// Every file below `folder` by its path there, with its bytes.
QMap<QString, QByteArray> filesBelow(const QString &folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files.insert(QDir(folder).relativeFilePath(file.fileName()),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return files;
}

} // namespace

class TestReportExtrasCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void historyGrowsAndListsChanges();
    void historyRules_data();
    void historyRules();
    void domainDataOwnerOnly();
    void threadsWriteTheSameFiles();
};

void TestReportExtrasCli::historyGrowsAndListsChanges() {
    QTemporaryDir dir;
    const QString history = dir.filePath("history");
    const QString out = dir.filePath("out");
    const QString pdf = out + "/Quorvel.pdf";

    // The first run has nothing to compare with.
    Outcome outcome = runReport({"--sample", "--output", out, "--history", history, "--summary",
                                 "--save-data", dir.filePath("sets")});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QCOMPARE(runs(history).size(), 1);
    QString text = pdfText(pdf);
    QVERIFY(text.contains("Summary"));
    QVERIFY(!text.contains("Changes since"));
    QVERIFY(text.contains("This run is the baseline"));

    // The next run's sets lose an account.
    QFile users(dir.filePath("sets/users.json"));
    QVERIFY(users.open(QIODevice::ReadOnly));
    QJsonArray records = QJsonDocument::fromJson(users.readAll()).array();
    users.close();
    QCOMPARE(records.at(3).toObject()["Account"].toString(), QStringLiteral("sstewart"));
    records.removeAt(3);
    QVERIFY(users.open(QIODevice::WriteOnly | QIODevice::Truncate));
    users.write(QJsonDocument(records).toJson());
    users.close();

    outcome = runReport({"--data", dir.filePath("sets"), "--output", out, "--history", history,
                         "--keep", "2", "--csv", dir.filePath("csv")});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QCOMPARE(runs(history).size(), 2);
    text = pdfText(pdf);
    QVERIFY(!text.contains("Summary"));
    QVERIFY2(text.contains(QRegularExpression("Changes since \\w+ \\d\\d, \\d{4}")),
             qPrintable(text.right(500)));
    QVERIFY(text.contains(QRegularExpression("Account removed +Sanjay Stewart \\(sstewart\\)")));
    for (const char *csv : {"accounts.csv", "group-members.csv", "computers.csv"})
        QVERIFY(QFile::exists(dir.filePath("csv/") + QLatin1String(csv)));
    // The copy kept in the history is the report written.
    const QString newest = history + u'/' + runs(history).constLast();
    QFile copy(newest + u'/' + runs(history).constLast() + ".pdf");
    QFile report(pdf);
    QVERIFY(copy.open(QIODevice::ReadOnly) && report.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), report.readAll());

    // A failed run keeps nothing; a third run beyond --keep 2 removes the oldest.
    const QStringList before = runs(history);
    outcome = runReport({"--data", dir.filePath("missing"), "--output", out, "--history", history});
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(runs(history), before);
    outcome = runReport({"--sample", "--output", out, "--history", history, "--keep", "2"});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QCOMPARE(runs(history).size(), 2);
    QCOMPARE(runs(history).constFirst(), before.constLast());
}

void TestReportExtrasCli::historyRules_data() {
    // Planted before the runs, "kind:name": a link to a folder outside, a file, a folder, or a
    // hidden unfinished run left two days ago or one hour ago.
    QTest::addColumn<QStringList>("planted");
    QTest::addColumn<QStringList>("clocks"); // one run for each, see fakeClock()
    QTest::addColumn<int>("keep");
    QTest::addColumn<QStringList>("after"); // the history's entries then, as patterns, by name
    QTest::addColumn<QString>("notice");    // on standard error

    // Two runs of the real clock may fall in one second: the second is "-2" then.
    const QString run = QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d{6}Z(-2)?$");
    QTest::newRow("a link named like a run")
        << QStringList{"link:2000-01-01T000000", "link:2000-01-02T000000Z"} << QStringList{"", ""}
        << 1 << QStringList{"^2000-01-01T000000$", "^2000-01-02T000000Z$", run}
        << "is a symbolic link, not a run; it is left alone.";
    QTest::newRow("a file named like a run")
        << QStringList{"file:2000-01-01T000000Z"} << QStringList{"", ""} << 1
        << QStringList{"^2000-01-01T000000Z$", run} << "is a file, not a run; it is left alone.";
    QTest::newRow("a run dated in the future")
        << QStringList{"folder:9999-12-31T235959", "folder:9999-12-31T235959Z"}
        << QStringList{"", ""} << 1
        << QStringList{run, "^9999-12-31T235959$", "^9999-12-31T235959Z$"}
        << "is dated after this run";
    // New York's clocks go back at 06:00 UTC: 01:30 EDT comes before 01:10 EST.
    QTest::newRow("daylight-saving fall-back")
        << QStringList{} << QStringList{"2026-11-01T05:30:00Z", "2026-11-01T06:10:00Z"} << 1
        << QStringList{"^2026-11-01T0610\\d\\dZ$"} << QString();
    QTest::newRow("two runs in one second")
        << QStringList{} << QStringList{"@2026-12-01 10:00:00", "@2026-12-01 10:00:00"} << 12
        << QStringList{"^2026-12-01T150000Z$", "^2026-12-01T150000Z-2$"} << QString();
    QTest::newRow("an old unfinished run")
        << QStringList{"old:.partial-2026-12-20T100000Z-abcdef",
                       "recent:.partial-2026-12-21T100000Z-ghijkl"}
        << QStringList{""} << 12 << QStringList{"^\\.partial-2026-12-21T100000Z-ghijkl$", run}
        << QString();
}

void TestReportExtrasCli::historyRules() {
    QFETCH(QStringList, planted);
    QFETCH(QStringList, clocks);
    QFETCH(int, keep);
    QFETCH(QStringList, after);
    QFETCH(QString, notice);
    for (const QString &clock : std::as_const(clocks)) {
        if (!clock.isEmpty() && QStandardPaths::findExecutable("faketime").isEmpty())
            QSKIP("faketime is not installed (scripts/install-deps test)");
    }
    QTemporaryDir dir;
    const QString history = dir.filePath("history");
    if (!planted.isEmpty())
        QVERIFY(QDir().mkpath(history));
    const QString outside = dir.filePath("outside");
    QVERIFY(QDir().mkpath(outside));
    const QByteArray precious("kept as it is, byte for byte\n");
    QFile file(outside + "/precious.txt");
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(precious) == precious.size());
    file.close();
    for (const QString &plant : std::as_const(planted)) {
        const QString kind = plant.section(u':', 0, 0);
        const QString path = history + u'/' + plant.section(u':', 1);
        if (kind == u"link") {
            QVERIFY(QFile::link(outside, path));
            continue;
        }
        if (kind == u"file") {
            QFile planted(path);
            QVERIFY(planted.open(QIODevice::WriteOnly) && planted.write(precious) > 0);
            continue;
        }
        QVERIFY(QDir().mkpath(path));
        if (kind == u"old") {
            const timespec twoDaysAgo{::time(nullptr) - 2 * 24 * 3600, 0};
            const timespec times[] = {twoDaysAgo, twoDaysAgo};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
        }
    }

    for (const QString &clock : std::as_const(clocks)) {
        const Outcome outcome =
            runAt(clock, {"--sample", "--output", dir.filePath("out"), "--history", history,
                          "--keep", QString::number(keep)});
        QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        if (!notice.isEmpty())
            QVERIFY2(outcome.err.contains(notice), qPrintable(outcome.err));
    }

    const QStringList entries = everything(history);
    QVERIFY2(entries.size() == after.size(), qPrintable(entries.join(u' ')));
    for (qsizetype i = 0; i < entries.size(); ++i)
        QVERIFY2(QRegularExpression(after.at(i)).match(entries.at(i)).hasMatch(),
                 qPrintable(entries.join(u' ')));
    // Whatever a link pointed to is untouched.
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"precious.txt"});
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), precious);
    // A history folder the run made holds domain data: its owner's alone.
    if (planted.isEmpty())
        QCOMPARE(QFileInfo(history).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

void TestReportExtrasCli::domainDataOwnerOnly() {
    QTemporaryDir dir;
    // A report shared before, and a umask that would let anyone read and write what is new.
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    QFile shared(out + "/Quorvel.pdf");
    QVERIFY(shared.open(QIODevice::WriteOnly) && shared.write("%PDF shared") > 0);
    shared.close();
    QVERIFY(::chmod(QFile::encodeName(shared.fileName()).constData(), 0644) == 0);
    const mode_t umaskBefore = ::umask(0);
    const Outcome outcome =
        runReport({"--sample", "--output", out, "--csv", dir.filePath("made/csv"), "--save-data",
                   dir.filePath("made/sets"), "--history", dir.filePath("made/history")});
    ::umask(umaskBefore);
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));

    QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(path).constData(), &status), 0);
        if (path == out)
            continue; // the test's own folder
        files += S_ISREG(status.st_mode) ? 1 : 0;
        QVERIFY2((status.st_mode & 07777) == (S_ISDIR(status.st_mode) ? 0700u : 0600u),
                 qPrintable(QStringLiteral("%1 %2").arg(path).arg(status.st_mode & 07777, 0, 8)));
    }
    // The report, three CSV files, three sets, and the run's three sets beside its report.
    QCOMPARE(files, 1 + 3 + 3 + 4);
}

// On several threads the CSV files and the history's sets are written while the report is drawn:
// every file of a first and a later run is the same, byte for byte, as on one thread.
void TestReportExtrasCli::threadsWriteTheSameFiles() {
    QTemporaryDir dir;
    std::vector<QMap<QString, QByteArray>> written;
    for (const QString &threads : QStringList{"1", "4"}) {
        const QString root = dir.filePath(threads);
        for (const char *when : {"2026-12-21 09:00:00", "2026-12-21 10:30:00"}) {
            const Outcome outcome = runAt(QLatin1String(when),
                                          {"--sample", "--output", root + "/out", "--summary",
                                           "--history", root + "/history", "--csv", root + "/csv"},
                                          threads);
            QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
        }
        written.push_back(filesBelow(root));
    }
    // The report, three CSV files, and two runs of three sets and a report each.
    QCOMPARE(written.front().size(), 1 + 3 + 2 * 4);
    QCOMPARE(written.back().keys(), written.front().keys());
    for (const QString &file : written.front().keys())
        QVERIFY2(written.back().value(file) == written.front().value(file), qPrintable(file));
}

QTEST_GUILESS_MAIN(TestReportExtrasCli)
#include "tst_report_extras_cli.moc"
