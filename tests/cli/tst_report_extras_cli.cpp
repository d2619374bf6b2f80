// quorvel-report's additions as a scheduled run uses them: a history that grows run by run and
// ends the next report with the changes, the summary page and CSV files, the limit of kept runs
// and a failed run that keeps nothing.
#include "mock/program_run.h"
#include "mock/test_paths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class TestReportExtrasCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void historyGrowsAndListsChanges();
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

    // Runs of one second share a name; the next run must be a second later.
    QTest::qWait(1100);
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
    QTest::qWait(1100);
    outcome = runReport({"--sample", "--output", out, "--history", history, "--keep", "2"});
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
    QCOMPARE(runs(history).size(), 2);
    QCOMPARE(runs(history).constFirst(), before.constLast());
}

QTEST_GUILESS_MAIN(TestReportExtrasCli)
#include "tst_report_extras_cli.moc"
