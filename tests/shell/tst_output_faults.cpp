// Every file the program writes, on a real full disk (a 1 MiB tmpfs mounted by the test) and with
// a symbolic link planted in its place: the report, the saved record sets, the CSV files and the
// history's run through quorvel-report, both settings files through the window's Save. Each
// attempt must fail with the system's reason, show no success, and leave every earlier file byte
// for byte, with no temporary file behind.
#include "mock/program_run.h"
#include "mock/result_check.h"
#include "mock/test_files.h"
#include "settings/email_settings.h"
#include "settings/stdout_capture.h"
#include "settings/tabs/email_settings_tab.h"
#include "settings/tabs/report_settings_tab.h"
#include "window_fixture.h"

#include <QDirIterator>
#include <QHash>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace quorvel;
using quorvel::test::readFile;
using quorvel::test::writeFile;
using namespace Qt::StringLiterals;

namespace {

const QString NoSpace = u"No space left on device"_s;
const QByteArray EarlierPassword = "earlier password";

// What a folder holds: every entry below it with its bytes, or where a link points.
QMap<QString, QByteArray> snapshot(const QString &folder) {
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink())
            entries.insert(name, "link to " + info.symLinkTarget().toUtf8());
        else if (info.isDir())
            entries.insert(name, "folder");
        else
            entries.insert(name, readFile(info.filePath()));
    }
    return entries;
}

// Fills the file system of `folder` with one file, then gives back `free` bytes of it.
bool fill(const QString &path, qint64 free) {
    const int descriptor =
        open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    const QByteArray chunk(64 * 1024, 'f');
    qint64 size = 0;
    for (;;) {
        const ssize_t written = write(descriptor, chunk.constData(), size_t(chunk.size()));
        if (written <= 0)
            break;
        size += written;
    }
    const bool full = errno == ENOSPC;
    const bool freed = ftruncate(descriptor, size > free ? size - free : 0) == 0;
    close(descriptor);
    return full && freed;
}

using Outcome = quorvel::test::ProgramOutcome;

Outcome runReport(const QStringList &arguments) {
    return quorvel::test::runProgram(QStringLiteral(QUORVEL_REPORT_PROGRAM), arguments);
}

QPushButton *button(QWidget &window, const char *name) {
    return window.findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestOutputFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fullDiskFailsAndKeepsEarlierFiles_data();
    void fullDiskFailsAndKeepsEarlierFiles();
    void linkInPlaceIsRefused_data();
    void linkInPlaceIsRefused();

private:
    // The earlier files of what `target` writes, in `folder`.
    void writeEarlierFiles(const QString &target, const QString &folder);
    // Writes what `target` names into `folder`, expecting a failure; `message` gets what the
    // user is shown.
    void attempt(const QString &target, const QString &folder, QString &message);

    QTemporaryDir m_mountPoint;
    QString m_cannotMount;
    QTemporaryDir m_elsewhere;
};

void TestOutputFaults::initTestCase() {
    if (geteuid() != 0) {
        m_cannotMount = u"mounting a tmpfs needs root"_s;
        return;
    }
    if (mount("quorvel-full-disk", QFile::encodeName(m_mountPoint.path()).constData(), "tmpfs",
              MS_NOSUID | MS_NODEV, "size=1m,mode=0755") != 0)
        m_cannotMount =
            u"no tmpfs can be mounted here: "_s + QString::fromLocal8Bit(strerror(errno));
}

void TestOutputFaults::cleanupTestCase() {
    if (m_cannotMount.isEmpty())
        umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
}

