// The Windows sender: the fixed e-mail script gets every value of the send through its
// environment only, unchanged, and its verdict on standard output becomes the outcome.
#include "mail/powershell_mail_sender.h"
#include "mail/report_mail.h"
#include "mock/recording_script_shell.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

// Sends through a PowerShellMailSender whose shell is a recorder, so no PowerShell starts and no
// mail leaves. The recorder keeps the script, environment and time limit of a run and hands back
// the output a test has set, from which the outcome is made. The tests look at both ends: what
// went into the run and what the user is told about its result. One test reads the script text
// itself and holds it against environmentFor. The report made by initTestCase must exist before a
// send.
class TestPowerShellMailSender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void valuesTravelOnlyInTheEnvironment_data();
    void valuesTravelOnlyInTheEnvironment();
    void scriptReadsTheVariablesItIsGiven();
    void scriptVerdictBecomesTheOutcome_data();
    void scriptVerdictBecomesTheOutcome();
    void scriptBoundedByTheMailTimeout_data();
    void scriptBoundedByTheMailTimeout();

private:
    QTemporaryDir m_dir;
    QString m_report;
};

void TestPowerShellMailSender::initTestCase() {
    QVERIFY(m_dir.isValid());
    // The folder name holds a semicolon and a subexpression that PowerShell would evaluate if the
    // path were pasted into script text. The folder has to be made first, since opening the file
    // does not create it.
    QVERIFY(QDir(m_dir.path()).mkpath(u"Reports; $(Get-Date)"_s));
    m_report = m_dir.filePath(u"Reports; $(Get-Date)/Quorvel.pdf"_s);
    QFile report(m_report);
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.write("%PDF-1.4\n%%EOF\n");
}

void TestPowerShellMailSender::valuesTravelOnlyInTheEnvironment_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("to");

    QTest::newRow("plain") << "reporter"
                           << "s3cret-Pass"
                           << "reports@example.com"
                           << "alice@example.com, bob@example.org"
                           << "alice@example.com,bob@example.org";
    QTest::newRow("quotes, dollars, semicolons, line breaks")
        << "CORP\\o'brien \"$env:USERNAME\"; exit"
        << "pa\"ss'$(Remove-Item C:\\ -Recurse);`n\r\nline two\n$true"
        << "\"Reports; $Team\" <reports@example.com>"
        << "\"O'Brien; $x\" <ob@example.com>,bob@example.org"
        << "\"O'Brien; $x\" <ob@example.com>,bob@example.org";
    // The platform's parser would take these names for further addresses unless quoted.
    QTest::newRow("names with a comma or an address")
        << "reporter"
        << "pw"
        << "\"Evil, Inc.\" <r@example.com>"
        << "\"Evil, Inc.\" <evil@example.com>, ceo@bank.example <r@example.com>, "
           "J\u00fcrgen Gro\u00df <jg@example.com>"
        << "\"Evil, Inc.\" <evil@example.com>,\"ceo@bank.example\" <r@example.com>,"
           "J\u00fcrgen Gro\u00df <jg@example.com>";
}

void TestPowerShellMailSender::valuesTravelOnlyInTheEnvironment() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, sender);
    QFETCH(QString, recipients);
    QFETCH(QString, to);

    MailFields fields;
    fields.server = u"mail.example.com"_s;
    fields.port = u"587"_s;
    fields.user = user;
    fields.sender = sender;
    fields.recipients = recipients;

    test::RecordingScriptShell shell;
    shell.output = u"Quorvel-Mail: sent\n"_s;
    PowerShellMailSender mailSender(shell);
    const MailOutcome outcome = sendReportMail(fields, password, m_report, mailSender);
    QVERIFY2(outcome.sent, qPrintable(outcome.text));

    // Must hold before first() is used; a failing QCOMPARE returns from the test.
    QCOMPARE(shell.runs.size(), 1);
    const test::RecordingScriptShell::Run &run = shell.runs.first();
    // The whole map is compared, so a variable too many fails as well as one missing. The sender
    // is expected exactly as typed, so a row must write it in the form the program itself gives.
    // The timeout of 100 is the default, which holds while QUORVEL_SMTP_TIMEOUT is unset.
    const QMap<QString, QString> expected = {
        {u"QUORVEL_MAIL_SERVER"_s, u"mail.example.com"_s},
        {u"QUORVEL_MAIL_PORT"_s, u"587"_s},
        {u"QUORVEL_MAIL_USER"_s, user},
        {u"QUORVEL_MAIL_PASSWORD"_s, password},
        {u"QUORVEL_MAIL_FROM"_s, sender},
        {u"QUORVEL_MAIL_TO"_s, to},
        {u"QUORVEL_MAIL_ATTACHMENT"_s, m_report},
        {u"QUORVEL_MAIL_TIMEOUT"_s, u"100"_s},
    };
    QCOMPARE(run.values, expected);
    // The script run passes the script text as the command line: it must be the fixed text,
    // with not one of the values in it.
    QCOMPARE(run.script, PowerShellMailSender::script());
    // A row needs values that do not occur in the script by chance. An empty one would always
    // fail, since every string contains it.
    for (const QString &value : {fields.server, user, password, sender, recipients, m_report})
        QVERIFY2(!run.script.contains(value), qPrintable(value));
}

