// quorvel-report on a terminal, a pseudo-terminal standing in for it: the progress rewritten in
// one line (and one plain line per step without a terminal), and the LDAP password prompt that
// never echoes and gives the terminal back on every way out.
#include "mock/fake_powershell_path.h"
#include "mock/test_paths.h"

#ifdef QUORVEL_SYNTHETIC_DOMAIN
#include "bench/synthetic_domain.h"
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The program's main thread sleeps in read(2). A key or a signal that comes before the read has
// begun is taken by readpassphrase's handler before it reads, and the read then waits for more.
bool sleepsInRead(pid_t pid) {
    QFile syscall(u"/proc/%1/syscall"_s.arg(pid));
    if (!syscall.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    const long call = syscall.readAll().split(' ').constFirst().trimmed().toLong(&number);
    return number && call == SYS_read;
}

// quorvel-report in a session of its own whose controlling terminal is a pseudo-terminal; its
// standard output goes to a file when one is named, else to the terminal too.
class TerminalRun {
public:
    TerminalRun(const QStringList &arguments, int columns, const QString &outputFile = {},
                const char *program = QUORVEL_REPORT_PROGRAM) {
        QList<QByteArray> argv{QByteArray(program)};
        for (const QString &argument : arguments)
            argv << QFile::encodeName(argument);
        QList<QByteArray> environment;
        for (const QString &entry : QProcess::systemEnvironment()) {
            if (!entry.startsWith(u"QUORVEL_LDAP_"))
                environment << entry.toLocal8Bit();
        }
        const QByteArray folder = QFile::encodeName(quorvel::test::resourcesDir());
        const QByteArray output = QFile::encodeName(outputFile);
        std::vector<char *> argp;
        for (QByteArray &argument : argv)
            argp.push_back(argument.data());
        argp.push_back(nullptr);
        std::vector<char *> envp;
        for (QByteArray &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        winsize size{};
        size.ws_row = 24;
        size.ws_col = static_cast<unsigned short>(columns);
        m_pid = forkpty(&m_master, nullptr, nullptr, &size);
        if (m_pid == 0) {
            if (::chdir(folder.constData()) != 0)
                ::_exit(126);
            if (!output.isEmpty()) {
                const int fd = ::open(output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
                    ::_exit(126);
            }
            ::execve(argp[0], argp.data(), envp.data());
            ::_exit(127);
        }
    }

    ~TerminalRun() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }

    TerminalRun(const TerminalRun &) = delete;
    TerminalRun &operator=(const TerminalRun &) = delete;

    [[nodiscard]] bool started() const { return m_pid > 0 && m_master >= 0; }
    [[nodiscard]] pid_t pid() const { return m_pid; }
    [[nodiscard]] const QByteArray &screen() const { return m_screen; }

    // Whether the terminal echoes what is typed now.
    [[nodiscard]] bool echoes() const {
        termios mode{};
        return ::tcgetattr(m_master, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
    }

    void type(const QByteArray &keys) const {
        QCOMPARE(::write(m_master, keys.constData(), std::size_t(keys.size())), keys.size());
    }

    // Reads what the program shows until `text` is on the screen; false after 30 s.
    bool waitFor(const QByteArray &text) {
        QElapsedTimer timer;
        timer.start();
        while (!m_screen.contains(text)) {
            if (timer.elapsed() > 30000)
                return false;
            readSome(200);
        }
        return true;
    }

    // Reads to the end and waits for the program; its wait status, or nothing after `limitMs`.
    std::optional<int> finish(qint64 limitMs = 60000) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < limitMs) {
            readSome(100);
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                while (readSome(100)) {
                }
                m_status = status;
                return status;
            }
        }
        return std::nullopt;
    }

private:
    // False when nothing came within `milliseconds` or the terminal is closed.
    bool readSome(int milliseconds) {
        pollfd ready{m_master, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) <= 0)
            return false;
        char buffer[4096];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        m_screen.append(buffer, got);
        return true;
    }

    int m_master = -1;
    pid_t m_pid = -1;
    std::optional<int> m_status;
    QByteArray m_screen;
};

// The steps of a run of the test sets, as the progress words them without the elapsed time.
const QStringList Steps{
    u"Reading users"_s,        u"Read 3 users"_s,      u"Reading groups"_s,
    u"Read 4 group members"_s, u"Reading computers"_s, u"Read 2 computers"_s,
};

