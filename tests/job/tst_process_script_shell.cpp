// The real script shell against the fake PowerShell: what the child receives (argv, environment)
// and how its output comes back, and the host check on a host with and without PowerShell.
#include "common/error.h"
#include "job/process_script_shell.h"
#include "mock/fake_powershell_path.h"
#include "mock/test_paths.h"

#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

#include <stop_token>
#include <thread>

using namespace quorvel;
using namespace std::chrono_literals;
using quorvel::test::FakePowershellPath;

namespace {
// Ample for the fake, which answers at once.
const ChildLimit Limit{QStringLiteral("Test-Script.ps1"), 60s};
} // namespace

// Each test first installs the fake through FakePowershellPath, then tells it how to act with
// answer() or behave(), makes one or more calls on a ProcessScriptShell, and last reads starts()
// to see which children were started and with what. The role "SCRIPT" sets the fake up for
// runScript and runScriptCapturing, "HOST" for hostCheck. A slot ending in _data supplies the rows
// for the test of the same name.
class TestProcessScriptShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scriptTravelsAsOneArgument();
    void valuesOnlyInThatChildsEnvironment();
    void noSecretReachesAChild_data();
    void noSecretReachesAChild();
    void outputDecoding_data();
    void outputDecoding();
    void standardErrorKeptApart();
    void noPowershellCannotRunScripts();
    void hostCheckReply_data();
    void hostCheckReply();
    void hostCheckCommandLine();
    void hostCheckNonZeroExitFails();
    void hostWithoutPowershellIsWorkstation();
    void inputIsEmptyFromTheStart_data();
    void inputIsEmptyFromTheStart();
    void stuckChildStoppedWithWhatItStarted_data();
    void stuckChildStoppedWithWhatItStarted();
    void stopEndsTheChild_data();
    void stopEndsTheChild();
};

void TestProcessScriptShell::scriptTravelsAsOneArgument() {
    FakePowershellPath fake;
    QVERIFY(fake.isValid());
    // Double and single quotes, a dollar sign, a backtick, a non-ASCII letter and both kinds of
    // line end: splitting, requoting, variable expansion or newline conversion on the way to the
    // child would change this text.
    const QString script = QStringLiteral("$a = \"two words\"; 'single' | Out-Null\n"
                                          "Write-Output $env:X -- \"Jürgen\" `\"end\r\n");
    ProcessScriptShell shell;
    (void)shell.runScript(script, Limit);
    const auto starts = fake.starts();
    QCOMPARE(starts.size(), 1);
    // Without the program path exactly two arguments may remain, so an extra switch fails here
    // just as a split script does.
    QCOMPARE(starts[0].argv.mid(1), QStringList({QStringLiteral("-Command"), script}));
    QVERIFY(QFileInfo(starts[0].argv[0]).fileName().startsWith(QLatin1String("powershell")));
}

void TestProcessScriptShell::valuesOnlyInThatChildsEnvironment() {
    FakePowershellPath fake;
    ProcessScriptShell shell;
    // The space and the non-ASCII letter make the comparison below also cover the encoding of the
    // value.
    const QString secret = QStringLiteral("s3cr3t pässword");
    (void)shell.runScript(QStringLiteral("Send-It"), Limit,
                          {{QStringLiteral("QUORVEL_TEST_VALUE"), secret}});
    (void)shell.runScript(QStringLiteral("Send-Nothing"), Limit);

    const auto starts = fake.starts();
    QCOMPARE(starts.size(), 2);
    QCOMPARE(starts[0].env.value(QStringLiteral("QUORVEL_TEST_VALUE")).toString(), secret);
    // Joining with a space finds the value even if it had been split at its own space into two
    // arguments.
    QVERIFY(!starts[0].argv.join(QLatin1Char(' ')).contains(secret));
    // Both runs use the same shell object, so a value it kept from the first call would show up in
    // the second child.
    QVERIFY(!starts[1].env.contains(QStringLiteral("QUORVEL_TEST_VALUE")));
    // The value must not pass through this process's own environment either, where later children
    // would inherit it.
    QVERIFY(!qEnvironmentVariableIsSet("QUORVEL_TEST_VALUE"));
    // The rest of the environment is the parent's.
    QCOMPARE(starts[1].env.value(QStringLiteral("PATH")).toString(), qEnvironmentVariable("PATH"));
}

void TestProcessScriptShell::noSecretReachesAChild_data() {
    QTest::addColumn<bool>("hostCheck");
    QTest::newRow("collection script") << false;
    QTest::newRow("host check") << true;
}

