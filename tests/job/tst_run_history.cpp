// The history folder: runs kept whole under their date, the newest found, the oldest beyond the
// limit removed, and a failed keep leaving nothing that could be taken for a run.
#include "common/error.h"
#include "directory/json_text.h"
#include "directory/saved_record_sets.h"
#include "job/run_history.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

namespace {
// A time in December 2026 at 04:55. The run folder is named from it down to the second: at(21, 11)
// gives 2026-12-21T045511, and at(20), with the second left at 0, gives 2026-12-20T045500.
QDateTime at(int day, int second = 0) {
    return {QDate(2026, 12, day), QTime(4, 55, second)};
}

// A file that cannot be opened reads as "<missing>", so a comparison with it fails visibly and
// cannot be mistaken for one with an empty file.
QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// One account, one group member and one computer, each named `name`.
RecordSets setsNamed(const QString &name) {
    RecordSets sets;
    sets.users.emplace_back().account = RecordValue::text(name);
    sets.groups.emplace_back().accountName = RecordValue::text(name);
    sets.computers.emplace_back().computerName = RecordValue::text(name);
    return sets;
}
} // namespace

class TestRunHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void runKeptWhole();
    void newestIsTheLatest();
    void oldestBeyondKeepRemoved();
    void failedKeepLeavesNothing_data();
    void failedKeepLeavesNothing();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_report;
};

// QTest calls this before each test function and each data row. Replacing m_dir deletes the
// previous temporary folder with its runs, and the report is written anew because one row of
// failedKeepLeavesNothing removes it.
void TestRunHistory::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_report = m_dir->filePath("Quorvel.pdf");
    QFile report(m_report);
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write("%PDF-1.4 report");
}

void TestRunHistory::runKeptWhole() {
    const RunHistory history(m_dir->filePath("history"));
    RecordSets sets = setsNamed("kept");
    sets.groups.at(0).group = RecordValue::text("Domain Admins");
    const QString run = history.keep(at(21, 11), sets, m_report, 12);
    QCOMPARE(run, m_dir->filePath("history/2026-12-21T045511"));
    // The report is renamed after its run, whatever the source file was called. Sorted by name,
    // the digits of the date put it before the JSON files.
    QCOMPARE(QDir(run).entryList(QDir::Files, QDir::Name),
             QStringList({"2026-12-21T045511.pdf", "computers.json", "groups.json", "users.json"}));
    // The sets as --save-data writes them, so that --data and a later comparison read them.
    QCOMPARE(contents(run + "/groups.json"), json_text::setText(sets.groups).toUtf8());
    QVERIFY(readSavedRecordSets(run) == sets);
    QCOMPARE(contents(run + "/2026-12-21T045511.pdf"), QByteArray("%PDF-1.4 report"));
    // Nothing else is left beside the run.
    QCOMPARE(QDir(m_dir->filePath("history"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"2026-12-21T045511"});
}

void TestRunHistory::newestIsTheLatest() {
    const QString folder = m_dir->filePath("history");
    const RunHistory history(folder);
    // Asked before the first keep, when the history folder does not exist yet: that means no run,
    // not an error.
    QVERIFY(!history.latest());
    // The later date is kept first, so a search by order of creation would return the 3rd instead
    // of the 20th.
    history.keep(at(20), {}, m_report, 12);
    history.keep(at(3), {}, m_report, 12);
    // Neither a half-written run nor a folder of another name is a run.
    QVERIFY(QDir(folder).mkdir(".partial-2026-12-30T000000-abc"));
    // This name and the next both sort after 2026-12-20T045500, so taking the last name without
    // reading it as a time would pick one of them. The second has the right shape, but month 13
    // and day 40 make no date.
    QVERIFY(QDir(folder).mkdir("2026-12-31T99"));
    QVERIFY(QDir(folder).mkdir("2026-13-40T000000"));
    const std::optional<RunHistory::Run> latest = history.latest();
    QVERIFY(latest);
    QCOMPARE(latest->folder, folder + "/2026-12-20T045500");
    QCOMPARE(latest->time, at(20));
}

void TestRunHistory::oldestBeyondKeepRemoved() {
    const QString folder = m_dir->filePath("history");
    const RunHistory history(folder);
    // Five keeps with a limit of 3 must leave days 3, 4 and 5.
    for (int day = 1; day <= 5; ++day)
        history.keep(at(day), {}, m_report, 3);
    QCOMPARE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
             QStringList({"2026-12-03T045500", "2026-12-04T045500", "2026-12-05T045500"}));
}

void TestRunHistory::failedKeepLeavesNothing_data() {
    QTest::addColumn<bool>("reportMissing");
    QTest::newRow("the report is not there") << true;
    // The row keeps at(1) a second time, which leads to the same folder name as the first run.
    QTest::newRow("a run of the same second is there") << false;
}

void TestRunHistory::failedKeepLeavesNothing() {
    QFETCH(bool, reportMissing);
    const QString folder = m_dir->filePath("history");
    const RunHistory history(folder);
    history.keep(at(1), setsNamed("first"), m_report, 12);
    if (reportMissing)
        QVERIFY(QFile::remove(m_report));
    QVERIFY_THROWS_EXCEPTION(
        Error, history.keep(reportMissing ? at(2) : at(1), setsNamed("second"), m_report, 12));
    // Hidden entries are listed too, since a half-written run has a name that starts with a dot
    // and would otherwise go unnoticed.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"2026-12-01T045500"});
    // The earlier run still holds its own records, so the failed keep neither replaced nor mixed
    // them.
    QVERIFY(readSavedRecordSets(folder + "/2026-12-01T045500") == setsNamed("first"));
}

QTEST_GUILESS_MAIN(TestRunHistory)
#include "tst_run_history.moc"