// The clock at the end of each step's line: "(0:07)", "(1:02:03)".
const QString Clock = u" \\((\\d+:)?\\d+:\\d\\d\\)"_s;

QString withoutTime(const QString &step) {
    static const QRegularExpression time(Clock + u'$');
    return QString(step).remove(time);
}

// Whether `drawn` is `step` at any time of the clock, or the start of it that a narrow terminal
// leaves.
bool drawnAs(const QString &drawn, const QString &step) {
    const QRegularExpression shown(
        QRegularExpression::anchoredPattern(QRegularExpression::escape(withoutTime(step)) + Clock));
    const QRegularExpressionMatch match =
        shown.match(drawn, 0, QRegularExpression::PartialPreferCompleteMatch);
    return match.hasMatch() || match.hasPartialMatch();
}

} // namespace

class TestReportTerminal : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void progressRewrittenOnATerminal_data();
    void progressRewrittenOnATerminal();
    void progressWithinALongStep();
    void progressOneLinePerStepElsewhere();
    void passwordPromptGivesTheTerminalBack_data();
    void passwordPromptGivesTheTerminalBack();
    void signalClearsTheLineAndEndsTheScript_data();
    void signalClearsTheLineAndEndsTheScript();

private:
    QTemporaryDir m_dir;
    QString m_sets;
    QStringList m_expectedSteps; // every step of a report of the sets, in order
};

