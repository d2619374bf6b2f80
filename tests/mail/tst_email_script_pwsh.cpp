// The e-mail script run for real under PowerShell 7 through the job's script shell: .NET's
// SmtpClient, the client Windows PowerShell drives too, sends the report to the local aiosmtpd
// server with STARTTLS and AUTH, and what the server received is read back. The certificate is
// checked against the test authority (SSL_CERT_FILE: where .NET on Linux takes its trusted
// roots from; on Windows the machine's certificate store).
#include "job/process_script_shell.h"
#include "mail/powershell_mail_sender.h"
#include "mail/report_mail.h"
#include "mock/mail_name_cases.h"
#include "mock/pwsh_path.h"
#include "mock/silent_listener.h"
#include "mock/smtp_test_server.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {
const QString ServerUser = u"reporter@example.com"_s;
// Quotes, a dollar sign, a semicolon and a line break: data to the script, never code.
const QString ServerPassword = u"pa\"ss$word; `(exit) with\nline break"_s;

} // namespace

using quorvel::test::strings;

class TestEmailScriptPwsh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyRecipientGetsTheReport();
    void nothingIsSentWhenTheConnectionFails_data();
    void nothingIsSentWhenTheConnectionFails();
    void namesReadBackAsTyped_data();
    void namesReadBackAsTyped();
    void serverThatNeverGreetsTimesOut();

private:
    [[nodiscard]] MailFields fieldsFor(int port) const;
    [[nodiscard]] MailOutcome send(const MailFields &fields, const QString &password,
                                   const QString &trustedAuthority);

    std::unique_ptr<test::PwshPath> m_pwsh;
    QString m_skip;
    std::unique_ptr<test::MailTestbed> m_bed;
};

void TestEmailScriptPwsh::initTestCase() {
    m_pwsh = std::make_unique<test::PwshPath>();
    m_skip = m_pwsh->skipReason();
    if (m_skip.isEmpty())
        m_bed = std::make_unique<test::MailTestbed>();
}

MailFields TestEmailScriptPwsh::fieldsFor(int port) const {
    MailFields fields;
    fields.server = u"localhost"_s;
    fields.port = QString::number(port);
    fields.tls = false; // cleared: STARTTLS all the same
    fields.user = ServerUser;
    fields.recipients = u"alice@example.com, \"O'Brien; $x\" <ob@example.org>"_s;
    fields.sender = u"\"Reports; $Team\" <reports@example.com>"_s;
    return fields;
}

MailOutcome TestEmailScriptPwsh::send(const MailFields &fields, const QString &password,
                                      const QString &trustedAuthority) {
    m_pwsh->set("SSL_CERT_FILE", QFile::encodeName(trustedAuthority));
    ProcessScriptShell shell;
    PowerShellMailSender sender(shell);
    return sendReportMail(fields, password, m_bed->report(), sender);
}

void TestEmailScriptPwsh::everyRecipientGetsTheReport() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    test::SmtpTestServer smtp(m_bed->freshMailFolder(), ServerUser, ServerPassword,
                              &m_bed->certificates());
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));

    const MailOutcome outcome =
        send(fieldsFor(smtp.port()), ServerPassword, m_bed->certificates().caFile);
    QCOMPARE(outcome.text,
             u"Email sent: [ alice@example.com, \"O'Brien; $x\" <ob@example.org> ]"_s);
    QVERIFY(outcome.sent);

    const QList<QJsonObject> received = smtp.received();
    QCOMPARE(received.size(), 1);
    const QJsonObject mail = received.first();
    QVERIFY(mail[u"tls"_s].toBool());
    QCOMPARE(mail[u"login"_s].toString(), ServerUser);
    QCOMPARE(mail[u"mailFrom"_s].toString(), u"reports@example.com"_s);
    QCOMPARE(strings(mail[u"rcptTos"_s]),
             QStringList({u"alice@example.com"_s, u"ob@example.org"_s}));
    QCOMPARE(strings(mail[u"toAddresses"_s]),
             QStringList({u"alice@example.com"_s, u"ob@example.org"_s}));
    QCOMPARE(mail[u"fromMailboxes"_s].toArray().first().toVariant().toStringList(),
             QStringList({u"Reports; $Team"_s, u"reports@example.com"_s}));
    QCOMPARE(mail[u"toMailboxes"_s].toArray().last().toVariant().toStringList(),
             QStringList({u"O'Brien; $x"_s, u"ob@example.org"_s}));
    QCOMPARE(mail[u"subject"_s].toString(), u"Quorvel System - Test Email"_s);
    QCOMPARE(mail[u"body"_s].toString().trimmed(), u"Test email."_s);

    const QJsonArray attachments = mail[u"attachments"_s].toArray();
    QCOMPARE(attachments.size(), 1);
    const QJsonObject attachment = attachments.first().toObject();
    QCOMPARE(attachment[u"filename"_s].toString(), u"Quorvel.pdf"_s);
    QCOMPARE(attachment[u"contentType"_s].toString(), u"application/pdf"_s);
    QVERIFY(QByteArray::fromBase64(attachment[u"data"_s].toString().toLatin1()) ==
            m_bed->reportBytes());
}

