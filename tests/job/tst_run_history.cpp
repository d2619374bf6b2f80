// The history folder: runs kept whole under their UTC time, the newest found, the oldest beyond
// the limit removed without ever following a link, owner-only whatever the umask, and a failed
// keep leaving nothing that could be taken for a run. Windows has no umask, POSIX modes or
// symbolic links an ordinary user may make: those cases are POSIX's alone.
#include "common/error.h"
#include "directory/json_text.h"
#include "directory/saved_record_sets.h"
#include "job/run_history.h"
#include "mock/odd_files.h"
#include "mock/test_files.h"
#include "mock/test_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace quorvel;
using quorvel::test::platformHas;
using quorvel::test::readFile;
using quorvel::test::writeFile;

namespace {
// Local time; the tests run with TZ=America/New_York, so 04:55 is 09:55 UTC in December.
QDateTime at(int day, int second = 0) {
    return {QDate(2026, 12, day), QTime(4, 55, second)};
}

// One account, one group member and one computer, each named `name`.
RecordSets setsNamed(const QString &name) {
    RecordSets sets;
    sets.users.emplace_back().account = RecordValue::text(name);
    sets.groups.emplace_back().accountName = RecordValue::text(name);
    sets.computers.emplace_back().computerName = RecordValue::text(name);
    return sets;
}

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

class TestRunHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void runKeptWhole();
    void runOwnerOnlyWhateverTheUmask();
    void newestIsTheLatest();
    void oldestBeyondKeepRemoved_data();
    void oldestBeyondKeepRemoved();
    void reportCopiedAcrossDevices();
    void removalNeverFollowsALink();
    void failedKeepLeavesNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_report;
};

void TestRunHistory::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_report = m_dir->filePath("Quorvel.pdf");
    writeFile(m_report, "%PDF-1.4 report");
}

void TestRunHistory::runKeptWhole() {
    const RunHistory history(m_dir->filePath("history"));
    RecordSets sets = setsNamed("kept");
    sets.groups.at(0).group = RecordValue::text("Domain Admins");
    const QString run = history.keep(at(21, 11), sets, m_report, 12);

    QCOMPARE(run, m_dir->filePath("history/2026-12-21T095511Z"));
    QCOMPARE(entries(run), QStringList({"2026-12-21T095511Z.pdf", "computers.json", "groups.json",
                                        "users.json"}));
    // The sets as --save-data writes them, so that --data and a later comparison read them.
    QCOMPARE(readFile(run + "/groups.json"), json_text::setText(sets.groups).toUtf8());
    QVERIFY(readSavedRecordSets(run) == sets);
    QCOMPARE(readFile(run + "/2026-12-21T095511Z.pdf"), QByteArray("%PDF-1.4 report"));
    QCOMPARE(entries(m_dir->filePath("history")), QStringList{"2026-12-21T095511Z"});
    // The report is not read and written again: the run holds a second name for its file.
    QVERIFY(test::sameFile(run + "/2026-12-21T095511Z.pdf", m_report));
}

void TestRunHistory::runOwnerOnlyWhateverTheUmask() {
    if (!platformHas(QStringLiteral("modes")))
        QSKIP("Windows has no umask or POSIX modes: a run's files get an access list of their "
              "user alone (tst_atomic_file)");
#ifndef Q_OS_WIN
    // Whatever the umask would allow, a run holds domain data and is its owner's alone.
    const mode_t umaskBefore = ::umask(0);
    const QString run = RunHistory(m_dir->filePath("history")).keep(at(21), {}, m_report, 12);
    ::umask(umaskBefore);
    QCOMPARE(test::fileMode(m_dir->filePath("history")), 0700);
    QCOMPARE(test::fileMode(run), 0700);
    for (const char *file : {"users.json", "groups.json", "computers.json"})
        QCOMPARE(test::fileMode(QDir(run).filePath(QLatin1String(file))), 0600);
#endif
}

void TestRunHistory::newestIsTheLatest() {
    const QString folder = m_dir->filePath("history");
    const RunHistory history(folder);
    QVERIFY(!history.latest(at(30)));
    history.keep(at(20), {}, m_report, 12);
    history.keep(at(3), {}, m_report, 12);
    // A name of an earlier version, in local time: 10:00 in New York is after 09:55 UTC on the
    // 20th only by its zone.
    QVERIFY(QDir(folder).mkdir("2026-12-20T050000"));
    // Neither a half-written run nor a folder of another name is a run.
    QVERIFY(QDir(folder).mkdir(".partial-2026-12-30T000000Z-abcdef"));
    QVERIFY(QDir(folder).mkdir("2026-12-31T99"));
    QVERIFY(QDir(folder).mkdir("2026-13-40T000000Z"));
    std::optional<RunHistory::Run> latest = history.latest(at(30));
    QVERIFY(latest);
    QCOMPARE(latest->folder, folder + "/2026-12-20T050000");
    QCOMPARE(latest->time, QDateTime(QDate(2026, 12, 20), QTime(10, 0), Qt::UTC));
    // Nothing after the present is the newest.
    latest = history.latest(at(19));
    QVERIFY(latest);
    QCOMPARE(latest->folder, folder + "/2026-12-03T095500Z");
}

