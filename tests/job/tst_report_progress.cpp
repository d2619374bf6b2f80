// The words of the progress line: how a step, a count within a step and the clock read.
#include "job/report_progress.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::ReportProgress;

// Checks the wording that quorvel::progressText gives a ReportProgress. text_data builds each
// value by hand beside the whole line expected of it, and Qt Test runs text once for each row, so
// no job and no real clock take part. The elapsed time is a plain number of milliseconds, which
// keeps the clock part of the line exact.
class TestReportProgress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
};

void TestReportProgress::text_data() {
    QTest::addColumn<ReportProgress>("progress");
    QTest::addColumn<QString>("expected");

    // Sets the fields that differ between rows; fromFiles and sampleData keep their defaults
    // unless a row sets them on the returned value. A count or done of -1 means there is no number
    // to show, which is not the same as 0.
    const auto step = [](ReportProgress::Step kind, const QString &subject, qsizetype count,
                         const QString &unit, qsizetype done, qint64 elapsedMs) {
        ReportProgress progress;
        progress.step = kind;
        progress.subject = subject;
        progress.count = count;
        progress.unit = unit;
        progress.done = done;
        progress.elapsedMs = elapsedMs;
        return progress;
    };
    using Step = ReportProgress::Step;
    QTest::newRow("collecting") << step(Step::Collecting, u"users"_s, -1, {}, -1, 2400)
                                << u"Collecting users (0:02)"_s;
    // A known count turns "Collecting" into "Collected". The unit is passed in the singular and
    // the line makes the plural: 1204 and "user" read "1,204 users".
    QTest::newRow("collected") << step(Step::Collecting, u"users"_s, 1204, u"user"_s, -1, 4000)
                               << u"Collected 1,204 users (0:04)"_s;
    ReportProgress saved = step(Step::Collecting, u"groups"_s, -1, {}, -1, 0);
    saved.fromFiles = true;
    QTest::newRow("reading saved sets") << saved << u"Reading groups (0:00)"_s;
    // The row above already holds its own copy, so saved can be changed and used again; fromFiles
    // stays set.
    saved.count = 12;
    saved.unit = u"group member"_s;
    QTest::newRow("read saved sets") << saved << u"Read 12 group members (0:00)"_s;
    ReportProgress sample = step(Step::Collecting, u"computers"_s, -1, {}, -1, 0);
    sample.fromFiles = sample.sampleData = true;
    QTest::newRow("reading the sample") << sample << u"Reading the sample computers (0:00)"_s;
    QTest::newRow("section begins")
        << step(Step::Drawing, u"Logon hours"_s, 1000000, u"account"_s, -1, 7000)
        << u"Logon hours: 1,000,000 accounts (0:07)"_s;
    // Both numbers are cut, not rounded: 412000 of 1000000 is 41.2 and reads 41 %, and 7500 ms
    // reads 0:07.
    QTest::newRow("within a section")
        << step(Step::Drawing, u"Logon hours"_s, 1000000, u"account"_s, 412000, 7500)
        << u"Logon hours 412,000 / 1,000,000 41 % (0:07)"_s;
    // The share is rounded down: 100 % only once the last row is drawn.
    QTest::newRow("almost done") << step(Step::Drawing, u"Computers"_s, 1000, u"computer"_s, 999,
                                         61000)
                                 << u"Computers 999 / 1,000 99 % (1:01)"_s;
    QTest::newRow("one member") << step(Step::Drawing, u"Group Schema Admins"_s, 1, u"member"_s, -1,
                                        0)
                                << u"Group Schema Admins: 1 member (0:00)"_s;
    // Here done equals count at 0, and the line shows neither "0 / 0" nor a share.
    QTest::newRow("empty section")
        << step(Step::Drawing, u"Group Backup Operators"_s, 0, u"member"_s, 0, 0)
        << u"Group Backup Operators: 0 members (0:00)"_s;
    QTest::newRow("section without a count")
        << step(Step::Drawing, u"Summary"_s, -1, {}, -1, 0) << u"Summary (0:00)"_s;
    // 3723000 ms is 3723 s, or 3600 + 120 + 3, so an hour part appears and the minutes gain a
    // leading zero.
    QTest::newRow("writing after an hour")
        << step(Step::Writing, {}, -1, {}, -1, 3723000) << u"Writing the report file (1:02:03)"_s;
}

void TestReportProgress::text() {
    QFETCH(ReportProgress, progress);
    QFETCH(QString, expected);
    QCOMPARE(quorvel::progressText(progress), expected);
}

QTEST_GUILESS_MAIN(TestReportProgress)
#include "tst_report_progress.moc"