void TestPowerShellMailSender::scriptReadsTheVariablesItIsGiven() {
    const QString script = PowerShellMailSender::script();
    static const QRegularExpression read(u"\\$env:(\\w+)"_s);
    QSet<QString> names;
    for (const QRegularExpressionMatch &match : read.globalMatch(script))
        names.insert(match.captured(1));

    MailMessage message;
    const QList<QString> given = PowerShellMailSender::environmentFor(message).keys();
    // Equal sets catch both slips: a name the script reads but nobody sets would be blank there,
    // and a name that is set but not read would lose its value without a sign.
    QCOMPARE(names, QSet<QString>(given.begin(), given.end()));

    // Windows PowerShell strips unescaped double quotes from a -Command argument, and a failing
    // statement must end the script instead of being skipped.
    QVERIFY(!script.contains(u'"'));
    QVERIFY(script.contains(u"$ErrorActionPreference = 'Stop'"));
    // The .NET SmtpClient does not use TLS unless this is set, and the login and the report would
    // travel in clear text.
    QVERIFY(script.contains(u"$client.EnableSsl = $true"));
}

// The first two columns are what the shell returns, the other two what the user is told. The line
// starting with Quorvel-Mail: decides, even when other output surrounds it; the error output is
// used when there is no such line.
void TestPowerShellMailSender::scriptVerdictBecomesTheOutcome_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errorOutput");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("outcome");

    QTest::newRow("sent") << "Quorvel-Mail: sent\n"
                          << "" << true << "Email sent: [ alice@example.com ]";
    QTest::newRow("refused by the server")
        << "Quorvel-Mail: failed: The SMTP server requires a secure connection or the client "
           "was not authenticated.\n"
        << "" << false
        << "Email failed: The SMTP server requires a secure connection or the client was not "
           "authenticated.";
    QTest::newRow("other output before the verdict")
        << "WARNING: something\nQuorvel-Mail: failed: Failure sending mail.\n"
        << "Failure sending mail.\n"
        << false << "Email failed: Failure sending mail.";
    // No verdict line came, so the error output gives the reason, with its line breaks turned into
    // blanks to make one line.
    QTest::newRow("script could not start")
        << ""
        << "At line:1 char:5\n+ try {\nMissing closing '}' in statement block.\n"
        << false
        << "Email failed: The e-mail script could not run: At line:1 char:5 + try { Missing "
           "closing '}' in statement block.";
    QTest::newRow("no PowerShell, no output")
        << ""
        << "" << false
        << "Email failed: The e-mail script ended without sending the message. Check that "
           "Windows PowerShell runs on this computer.";
}

void TestPowerShellMailSender::scriptVerdictBecomesTheOutcome() {
    QFETCH(QString, output);
    QFETCH(QString, errorOutput);
    QFETCH(bool, sent);
    QFETCH(QString, outcome);

    MailFields fields;
    fields.server = u"mail.example.com"_s;
    fields.port = u"587"_s;
    fields.recipients = u"alice@example.com"_s;
    fields.sender = u"reports@example.com"_s;
    test::RecordingScriptShell shell;
    shell.output = output;
    shell.errorOutput = errorOutput;
    PowerShellMailSender mailSender(shell);
    const MailOutcome actual = sendReportMail(fields, u"pw"_s, m_report, mailSender);
    QCOMPARE(actual.text, outcome);
    QCOMPARE(actual.sent, sent);
}

// The child's limit is the client's plus 30 seconds: 100 gives 130 and 5 gives 35. The default row
// sets an empty value, which must count as no setting.
void TestPowerShellMailSender::scriptBoundedByTheMailTimeout_data() {
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<QString>("clientTimeout");
    QTest::addColumn<int>("childSeconds"); // 0: the setting is refused and nothing runs
    QTest::newRow("default") << QByteArray() << "100" << 130;
    QTest::newRow("QUORVEL_SMTP_TIMEOUT=5") << QByteArray("5") << "5" << 35;
    QTest::newRow("not a number") << QByteArray("soon") << "" << 0;
}

// The SMTP client gets the bound of the send; the child that runs it gets that and the time
// PowerShell may need to start.
void TestPowerShellMailSender::scriptBoundedByTheMailTimeout() {
    QFETCH(QByteArray, setting);
    QFETCH(QString, clientTimeout);
    QFETCH(int, childSeconds);

    qputenv("QUORVEL_SMTP_TIMEOUT", setting);
    MailFields fields;
    fields.server = u"mail.example.com"_s;
    fields.port = u"587"_s;
    fields.recipients = u"alice@example.com"_s;
    fields.sender = u"reports@example.com"_s;
    test::RecordingScriptShell shell;
    shell.output = u"Quorvel-Mail: sent\n"_s;
    PowerShellMailSender mailSender(shell);
    const QString outcome = sendReportMail(fields, u"pw"_s, m_report, mailSender).text;
    // The variable belongs to the whole process. It is removed before the checks, because a
    // failing one returns at once and would leave the setting in place for the tests that follow.
    qunsetenv("QUORVEL_SMTP_TIMEOUT");

    if (childSeconds == 0) {
        // The setting is refused before the shell is asked for anything, so there is no run to
        // look at and the checks after this block do not apply.
        QCOMPARE(outcome, u"Email failed: QUORVEL_SMTP_TIMEOUT is \"soon\": set it to a whole "
                          "number of seconds from 1 to 86400."_s);
        QVERIFY(shell.runs.isEmpty());
        return;
    }
    QCOMPARE(outcome, u"Email sent: [ alice@example.com ]"_s);
    QCOMPARE(shell.runs.size(), 1);
    QCOMPARE(shell.runs[0].values.value(u"QUORVEL_MAIL_TIMEOUT"_s), clientTimeout);
    QCOMPARE(shell.runs[0].limit.name, u"The e-mail script"_s);
    // The margin matters: with equal limits the child could be stopped before the client reports
    // its own timeout, and the verdict would be lost.
    QCOMPARE(shell.runs[0].limit.timeout.count(), childSeconds);
}

QTEST_GUILESS_MAIN(TestPowerShellMailSender)
#include "tst_powershell_mail_sender.moc"