void TestOutputFaults::writeEarlierFiles(const QString &target, const QString &folder) {
    if (target == u"report") {
        QVERIFY(QDir(folder).mkpath(u"out"_s));
        writeFile(folder + u"/out/Quorvel.pdf"_s, "%PDF-1.4 the earlier report");
    } else if (target == u"saved sets") {
        QVERIFY(QDir(folder).mkpath(u"data"_s));
        for (const char *name : {"users", "groups", "computers"})
            writeFile(folder + u"/data/"_s + QLatin1String(name) + u".json"_s,
                      QByteArray("[{\"earlier\": \"") + name + "\"}]");
    } else if (target == u"CSV files") {
        QVERIFY(QDir(folder).mkpath(u"csv"_s));
        for (const char *name : {"accounts", "group-members", "computers"})
            writeFile(folder + u"/csv/"_s + QLatin1String(name) + u".csv"_s,
                      QByteArray("earlier,") + name + "\r\n");
    } else if (target == u"history") {
        QVERIFY(QDir(folder).mkpath(u"history"_s));
        writeFile(folder + u"/history/notes.txt"_s, "the history of the domain's runs");
    } else if (target == u"report settings") {
        writeFile(folder + u"/configurations.cnf"_s, "/old/logo.png\n/old/cover.png\n/old/out");
    } else {
        test::StdoutCapture quiet;
        QString password = QString::fromUtf8(EarlierPassword);
        QUORVEL_VERIFY_OK(saveEmailSettings({u"smtp.old.example"_s, u"25"_s, true, u"old user"_s,
                                             u"old@example.com"_s, u"Old <old@example.com>"_s},
                                            password, QString(), test::Passphrase, folder));
    }
}

void TestOutputFaults::attempt(const QString &target, const QString &folder, QString &message) {
    // The CSV files and the history's sets are written on threads of their own while the report
    // is drawn elsewhere.
    const QHash<QString, QStringList> options = {
        {u"report"_s, {u"--output"_s, folder + u"/out"_s}},
        {u"saved sets"_s, {u"--save-data"_s, folder + u"/data"_s}},
        {u"CSV files"_s, {u"--csv"_s, folder + u"/csv"_s}},
        {u"history"_s, {u"--history"_s, folder + u"/history"_s}}};
    if (options.contains(target)) {
        QStringList arguments{u"--quiet"_s, u"--sample"_s};
        arguments += options.value(target);
        if (target != u"report")
            arguments += QStringList{u"--output"_s, m_elsewhere.path()};
        const Outcome outcome = runReport(arguments);
        QCOMPARE(outcome.exitCode, 1);
        QVERIFY2(!outcome.out.contains(u"Report created"_s), qPrintable(outcome.out));
        QVERIFY2(outcome.err.startsWith(u"Report failed: "_s), qPrintable(outcome.err));
        message = outcome.err;
        return;
    }

    test::WindowFixture fixture;
    QDir::setCurrent(folder);
    MainWindow &window = fixture.start();
    window.showStatus(QString());
    EmailSettingsTab *email = window.emailSettingsTab();
    QVERIFY2(email->status().isEmpty(), qPrintable(email->status()));
    test::StdoutCapture out;
    if (target == u"report settings") {
        fixture.chooser.file = u"/new/logo.png"_s;
        QTest::mouseClick(button(window, "button_logo"), Qt::LeftButton);
        QTest::mouseClick(button(window, "button_save_report_settings"), Qt::LeftButton);
        // On the page of the button, and in the status line of the first page.
        message = window.reportSettingsTab()->status();
        QCOMPARE(window.RptStatus(), message);
    } else {
        QTest::keyClicks(email->text_email_server, u".new"_s);
        QTest::keyClicks(email->text_email_password, u"new password"_s);
        QTest::mouseClick(email->button_save, Qt::LeftButton);
        message = email->status();
        // The password in memory is still the one of the file that was kept.
        QCOMPARE(window.emailPassword(), QString::fromUtf8(EarlierPassword));
    }
    const QByteArray shown = out.text();
    QVERIFY2(!shown.contains("Created."), shown.constData());
}