// The stand-in records every variable it was started with: none of the program's secrets may be
// among them, while a value handed to the script by name and the rest of the environment are.
void TestProcessScriptShell::noSecretReachesAChild() {
    QFETCH(bool, hostCheck);
    // The last name is in mixed case, so a filter that compares case exactly would let it through.
    const QByteArray secrets[] = {"QUORVEL_SMTP_PASSWORD",       "QUORVEL_LDAP_PASSWORD",
                                  "QUORVEL_SETTINGS_PASSPHRASE", "QUORVEL_LDAP_PASSWORD_FILE",
                                  "QUORVEL_SMTP_PASSWORD_FILE",  "Quorvel_Proxy_Password"};
    // Each value starts with the same marker, so one search for "secret-of-" finds a leak even
    // under another variable name.
    for (const QByteArray &name : secrets)
        qputenv(name.constData(), "secret-of-" + name);
    // The counterpart: a setting with the same QUORVEL_ prefix that is no secret has to arrive, so
    // dropping the whole prefix would fail.
    qputenv("QUORVEL_LDAP_URI", "ldaps://dc1.example.com");
    FakePowershellPath fake;
    fake.answer("HOST", test::fixturePath(QStringLiteral("job/host-2.txt")));
    ProcessScriptShell shell;
    if (hostCheck)
        (void)shell.hostCheck(60s);
    else
        (void)shell.runScript(QStringLiteral("Send-It"), Limit,
                              {{QStringLiteral("QUORVEL_MAIL_PASSWORD"), QStringLiteral("given")}});
    // Unset before the checks, because a failing QVERIFY or QCOMPARE returns from the function and
    // would leave the variables set for the tests that follow.
    for (const QByteArray &name : secrets)
        qunsetenv(name.constData());
    qunsetenv("QUORVEL_LDAP_URI");

    const auto starts = fake.starts();
    QCOMPARE(starts.size(), 1);
    const QJsonObject &env = starts[0].env;
    const QByteArray everything = QJsonDocument(env).toJson();
    QVERIFY2(!everything.contains("secret-of-"), everything.constData());
    for (const QByteArray &name : secrets)
        QVERIFY2(!env.contains(QString::fromLatin1(name)), name.constData());
    QCOMPARE(env.value(QStringLiteral("QUORVEL_LDAP_URI")).toString(),
             QStringLiteral("ldaps://dc1.example.com"));
    QCOMPARE(env.value(QStringLiteral("PATH")).toString(), qEnvironmentVariable("PATH"));
    // This name looks like those removed above, yet it must arrive: the filter applies to
    // inherited variables, not to values the caller passes with the script.
    if (!hostCheck)
        QCOMPARE(env.value(QStringLiteral("QUORVEL_MAIL_PASSWORD")).toString(),
                 QStringLiteral("given"));
}

void TestProcessScriptShell::outputDecoding_data() {
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QString>("expected");
    // A CR LF pair becomes one LF, not two: the 9 bytes printed here come back as 7 characters.
    QTest::newRow("CR LF") << QByteArray("[1,\r\n2]\r\n") << QStringLiteral("[1,\n2]\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r") << QStringLiteral("a\nb\n");
    QTest::newRow("LF kept") << QByteArray("a\nb\n") << QStringLiteral("a\nb\n");
    QTest::newRow("UTF-8 names") << QByteArray("[\"J\xc3\xbcrgen Gro\xc3\x9f\"]\r\n")
                                 << QStringLiteral("[\"Jürgen Groß\"]\n");
    // Script output keeps its outer spaces and its blank last line; the host check reply, by
    // contrast, is trimmed.
    QTest::newRow("not trimmed") << QByteArray("  x  \r\n\r\n") << QStringLiteral("  x  \n\n");
    // A script that prints nothing gives an empty string, not an Error.
    QTest::newRow("nothing") << QByteArray() << QString();
}

void TestProcessScriptShell::outputDecoding() {
    QFETCH(QByteArray, printed);
    QFETCH(QString, expected);
    FakePowershellPath fake;
    fake.answer("SCRIPT", fake.writeFile(QStringLiteral("out"), printed));
    ProcessScriptShell shell;
    QCOMPARE(shell.runScript(QStringLiteral("Get-Something"), Limit), expected);
}

void TestProcessScriptShell::standardErrorKeptApart() {
    FakePowershellPath fake;
    // The child writes to both streams and ends with exit status 3, so the checks below also show
    // that a nonzero status does not throw.
    fake.answer("SCRIPT", fake.writeFile(QStringLiteral("out"), "out\r\n"),
                fake.writeFile(QStringLiteral("err"), "first\r\nsecond\r\n"), 3);
    ProcessScriptShell shell;
    const ScriptOutput output = shell.runScriptCapturing(QStringLiteral("Get-Something"), Limit);
    QCOMPARE(output.standardOutput, QStringLiteral("out\n"));
    QCOMPARE(output.standardError, QStringLiteral("first\nsecond\n"));
    // A failing script still delivers what it printed.
    QCOMPARE(shell.runScript(QStringLiteral("Get-Something"), Limit), QStringLiteral("out\n"));
}

