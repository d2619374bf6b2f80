// quorvel-report ended by SIGTERM, SIGINT or SIGHUP at several moments of a 100,000-account run:
// each time it says so, exits as the shells report a signal, and leaves every earlier file byte
// for byte, no temporary and no folder it made.
#include "bench/synthetic_domain.h"
#include "directory/saved_record_sets.h"
#include "mock/test_files.h"
#include "mock/test_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace quorvel;

namespace {

constexpr int kAccounts = 100000;

// Every entry below `folder`, hidden ones included, with a digest of each file's bytes.
QMap<QString, QByteArray> snapshot(const QString &folder) {
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QByteArray digest("folder");
        if (!it.fileInfo().isDir()) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
                digest = hash.result().toHex();
            else
                digest = "unreadable";
        }
        entries.insert(QDir(folder).relativeFilePath(path), digest);
    }
    return entries;
}

QStringList runArguments(const QString &data, const QString &root) {
    return {"--data",      data,          "--output",     root + "/out", "--csv",
            root + "/csv", "--save-data", root + "/sets", "--history",   root + "/history",
            "--summary"};
}

} // namespace

class TestReportSignals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signalEndsTheRunCleanly_data();
    void signalEndsTheRunCleanly();

private:
    QTemporaryDir m_dir;
    QString m_data;
    QString m_earlier; // the folder of a finished run's files
};

void TestReportSignals::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_data = m_dir.filePath("domain");
    m_earlier = m_dir.filePath("earlier");
    QVERIFY(QDir().mkpath(m_data));
    const bench::SyntheticDomain domain = bench::generateSyntheticDomain(kAccounts);
    test::writeFile(QDir(m_data).filePath(SavedRecordSets::UsersFile), domain.users.toUtf8());
    test::writeFile(QDir(m_data).filePath(SavedRecordSets::GroupsFile), domain.groups.toUtf8());
    test::writeFile(QDir(m_data).filePath(SavedRecordSets::ComputersFile),
                    domain.computers.toUtf8());

    QProcess run;
    run.setWorkingDirectory(test::resourcesDir());
    run.start(QStringLiteral(QUORVEL_UNSANITIZED_REPORT_PROGRAM), runArguments(m_data, m_earlier)
                                                                      << "-q");
    QVERIFY(run.waitForFinished(120000));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
}

void TestReportSignals::signalEndsTheRunCleanly_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("moment"); // the progress line after which the signal is sent
    QTest::addColumn<bool>("fresh");     // into folders that are not there yet
    const struct {
        const char *name;
        int number;
    } signals_[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    // Collecting, drawing, and with the report drawn: the CSV files, the sets and the history's
    // run still to write.
    const char *moments[] = {"Reading groups", "Logon hours", "Writing the report file"};
    bool fresh = false;
    for (const auto &signal : signals_) {
        for (const char *moment : moments) {
            QTest::addRow("%s while %s%s", signal.name, moment, fresh ? ", new folders" : "")
                << signal.number << QString::fromLatin1(moment) << fresh;
            fresh = !fresh;
        }
    }
}

void TestReportSignals::signalEndsTheRunCleanly() {
    QFETCH(int, signal);
    QFETCH(QString, moment);
    QFETCH(bool, fresh);
    // A fresh run writes below a folder it must make, else over the earlier run's files.
    const QString root = fresh ? m_dir.filePath("new/deeper") : m_earlier;
    const QMap<QString, QByteArray> before = snapshot(m_dir.path());

    QProcess run;
    run.setWorkingDirectory(test::resourcesDir());
    run.start(QStringLiteral(QUORVEL_UNSANITIZED_REPORT_PROGRAM), runArguments(m_data, root));
    QVERIFY(run.waitForStarted());
    // The progress is on standard error; waitForReadyRead() waits for the channel read.
    run.setReadChannel(QProcess::StandardError);
    QByteArray progress;
    while (!progress.contains(moment.toUtf8())) {
        QVERIFY2(run.state() == QProcess::Running && run.waitForReadyRead(60000),
                 progress.constData());
        progress += run.readAllStandardError();
    }
    QCOMPARE(::kill(static_cast<pid_t>(run.processId()), signal), 0);

    QVERIFY(run.waitForFinished(60000));
    progress += run.readAllStandardError();

    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 128 + signal,
             qPrintable(QStringLiteral("exit %1\n%2%3")
                            .arg(run.exitCode())
                            .arg(QString::fromUtf8(progress),
                                 QString::fromUtf8(run.readAllStandardOutput()))));
    QVERIFY2(progress.endsWith("\nReport failed: interrupted\n"), progress.constData());
    // Every earlier file byte for byte, and nothing new: no temporary, no run, no folder.
    QCOMPARE(snapshot(m_dir.path()), before);
}

QTEST_GUILESS_MAIN(TestReportSignals)
#include "tst_report_signals.moc"