void TestOutputFaults::fullDiskFailsAndKeepsEarlierFiles_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<qint64>("free");  // bytes left free on the disk
    QTest::addColumn<QString>("file"); // the file the message names
    QTest::newRow("report, full disk") << u"report"_s << qint64(0) << u"Quorvel.pdf"_s;
    QTest::newRow("report, room for a part")
        << u"report"_s << qint64(64 * 1024) << u"Quorvel.pdf"_s;
    QTest::newRow("saved sets, full disk") << u"saved sets"_s << qint64(0) << u"users.json"_s;
    // The sample users take three pages and the groups five.
    QTest::newRow("saved sets, room for part of the first")
        << u"saved sets"_s << qint64(8 * 1024) << u"users.json"_s;
    QTest::newRow("saved sets, room for the first only")
        << u"saved sets"_s << qint64(16 * 1024) << u"groups.json"_s;
    QTest::newRow("CSV files, full disk") << u"CSV files"_s << qint64(0) << u"accounts.csv"_s;
    QTest::newRow("history, full disk") << u"history"_s << qint64(0) << u"users.json"_s;
    QTest::newRow("report settings")
        << u"report settings"_s << qint64(0) << u"configurations.cnf"_s;
    QTest::newRow("e-mail settings")
        << u"e-mail settings"_s << qint64(0) << u"email-configurations.cnf"_s;
}

void TestOutputFaults::fullDiskFailsAndKeepsEarlierFiles() {
    if (!m_cannotMount.isEmpty())
        QSKIP(qPrintable(m_cannotMount));
    QFETCH(QString, target);
    QFETCH(qint64, free);
    QFETCH(QString, file);
    const QString disk = m_mountPoint.path();
    for (const QString &name : QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot))
        QVERIFY(QFileInfo(disk + u'/' + name).isDir() ? QDir(disk + u'/' + name).removeRecursively()
                                                      : QFile::remove(disk + u'/' + name));

    writeEarlierFiles(target, disk);
    if (QTest::currentTestFailed())
        return;
    const QMap<QString, QByteArray> before = snapshot(disk);
    const QString filler = disk + u"/filler"_s;
    QVERIFY(fill(filler, free));

    QString message;
    attempt(target, disk, message);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(message.contains(NoSpace), qPrintable(message));
    QVERIFY2(message.contains(file), qPrintable(message));

    QVERIFY(QFile::remove(filler));
    QCOMPARE(snapshot(disk), before);
}

void TestOutputFaults::linkInPlaceIsRefused_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("link"); // the file of the target that is a link
    QTest::newRow("report") << u"report"_s << u"out/Quorvel.pdf"_s;
    QTest::newRow("saved sets") << u"saved sets"_s << u"data/groups.json"_s;
    QTest::newRow("report settings") << u"report settings"_s << u"configurations.cnf"_s;
    QTest::newRow("e-mail settings") << u"e-mail settings"_s << u"email-configurations.cnf"_s;
}

void TestOutputFaults::linkInPlaceIsRefused() {
    QFETCH(QString, target);
    QFETCH(QString, link);
    QTemporaryDir folder;
    QTemporaryDir other;
    writeEarlierFiles(target, folder.path());
    if (QTest::currentTestFailed())
        return;
    // The planted link points at a file of another folder with the content it replaces, so
    // that the window loads it as it would the real file.
    const QString victim = other.filePath(u"victim"_s);
    QVERIFY(QFile::rename(folder.filePath(link), victim));
    QVERIFY(QFile::link(victim, folder.filePath(link)));
    const QByteArray victimBytes = readFile(victim);
    const QMap<QString, QByteArray> before = snapshot(folder.path());

    QString message;
    attempt(target, folder.path(), message);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(message.contains(u"symbolic link"_s), qPrintable(message));
    QVERIFY2(message.contains(QFileInfo(link).fileName()), qPrintable(message));
    QCOMPARE(readFile(victim), victimBytes);
    QCOMPARE(snapshot(folder.path()), before);
    QCOMPARE(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{u"victim"_s});
}

QTEST_MAIN(TestOutputFaults)
#include "tst_output_faults.moc"