void TestProcessScriptShell::noPowershellCannotRunScripts() {
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    // With only an empty directory on PATH, no PowerShell can be found.
    qputenv("PATH", QFile::encodeName(empty.path()));
    ProcessScriptShell shell;
    // The outcome is only noted here and checked after PATH is restored, since a failing check
    // returns at once and would leave later tests without their PATH.
    bool threw = false;
    try {
        (void)shell.runScript(QStringLiteral("Get-Something"), Limit);
    } catch (const Error &error) {
        threw = error.message().contains(QLatin1String("PowerShell"));
    }
    qputenv("PATH", oldPath);
    QVERIFY(threw);
}

void TestProcessScriptShell::hostCheckReply_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("reply");
    // The replies are the ProductType numbers of Win32_OperatingSystem: 1 for a workstation, 2 for
    // a domain controller, 3 for a server.
    QTest::newRow("workstation") << QStringLiteral("host-1.txt") << QStringLiteral("1");
    QTest::newRow("padded") << QStringLiteral("host-1-padded.txt") << QStringLiteral("1");
    QTest::newRow("domain controller") << QStringLiteral("host-2.txt") << QStringLiteral("2");
    QTest::newRow("server") << QStringLiteral("host-3.txt") << QStringLiteral("3");
    // An empty reply is handed on as an empty string; judging it is left to the caller.
    QTest::newRow("empty") << QStringLiteral("host-empty.txt") << QString();
}

void TestProcessScriptShell::hostCheckReply() {
    QFETCH(QString, fixture);
    QFETCH(QString, reply);
    FakePowershellPath fake;
    fake.answer("HOST", test::fixturePath(QStringLiteral("job/") + fixture));
    ProcessScriptShell shell;
    QCOMPARE(shell.hostCheck(60s), reply);
}

void TestProcessScriptShell::hostCheckCommandLine() {
    FakePowershellPath fake;
    fake.answer("HOST", test::fixturePath(QStringLiteral("job/host-3.txt")));
    ProcessScriptShell shell;
    (void)shell.hostCheck(60s);
    const auto starts = fake.starts();
    QCOMPARE(starts.size(), 1);
    QCOMPARE(QFileInfo(starts[0].argv[0]).fileName(), QStringLiteral("powershell.exe"));
    // Unlike a script, this command travels as several arguments. PowerShell joins all that
    // follows -Command with spaces, so the parenthesis opened in one argument and closed in
    // another still forms one expression.
    QCOMPARE(starts[0].argv.mid(1),
             QStringList({QStringLiteral("-Command"), QStringLiteral("write-host"),
                          QStringLiteral("-NoNewline"), QStringLiteral("(Get-CimInstance"),
                          QStringLiteral("-ClassName"),
                          QStringLiteral("Win32_OperatingSystem).ProductType")}));
}

void TestProcessScriptShell::hostCheckNonZeroExitFails() {
    FakePowershellPath fake;
    // The reply is a valid 2, so only the exit status of 1 can cause the failure. The host check
    // is stricter here than runScript, which returns the output whatever the status.
    fake.answer("HOST", test::fixturePath(QStringLiteral("job/host-2.txt")), {}, 1);
    ProcessScriptShell shell;
    QVERIFY_THROWS_EXCEPTION(Error, (void)shell.hostCheck(60s));
}

// Where runScript throws for want of PowerShell, the host check answers 1, the same reply a
// workstation gives.
void TestProcessScriptShell::hostWithoutPowershellIsWorkstation() {
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    ProcessScriptShell shell;
    const QString reply = shell.hostCheck(60s);
    qputenv("PATH", oldPath);
    QCOMPARE(reply, QStringLiteral("1"));
}

void TestProcessScriptShell::inputIsEmptyFromTheStart_data() {
    QTest::addColumn<QByteArray>("role");
    QTest::newRow("script run") << QByteArray("SCRIPT");
    QTest::newRow("host check") << QByteArray("HOST");
}

// A PowerShell that reads its input to the end (as Windows PowerShell does when the input is
// redirected) must find the end at once, not wait on a pipe nobody closes.
void TestProcessScriptShell::inputIsEmptyFromTheStart() {
    QFETCH(QByteArray, role);
    FakePowershellPath fake;
    // Both roles print the same bytes, but the expected results differ: the host check trims them
    // to "2", while a script run keeps the line end as "2\n".
    fake.answer(role.constData(), fake.writeFile(QStringLiteral("out"), "2\r\n"));
    fake.behave(role.constData(), "read-input");
    ProcessScriptShell shell;
    // If the input stayed open, the child would wait on it until this limit ran out and the call
    // would end in an Error instead of hanging the test.
    const ChildLimit limit{QStringLiteral("Test-Script.ps1"), 20s};
    if (role == "HOST")
        QCOMPARE(shell.hostCheck(limit.timeout), QStringLiteral("2"));
    else
        QCOMPARE(shell.runScript(QStringLiteral("Get-Something"), limit), QStringLiteral("2\n"));
}