void TestReportTerminal::initTestCase() {
    m_sets = m_dir.filePath(u"sets"_s);
    QVERIFY(QDir().mkpath(m_sets));
    for (const char *name : {"users", "groups", "computers"})
        QVERIFY(QFile::copy(
            quorvel::test::fixturePath(u"job/domain-%1.json"_s.arg(QLatin1String(name))),
            QDir(m_sets).filePath(u"%1.json"_s.arg(QLatin1String(name)))));

    // Without a terminal each step is a line of its own: they are the steps to look for.
    QProcess plain;
    plain.setWorkingDirectory(quorvel::test::resourcesDir());
    plain.start(QString::fromUtf8(QUORVEL_REPORT_PROGRAM),
                {u"--data"_s, m_sets, u"--output"_s, m_dir.filePath(u"plain"_s)});
    QVERIFY(plain.waitForFinished(120000));
    QCOMPARE(plain.exitCode(), 0);
    const QStringList lines =
        QString::fromLocal8Bit(plain.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(lines.size() > 1);
    m_expectedSteps = lines.mid(1);
}

void TestReportTerminal::progressRewrittenOnATerminal_data() {
    QTest::addColumn<int>("columns");
    QTest::newRow("wide terminal") << 200;
    // Longer steps are cut, or the carriage return would go back to their last row only.
    QTest::newRow("narrow terminal") << 24;
}

void TestReportTerminal::progressRewrittenOnATerminal() {
    QFETCH(int, columns);
    const QString out = m_dir.filePath(u"stdout-%1"_s.arg(columns));
    TerminalRun run({u"--data"_s, m_sets, u"--output"_s, m_dir.filePath(u"tty"_s)}, columns, out);
    QVERIFY(run.started());
    const std::optional<int> status = run.finish();
    QVERIFY(status);
    QVERIFY2(WIFEXITED(*status) && WEXITSTATUS(*status) == 0, run.screen().constData());

    // The terminal turns each line end into CR LF: the source line is the only line ended.
    const QString screen = QString::fromLocal8Bit(run.screen());
    QVERIFY2(screen.startsWith(u"Reading the saved record sets in "_s + m_sets + u"\r\n"_s),
             qPrintable(screen));
    QCOMPARE(screen.count(u'\n'), 1);
    const QString progress = screen.section(u"\r\n"_s, 1);

    // Every step drawn over the one before it, from the start of the line.
    QStringList drawn;
    for (const QString &part : progress.split(u'\r', Qt::SkipEmptyParts)) {
        QVERIFY2(part.size() < columns, qPrintable(part));
        if (!part.trimmed().isEmpty())
            drawn << part.trimmed();
    }
    // Each step in the order of the plain run; the clock may draw one more than once.
    qsizetype next = 0;
    for (const QString &step : std::as_const(drawn)) {
        if (next > 0 && drawnAs(step, m_expectedSteps.at(next - 1)))
            continue;
        QVERIFY2(next < m_expectedSteps.size() && drawnAs(step, m_expectedSteps.at(next)),
                 qPrintable(step));
        ++next;
    }
    QCOMPARE(next, m_expectedSteps.size());
    // Once done, the line is blanked for what comes after.
    QVERIFY(progress.endsWith(u'\r'));
    QVERIFY(progress.section(u'\r', -2, -2).trimmed().isEmpty());

    // Standard output keeps the report's path alone, for scripts to read.
    QFile stdoutFile(out);
    QVERIFY(stdoutFile.open(QIODevice::ReadOnly));
    QCOMPARE(stdoutFile.readAll(), "Report created: [ " +
                                       QFile::encodeName(m_dir.filePath(u"tty"_s)) +
                                       "/Quorvel.pdf ]\n");
}

// A long section shows how far it has come, and the clock runs between its counts.
void TestReportTerminal::progressWithinALongStep() {
#ifndef QUORVEL_SYNTHETIC_DOMAIN
    QSKIP("built without the synthetic domain generator (QUORVEL_BUILD_BENCH=OFF)");
#else
    const QString sets = m_dir.filePath(u"large"_s);
    QVERIFY(QDir().mkpath(sets));
    const quorvel::bench::SyntheticDomain domain = quorvel::bench::generateSyntheticDomain(100000);
    const std::pair<const char *, const QString *> files[] = {
        {"users", &domain.users}, {"groups", &domain.groups}, {"computers", &domain.computers}};
    for (const auto &[name, text] : files) {
        QFile file(QDir(sets).filePath(u"%1.json"_s.arg(QLatin1String(name))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(text->toUtf8()) > 0);
    }
    TerminalRun run({u"--data"_s, sets, u"--output"_s, m_dir.filePath(u"large-out"_s)}, 200,
                    m_dir.filePath(u"large-stdout"_s), QUORVEL_UNSANITIZED_REPORT_PROGRAM);
    QVERIFY(run.started());
    const std::optional<int> status = run.finish(600000);
    QVERIFY(status);
    QVERIFY2(WIFEXITED(*status) && WEXITSTATUS(*status) == 0, run.screen().right(2000).constData());

    static const QRegularExpression within(u"^Logon hours ([\\d,]+) / 100,000 (\\d+) %"_s + Clock +
                                           u'$');
    QSet<QString> counts;
    QStringList clocks;
    for (const QString &part : QString::fromLocal8Bit(run.screen()).split(u'\r')) {
        const QRegularExpressionMatch match = within.match(part.trimmed());
        if (!match.hasMatch())
            continue;
        counts << match.captured(1);
        const qsizetype done = QString(match.captured(1)).remove(u',').toLongLong();
        QCOMPARE(match.captured(2).toLongLong(), done * 100 / 100000);
        clocks << part.trimmed().section(u'(', -1);
    }
    QVERIFY2(counts.size() >= 3,
             qPrintable(QStringList(counts.cbegin(), counts.cend()).join(u' ')));
    QVERIFY(!clocks.isEmpty());
    QStringList seen(counts.cbegin(), counts.cend());
    seen.sort();
    qInfo("counts within the logon-hours step: %s", qPrintable(seen.join(u", "_s)));
#endif
}

void TestReportTerminal::progressOneLinePerStepElsewhere() {
    QStringList steps;
    for (const QString &step : std::as_const(m_expectedSteps))
        steps << withoutTime(step);
    QCOMPARE(steps.mid(0, Steps.size()), Steps);
    QCOMPARE(steps.last(), u"Writing the report file"_s);
    QVERIFY(steps.contains(u"Logon hours: 3 accounts"_s));
    QCOMPARE(QSet<QString>(steps.cbegin(), steps.cend()).size(), steps.size());
    for (const QString &step : std::as_const(m_expectedSteps)) {
        QVERIFY2(!step.contains(u'\r'), qPrintable(step));
        QVERIFY2(QRegularExpression(Clock + u'$').match(step).hasMatch(), qPrintable(step));
    }
}

void TestReportTerminal::passwordPromptGivesTheTerminalBack_data() {
    QTest::addColumn<QByteArray>("keys");  // typed at the prompt; empty: SIGTERM is sent
    QTest::addColumn<int>("signal");       // the signal that ends the run, or 0
    QTest::addColumn<QString>("nextLine"); // the line after the prompt's
    const QString refused = u"Report failed: no password for reporter: set QUORVEL_LDAP_PASSWORD "
                            "or QUORVEL_LDAP_PASSWORD_FILE, or run quorvel-report on a terminal "
                            "and type it"_s;
    // The password is taken: the run goes on (and fails at the server that is not there).
    QTest::newRow("answered") << QByteArray("pa55-w0rd\n") << 0
                              << u"Collecting from ldaps://127.0.0.1:1 as reporter"_s;
    QTest::newRow("end of input") << QByteArray("\x04") << 0 << refused;
    QTest::newRow("empty line") << QByteArray("\n") << 0 << refused;
    QTest::newRow("Ctrl-C") << QByteArray("pa55\x03") << SIGINT << QString();
    QTest::newRow("SIGTERM") << QByteArray() << SIGTERM << QString();
}

void TestReportTerminal::passwordPromptGivesTheTerminalBack() {
    QFETCH(QByteArray, keys);
    QFETCH(int, signal);
    QFETCH(QString, nextLine);
    TerminalRun run({u"--ldap"_s, u"ldaps://127.0.0.1:1"_s, u"--bind-user"_s, u"reporter"_s,
                     u"--output"_s, m_dir.filePath(u"ldap"_s)},
                    80);
    QVERIFY(run.started());
    QVERIFY(run.echoes());
    QVERIFY2(run.waitFor("Password for reporter on ldaps://127.0.0.1:1: "),
             run.screen().constData());
    QTRY_VERIFY_WITH_TIMEOUT(!run.echoes(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(sleepsInRead(run.pid()), 10000);
    if (keys.isEmpty())
        QCOMPARE(::kill(run.pid(), SIGTERM), 0);
    else
        run.type(keys);
    const std::optional<int> status = run.finish();
    QVERIFY(status);
    if (signal != 0) {
        // The run ends as a shell reports a command its signal ended, and says why.
        QVERIFY2(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + signal,
                 run.screen().constData());
        const QString screen = QString::fromLocal8Bit(run.screen());
        QCOMPARE(screen.section(u"\r\n"_s, 1, 1), u"Report failed: interrupted"_s);
    } else {
        QVERIFY2(WIFEXITED(*status) && WEXITSTATUS(*status) == 1, run.screen().constData());
        const QString screen = QString::fromLocal8Bit(run.screen());
        QCOMPARE(screen.section(u"\r\n"_s, 1, 1), nextLine);
    }
    QVERIFY(run.echoes());
    QVERIFY2(!run.screen().contains("pa55"), run.screen().constData());
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"ldap"_s)));
}

void TestReportTerminal::signalClearsTheLineAndEndsTheScript_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
}

