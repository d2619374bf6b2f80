// The e-mail script started through the real script shell (with the fake PowerShell on PATH):
// the child's command line is the fixed script alone, and every value, awkward characters
// included, reaches the child's environment unchanged.
#include "job/process_script_shell.h"
#include "mail/powershell_mail_sender.h"
#include "mail/report_mail.h"
#include "mock/fake_powershell_path.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

// Both tests give the fake PowerShell its answer, send through a real ProcessScriptShell and
// PowerShellMailSender, and compare the outcome. The first also reads back how the child was
// started. The fake has to exist before the send and until its records have been read.
class TestEmailScriptRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesReachTheChildOnlyThroughItsEnvironment();
    void failingScriptIsReported_data();
    void failingScriptIsReported();

private:
    // Builds equal values on each call, so a test can call it again to get what it expects.
    [[nodiscard]] static MailFields fields();
};

MailFields TestEmailScriptRun::fields() {
    MailFields fields;
    fields.server = u"mail.example.com"_s;
    fields.port = u"587"_s;
    // Quotes of both kinds, a variable, a semicolon and a line break: placed in the script text or
    // on a command line, these would end a string, be expanded or start a new command.
    fields.user = u"CORP\\o'brien \"$env:USERNAME\"; exit\nsecond line"_s;
    fields.recipients = u"alice@example.com,\"O'Brien; $x\" <ob@example.com>"_s;
    fields.sender = u"\"Reports; $Team\" <reports@example.com>"_s;
    return fields;
}

void TestEmailScriptRun::valuesReachTheChildOnlyThroughItsEnvironment() {
    test::FakePowershellPath fake;
    QVERIFY(fake.isValid());
    // The "sent" line is what marks success in the output.
    fake.answer("SCRIPT", fake.writeFile(u"out"_s, "Quorvel-Mail: sent\r\n"));
    const QString report = fake.writeFile(u"Quorvel.pdf"_s, "%PDF-1.4\n%%EOF\n");
    const QString password = u"pa\"ss'$(Remove-Item C:\\ -Recurse);\r\nline two `$true"_s;

    ProcessScriptShell shell;
    PowerShellMailSender sender(shell);
    QCOMPARE(sendReportMail(fields(), password, report, sender).text,
             u"Email sent: [ alice@example.com, \"O'Brien; $x\" <ob@example.com> ]"_s);

    const QList<test::FakePowershellPath::Start> starts = fake.starts();
    QCOMPARE(starts.size(), 1);
    const test::FakePowershellPath::Start &start = starts.first();
    // The first argument is the program itself and is dropped. Comparing the whole rest means that
    // an extra argument, whatever it held, would fail the test.
    QCOMPARE(start.argv.mid(1), QStringList({u"-Command"_s, PowerShellMailSender::script()}));
    const QString commandLine = start.argv.join(u' ');
    // Looks for the values themselves, the program's path included, and names the one that leaked.
    for (const QString &value : {password, fields().user, fields().sender, report})
        QVERIFY2(!commandLine.contains(value), qPrintable(value));

    const QJsonObject &env = start.env;
    QCOMPARE(env.value(u"QUORVEL_MAIL_SERVER"_s).toString(), u"mail.example.com"_s);
    QCOMPARE(env.value(u"QUORVEL_MAIL_PORT"_s).toString(), u"587"_s);
    // Compared with its line break and quotes in place: nothing may be escaped, trimmed or cut at
    // the first line.
    QCOMPARE(env.value(u"QUORVEL_MAIL_USER"_s).toString(), fields().user);
    QCOMPARE(env.value(u"QUORVEL_MAIL_PASSWORD"_s).toString(), password);
    QCOMPARE(env.value(u"QUORVEL_MAIL_FROM"_s).toString(), fields().sender);
    QCOMPARE(env.value(u"QUORVEL_MAIL_TO"_s).toString(), fields().recipients);
    QCOMPARE(env.value(u"QUORVEL_MAIL_ATTACHMENT"_s).toString(), report);
    // Set for this child only: the program's own environment never holds the password.
    QVERIFY(!qEnvironmentVariableIsSet("QUORVEL_MAIL_PASSWORD"));
}

// The rows tell apart a script that ran and reported a failure from one that never got that far.
void TestEmailScriptRun::failingScriptIsReported_data() {
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QByteArray>("printedError");
    QTest::addColumn<QString>("outcome");

    // The reason stands on both streams. The outcome takes it once, without the script's
    // "Quorvel-Mail: failed: " prefix and the line end.
    QTest::newRow("server refused")
        << QByteArray("Quorvel-Mail: failed: Failure sending mail. Unable to connect to the "
                      "remote server\r\n")
        << QByteArray("Failure sending mail. Unable to connect to the remote server\r\n")
        << u"Email failed: Failure sending mail. Unable to connect to the remote server"_s;
    // With nothing on standard output there is no report from the script, so the error stream
    // supplies the reason and the outcome says that the script could not run.
    QTest::newRow("script did not run")
        << QByteArray() << QByteArray("The term 'try' is not recognized\r\n")
        << u"Email failed: The e-mail script could not run: The "
           "term 'try' is not recognized"_s;
}

void TestEmailScriptRun::failingScriptIsReported() {
    QFETCH(QByteArray, printed);
    QFETCH(QByteArray, printedError);
    QFETCH(QString, outcome);

    test::FakePowershellPath fake;
    QVERIFY(fake.isValid());
    fake.answer("SCRIPT", fake.writeFile(u"out"_s, printed), fake.writeFile(u"err"_s, printedError),
                1);
    const QString report = fake.writeFile(u"Quorvel.pdf"_s, "%PDF-1.4\n%%EOF\n");
    ProcessScriptShell shell;
    PowerShellMailSender sender(shell);
    const MailOutcome actual = sendReportMail(fields(), u"secret"_s, report, sender);
    QCOMPARE(actual.text, outcome);
    // The flag is checked apart from the text, since callers can act on it without reading the
    // message.
    QVERIFY(!actual.sent);
}

QTEST_GUILESS_MAIN(TestEmailScriptRun)
#include "tst_email_script_run.moc"