void TestRunHistory::oldestBeyondKeepRemoved_data() {
    QTest::addColumn<int>("keep");
    QTest::addColumn<QString>("planted"); // an entry in the history before the runs
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("notice"); // what the history said of the planted entry

    const QStringList lastThree{"2026-12-03T095500Z", "2026-12-04T095500Z", "2026-12-05T095500Z"};
    QTest::newRow("three kept") << 3 << QString() << lastThree << QString();
    QTest::newRow("one kept") << 1 << QString() << QStringList{"2026-12-05T095500Z"} << QString();
    QTest::newRow("more kept than made")
        << 12 << QString()
        << QStringList{"2026-12-01T095500Z", "2026-12-02T095500Z", "2026-12-03T095500Z",
                       "2026-12-04T095500Z", "2026-12-05T095500Z"}
        << QString();
    // A file of a run's name is no run: never counted, never removed.
    QTest::newRow("a file named like a run")
        << 3 << "file:2026-11-30T095500Z" << QStringList{"2026-11-30T095500Z"} + lastThree
        << "is a file, not a run; it is left alone.";
    // A run dated after the present one is left alone and not counted among the kept.
    QTest::newRow("a run dated later")
        << 3 << "folder:2027-01-01T000000Z" << lastThree + QStringList{"2027-01-01T000000Z"}
        << "is dated after this run; it is not taken for the newest run and is left alone.";
}

void TestRunHistory::oldestBeyondKeepRemoved() {
    QFETCH(int, keep);
    QFETCH(QString, planted);
    QFETCH(QStringList, left);
    QFETCH(QString, notice);

    const QString folder = m_dir->filePath("history");
    QVERIFY(QDir().mkpath(folder));
    if (!planted.isEmpty()) {
        const QString path = QDir(folder).filePath(planted.section(u':', 1));
        if (planted.startsWith(u"file:"))
            writeFile(path, "not a run");
        else
            QVERIFY(QDir().mkdir(path));
    }
    QStringList notices;
    const RunHistory history(folder, [&notices](const QString &line) { notices << line; });
    for (int day = 1; day <= 5; ++day)
        history.keep(at(day), {}, m_report, keep);
    QCOMPARE(entries(folder), left);
    if (notice.isEmpty()) {
        QCOMPARE(notices, QStringList());
    } else {
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().endsWith(notice), qPrintable(notices.first()));
    }
    const std::optional<RunHistory::Run> latest = history.latest(at(31));
    QVERIFY(latest);
    QCOMPARE(latest->folder, folder + "/2026-12-05T095500Z");
}

void TestRunHistory::reportCopiedAcrossDevices() {
    // No hard link reaches another file system: the report is copied there instead.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tst_run_history-XXXXXX"));
    struct stat here {
    }, there{};
    if (!elsewhere.isValid() || ::stat(QFile::encodeName(m_dir->path()).constData(), &here) != 0 ||
        ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 ||
        here.st_dev == there.st_dev)
        QSKIP("no second file system at /dev/shm");
    const QString report = elsewhere.filePath("Quorvel.pdf");
    QByteArray bytes("%PDF-1.4 ");
    bytes += QByteArray(5 * 1024 * 1024, 'x'); // more than one piece of the copy
    writeFile(report, bytes);
    const QString run = RunHistory(m_dir->filePath("history")).keep(at(21), {}, report, 12);
    const QString copy = run + "/2026-12-21T095500Z.pdf";
    QCOMPARE(readFile(copy), bytes);
    QVERIFY(!test::sameFile(copy, report));
    if (platformHas(QStringLiteral("modes")))
        QCOMPARE(test::fileMode(copy), 0600);
}

void TestRunHistory::removalNeverFollowsALink() {
    if (!platformHas(QStringLiteral("link")))
        QSKIP(
            "Windows lets no ordinary user make symbolic links, and Qt's links are shortcut files");
    const QString folder = m_dir->filePath("history");
    const RunHistory history(folder);
    const QString oldest = history.keep(at(1), {}, m_report, 12);
    // Links inside the oldest run, at the top and deeper down, to a folder and a file outside.
    const QString outside = m_dir->filePath("outside");
    QVERIFY(QDir().mkpath(outside + "/inner"));
    writeFile(outside + "/inner/keep.txt", "precious");
    QVERIFY(QDir().mkpath(oldest + "/deeper"));
    QVERIFY(QFile::link(outside, oldest + "/to-folder"));
    QVERIFY(QFile::link(outside + "/inner", oldest + "/deeper/to-inner"));
    QVERIFY(QFile::link(outside + "/inner/keep.txt", oldest + "/deeper/to-file"));

    history.keep(at(2), {}, m_report, 1);
    QCOMPARE(entries(folder), QStringList{"2026-12-02T095500Z"});
    QCOMPARE(entries(outside), QStringList{"inner"});
    QCOMPARE(readFile(outside + "/inner/keep.txt"), QByteArray("precious"));
}

void TestRunHistory::failedKeepLeavesNothing() {
    const QString folder = m_dir->filePath("history");
    const RunHistory history(folder);
    history.keep(at(1), setsNamed("first"), m_report, 12);
    QVERIFY(QFile::remove(m_report));
    QVERIFY_THROWS_EXCEPTION(Error, history.keep(at(2), setsNamed("second"), m_report, 12));
    QCOMPARE(entries(folder), QStringList{"2026-12-01T095500Z"});
    QVERIFY(readSavedRecordSets(folder + "/2026-12-01T095500Z") == setsNamed("first"));

    // Nor is a history folder the failed run would have made left behind.
    const QString unmade = m_dir->filePath("unmade/history");
    QVERIFY_THROWS_EXCEPTION(Error, RunHistory(unmade).keep(at(2), {}, m_report, 12));
    QVERIFY(!QFileInfo::exists(m_dir->filePath("unmade")));
}

QTEST_GUILESS_MAIN(TestRunHistory)
#include "tst_run_history.moc"