// A run held up by a collection script that never ends: the signal ends the script and the
// helper it started, takes the progress line off the terminal, and says why the run ended.
void TestReportTerminal::signalClearsTheLineAndEndsTheScript() {
    QFETCH(int, signal);
    quorvel::test::FakePowershellPath fake;
    fake.answer("HOST", quorvel::test::fixturePath(u"job/host-2.txt"_s));
    fake.behave("USERS", "never-end");
    const QString out = m_dir.filePath(u"stopped"_s);
    TerminalRun run({u"--output"_s, out}, 80);
    QVERIFY(run.started());
    QVERIFY2(run.waitFor("Collecting users"), run.screen().constData());
    QTRY_VERIFY_WITH_TIMEOUT(!fake.starts().isEmpty() && fake.starts().constLast().helperPid > 0,
                             10000);
    const quorvel::test::FakePowershellPath::Start script = fake.starts().constLast();
    QCOMPARE(script.role, u"USERS"_s);

    QCOMPARE(::kill(run.pid(), signal), 0);
    const std::optional<int> status = run.finish();
    QVERIFY(status);
    QVERIFY2(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + signal, run.screen().constData());
    // The progress line is blanked and the cursor back at its start before the message.
    const QString screen = QString::fromLocal8Bit(run.screen());
    QVERIFY2(
        QRegularExpression(u"\\r +\\rReport failed: interrupted\\r\\n$"_s).match(screen).hasMatch(),
        qPrintable(screen));
    QVERIFY(!quorvel::test::FakePowershellPath::isRunning(script.pid));
    QVERIFY(!quorvel::test::FakePowershellPath::isRunning(script.helperPid));
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_GUILESS_MAIN(TestReportTerminal)
#include "tst_report_terminal.moc"