void TestProcessScriptShell::stuckChildStoppedWithWhatItStarted_data() {
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QString>("message");
    // The name in the message is the one given in the ChildLimit; the host check takes only a
    // timeout and brings its own wording.
    QTest::newRow("script run") << QByteArray("SCRIPT")
                                << QStringLiteral("Test-Script.ps1 did not finish within 1 s");
    QTest::newRow("host check") << QByteArray("HOST")
                                << QStringLiteral("The host check did not finish within 1 s");
}

void TestProcessScriptShell::stuckChildStoppedWithWhatItStarted() {
    QFETCH(QByteArray, role);
    QFETCH(QString, message);
    FakePowershellPath fake;
    fake.behave(role.constData(), "never-end");
    ProcessScriptShell shell;
    // Stays empty if the call returns normally, so the comparison below also fails when no Error
    // is thrown.
    QString reason;
    try {
        if (role == "HOST")
            (void)shell.hostCheck(1s);
        else
            (void)shell.runScript(QStringLiteral("Get-Something"),
                                  {QStringLiteral("Test-Script.ps1"), 1s});
    } catch (const Error &error) {
        reason = error.message();
    }
    QCOMPARE(reason, message);
    const auto starts = fake.starts();
    QCOMPARE(starts.size(), 1);
    // Both process ids must have been recorded first, otherwise the checks that they no longer run
    // would prove nothing.
    QVERIFY(starts[0].pid > 0 && starts[0].helperPid > 0);
    // The child itself must be gone by the time the call returns, so this is checked once, without
    // waiting.
    QVERIFY(!FakePowershellPath::isRunning(starts[0].pid));
    // The helper is reaped by whoever adopted it; give that a moment.
    QTRY_VERIFY_WITH_TIMEOUT(!FakePowershellPath::isRunning(starts[0].helperPid), 10000);
}

void TestProcessScriptShell::stopEndsTheChild_data() {
    QTest::addColumn<bool>("hostCheck");
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<QString>("message");
    QTest::newRow("script stopped while it runs")
        << false << false << QStringLiteral("Test-Script.ps1 was stopped.");
    QTest::newRow("host check stopped while it runs")
        << true << false << QStringLiteral("The host check was stopped.");
    // The message is the same as for a stop during the run; only the number of starts tells the
    // two cases apart.
    QTest::newRow("stopped before the start")
        << false << true << QStringLiteral("Test-Script.ps1 was stopped.");
}

// A stuck child (a stand-in that never ends, with a helper of its own) is killed together with
// its helper as soon as the stop comes, well within its time limit, and after a stop no child
// is started at all.
void TestProcessScriptShell::stopEndsTheChild() {
    QFETCH(bool, hostCheck);
    QFETCH(bool, stopFirst);
    QFETCH(QString, message);
    FakePowershellPath fake;
    fake.behave(hostCheck ? "HOST" : "SCRIPT", "never-end");
    std::stop_source stop;
    // The token is given once, at construction, and covers both script runs and host checks.
    ProcessScriptShell shell(stop.get_token());
    if (stopFirst)
        stop.request_stop();
    // Asks for the stop only once the fake has recorded a start, so that it meets a running child;
    // in the row stopped beforehand the loop ends at once and the second request has no effect.
    // Declared after the fake and the stop source, the thread is joined before they are destroyed,
    // even when a check returns early.
    std::jthread stopper([&] {
        while (fake.starts().isEmpty() && !stop.stop_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.request_stop();
    });

    QString reason;
    try {
        if (hostCheck)
            static_cast<void>(shell.hostCheck(Limit.timeout));
        else
            static_cast<void>(shell.runScript(QStringLiteral("Get-Forever"), Limit));
    } catch (const Error &error) {
        reason = error.message();
    }
    // Had the stop been ignored, the 60 s limit would have ended the child with the "did not
    // finish within" message, so the text shows which of the two took effect.
    QCOMPARE(reason, message);
    const auto starts = fake.starts();
    QCOMPARE(starts.size(), stopFirst ? 0 : 1);
    if (!stopFirst) {
        QVERIFY(starts[0].pid > 0 && starts[0].helperPid > 0);
        QVERIFY(!FakePowershellPath::isRunning(starts[0].pid));
        QTRY_VERIFY_WITH_TIMEOUT(!FakePowershellPath::isRunning(starts[0].helperPid), 10000);
    }
}

// Runs the slots with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProcessScriptShell)
#include "tst_process_script_shell.moc"