void TestEmailScriptPwsh::nothingIsSentWhenTheConnectionFails_data() {
    QTest::addColumn<bool>("offersStarttls");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("trustsServer");
    QTest::addColumn<QString>("reason"); // as .NET's SmtpClient words it

    QTest::newRow("server without STARTTLS")
        << false << ServerPassword << true << u"Server does not support secure connections"_s;
    // SmtpClient takes the refusal of AUTH in silence and goes on, so the refusal it reports is
    // that of MAIL FROM.
    QTest::newRow("wrong password") << true << u"pa\"ss$word; `(exit) with\nline"_s << true
                                    << u"the client was not authenticated"_s;
    QTest::newRow("certificate from an untrusted authority")
        << true << ServerPassword << false << u"The remote certificate is invalid"_s;
}

// The send fails with the client's reason, nothing arrives, and the password is not shown.
void TestEmailScriptPwsh::nothingIsSentWhenTheConnectionFails() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(bool, offersStarttls);
    QFETCH(QString, password);
    QFETCH(bool, trustsServer);
    QFETCH(QString, reason);

    test::SmtpTestServer smtp(m_bed->freshMailFolder(), ServerUser, ServerPassword,
                              offersStarttls ? &m_bed->certificates() : nullptr);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));
    const MailOutcome sent =
        send(fieldsFor(smtp.port()), password,
             trustsServer ? m_bed->certificates().caFile : m_bed->otherAuthority().caFile);
    QVERIFY(!sent.sent);
    QVERIFY2(sent.text.startsWith(u"Email failed: "), qPrintable(sent.text));
    QVERIFY2(sent.text.contains(reason), qPrintable(sent.text));
    QVERIFY(!sent.text.contains(password));
    QVERIFY(smtp.received().isEmpty());
}

void TestEmailScriptPwsh::namesReadBackAsTyped_data() {
    test::addMailNameRows();
}

// The names as typed reach the server as the other sender delivers them: .NET's MailAddress
// parses the mailboxes of the script's environment, and its headers encode them again.
void TestEmailScriptPwsh::namesReadBackAsTyped() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(QString, sender);
    QFETCH(QString, recipients);
    QFETCH(test::Mailboxes, from);
    QFETCH(test::Mailboxes, to);

    test::SmtpTestServer smtp(m_bed->freshMailFolder(), ServerUser, ServerPassword,
                              &m_bed->certificates());
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));
    MailFields fields = fieldsFor(smtp.port());
    fields.sender = sender;
    fields.recipients = recipients;
    const MailOutcome outcome = send(fields, ServerPassword, m_bed->certificates().caFile);
    QVERIFY2(outcome.sent, qPrintable(outcome.text));
    const QList<QJsonObject> received = smtp.received();
    QCOMPARE(received.size(), 1);
    // .NET writes a display name of plain ASCII as typed, so a name that is itself an encoded
    // word is decoded by the reader; the other sender encodes it once more and it reads as typed.
    QEXPECT_FAIL("text that looks like an encoded word",
                 "SmtpClient does not encode an ASCII display name", Abort);
    test::compareMailNames(received.first(), from, to);
}

// A listener that takes the connection and never says a word: the client's own bound, the
// mail time-out handed to the script, ends the send (.NET's "timed out"), not the script's time
// limit around it.
void TestEmailScriptPwsh::serverThatNeverGreetsTimesOut() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    test::SilentListener silent;
    QVERIFY(silent.port() > 0);
    m_pwsh->set("QUORVEL_SMTP_TIMEOUT", "3");
    const MailOutcome outcome =
        send(fieldsFor(silent.port()), ServerPassword, m_bed->certificates().caFile);
    QVERIFY(!outcome.sent);
    QVERIFY2(outcome.text.startsWith(u"Email failed: "), qPrintable(outcome.text));
    QVERIFY2(outcome.text.contains(u"timed out"_s), qPrintable(outcome.text));
    QVERIFY2(!outcome.text.contains(u"did not finish within"_s), qPrintable(outcome.text));
}

QTEST_GUILESS_MAIN(TestEmailScriptPwsh)
#include "tst_email_script_pwsh.moc"
