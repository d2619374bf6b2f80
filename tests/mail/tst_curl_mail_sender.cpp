// Real sends over SMTP to a local aiosmtpd server that requires STARTTLS before AUTH: what
// arrives, and that nothing arrives when the connection cannot be secured or signed in.
#include "mail/curl_mail_sender.h"
#include "mail/platform_mail_sender.h"
#include "mail/report_mail.h"
#include "mock/mail_name_cases.h"
#include "mock/recording_script_shell.h"
#include "mock/silent_listener.h"
#include "mock/smtp_test_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace Qt::StringLiterals;
using quorvel::test::Mailboxes;
using quorvel::test::mailboxesOf;
using quorvel::test::strings;

namespace {
const QString ServerUser = u"reporter@example.com"_s;
// The wrong password tried further down is this one without its last word, so it agrees up to and
// past the line break and differs only at the end.
const QString ServerPassword = u"pa\"ss$word; with\nline break"_s;
} // namespace

// Each test starts a server of its own, sends the report to it through sendReportMail and checks
// two sides: the outcome text the user would see, and what the server recorded. A failed send must
// leave received() empty, so a wrong message alone cannot hide a mail that went out. The _data
// slots supply the rows for the test of the same name.
class TestCurlMailSender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyRecipientGetsTheReport_data();
    void everyRecipientGetsTheReport();
    void nothingIsSentWhenTheConnectionFails_data();
    void nothingIsSentWhenTheConnectionFails();
    void silentServerHoldsTheSendNoLongerThanTheBound();
    void serverThatNeverGreetsTimesOut();
    void namesReadBackAsTyped_data();
    void namesReadBackAsTyped();
    void addressBeyondAsciiNeedsSmtpUtf8_data();
    void addressBeyondAsciiNeedsSmtpUtf8();

private:
    // Usable only after initTestCase has made m_bed. Tests that expect exactly one received mail
    // rely on the folder holding none from an earlier test.
    [[nodiscard]] QString freshMailFolder() { return m_bed->freshMailFolder(); }
    [[nodiscard]] MailFields fieldsFor(int port) const;

    std::unique_ptr<test::MailTestbed> m_bed;
    test::TestCertificates m_certificates;
    // An authority that did not issue the server's certificate; trusting it alone must make the
    // send fail.
    test::TestCertificates m_otherAuthority;
    QString m_report;
    QByteArray m_reportBytes;
};

// Qt Test runs this once before the other tests, which all share the test bed. The CA setting made
// here stays for the whole process, but tests that build CurlMailSender directly pass their CA
// file themselves.
void TestCurlMailSender::initTestCase() {
    m_bed = std::make_unique<test::MailTestbed>();
    m_certificates = m_bed->certificates();
    m_otherAuthority = m_bed->otherAuthority();
    m_report = m_bed->report();
    m_reportBytes = m_bed->reportBytes();
    // The platform's sender finds the private CA through this setting.
    qputenv("QUORVEL_SMTP_CA_FILE", QFile::encodeName(m_certificates.caFile));
}

// A complete form that sends successfully to a server on the given port; tests change only the
// fields they are about. It mixes a bare address with a named one, and the sender's name needs its
// quotes because it contains a semicolon.
MailFields TestCurlMailSender::fieldsFor(int port) const {
    MailFields fields;
    fields.server = u"127.0.0.1"_s;
    fields.port = QString::number(port);
    fields.tls = true;
    fields.user = ServerUser;
    fields.recipients = u"alice@example.com, Bob Smith <bob@example.org>"_s;
    fields.sender = u"\"Reports; $Team\" <reports@example.com>"_s;
    return fields;
}

void TestCurlMailSender::everyRecipientGetsTheReport_data() {
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("server");

    QTest::newRow("Enable TLS set") << true << "127.0.0.1";
    // Clearing the field must not lead to a plain connection: the test expects the server to have
    // seen TLS for this row too.
    QTest::newRow("Enable TLS cleared, still STARTTLS") << false << "localhost";
}

void TestCurlMailSender::everyRecipientGetsTheReport() {
    QFETCH(bool, tls);
    QFETCH(QString, server);

    test::SmtpTestServer smtp(freshMailFolder(), ServerUser, ServerPassword, &m_certificates);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));
    MailFields fields = fieldsFor(smtp.port());
    fields.tls = tls;
    fields.server = server;

    // The platform's sender here is libcurl: no script runs.
    test::RecordingScriptShell shell;
    const std::unique_ptr<MailSender> sender = createPlatformMailSender(shell);
    const MailOutcome outcome = sendReportMail(fields, ServerPassword, m_report, *sender);
    QCOMPARE(outcome.text, u"Email sent: [ alice@example.com, Bob Smith <bob@example.org> ]"_s);
    QVERIFY(outcome.sent);
    QVERIFY(shell.runs.isEmpty());

    const QList<QJsonObject> received = smtp.received();
    QCOMPARE(received.size(), 1);
    const QJsonObject mail = received.first();
    QVERIFY(mail[u"tls"_s].toBool());
    QCOMPARE(mail[u"login"_s].toString(), ServerUser);
    // The envelope carries bare addresses, while the From and To headers checked below keep the
    // display names. Both are compared, since either could be wrong alone.
    QCOMPARE(mail[u"mailFrom"_s].toString(), u"reports@example.com"_s);
    QCOMPARE(mail[u"rcptTos"_s].toArray(),
             QJsonArray({u"alice@example.com"_s, u"bob@example.org"_s}));
    QCOMPARE(mail[u"from"_s].toString(), u"\"Reports; $Team\" <reports@example.com>"_s);
    QCOMPARE(mail[u"to"_s].toString(), u"alice@example.com, Bob Smith <bob@example.org>"_s);
    QCOMPARE(mail[u"subject"_s].toString(), u"Quorvel System - Test Email"_s);
    QCOMPARE(mail[u"body"_s].toString().trimmed(), u"Test email."_s);

    const QJsonArray attachments = mail[u"attachments"_s].toArray();
    QCOMPARE(attachments.size(), 1);
    const QJsonObject attachment = attachments.first().toObject();
    QCOMPARE(attachment[u"filename"_s].toString(), u"Quorvel.pdf"_s);
    QCOMPARE(attachment[u"contentType"_s].toString(), u"application/pdf"_s);
    // The server's record is JSON, so the attachment's bytes come back as base64 and are decoded
    // before being compared with the report.
    QVERIFY(QByteArray::fromBase64(attachment[u"data"_s].toString().toLatin1()) == m_reportBytes);
}

// Each row breaks one condition and leaves the other two good, so the expected reason can come
// only from that one.
void TestCurlMailSender::nothingIsSentWhenTheConnectionFails_data() {
    QTest::addColumn<bool>("offersStarttls");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("trustsServer");
    QTest::addColumn<QString>("reason");

    QTest::newRow("server without STARTTLS")
        << false << ServerPassword << true << "does not offer STARTTLS";
    QTest::newRow("wrong password")
        << true << u"pa\"ss$word; with\nline"_s << true << "refused the user name or password";
    QTest::newRow("certificate from an untrusted authority")
        << true << ServerPassword << false << "certificate could not be verified";
}

void TestCurlMailSender::nothingIsSentWhenTheConnectionFails() {
    QFETCH(bool, offersStarttls);
    QFETCH(QString, password);
    QFETCH(bool, trustsServer);
    QFETCH(QString, reason);

    // Without certificates the server has nothing to offer STARTTLS with, which is the case of the
    // first row.
    test::SmtpTestServer smtp(freshMailFolder(), ServerUser, ServerPassword,
                              offersStarttls ? &m_certificates : nullptr);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));

    CurlMailSender sender(trustsServer ? m_certificates.caFile : m_otherAuthority.caFile);
    const MailOutcome sent = sendReportMail(fieldsFor(smtp.port()), password, m_report, sender);
    const QString &outcome = sent.text;
    QVERIFY(!sent.sent);
    QVERIFY2(outcome.startsWith(u"Email failed: "), qPrintable(outcome));
    QVERIFY2(outcome.contains(reason), qPrintable(outcome));
    // The failure text is shown to the user, so it must not repeat the password that was tried.
    QVERIFY(!outcome.contains(password));
    QVERIFY(smtp.received().isEmpty());
}

// A server that takes the message and then never answers QUIT: the message is sent, and the
// disconnect does not hold the send past its bound (libcurl alone would wait 120 s more).
void TestCurlMailSender::silentServerHoldsTheSendNoLongerThanTheBound() {
    test::SmtpTestServer smtp(freshMailFolder(), ServerUser, ServerPassword, &m_certificates,
                              {.silentQuit = true});
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));
    // Set before the sender is made and kept until the send returns, so the value holds
    // throughout.
    qputenv("QUORVEL_SMTP_TIMEOUT", "3");
    CurlMailSender sender(m_certificates.caFile);
    QElapsedTimer clock;
    clock.start();
    const QString outcome =
        sendReportMail(fieldsFor(smtp.port()), ServerPassword, m_report, sender).text;
    const qint64 elapsed = clock.elapsed();
    // Cleared before the checks: a failing check returns from the test at once and would leave the
    // short time-out to the tests after it.
    qunsetenv("QUORVEL_SMTP_TIMEOUT");
    QCOMPARE(outcome, u"Email sent: [ alice@example.com, Bob Smith <bob@example.org> ]"_s);
    QCOMPARE(smtp.received().size(), 1);
    // A loose limit, far above the 3 seconds set so that a slow machine passes, yet well under the
    // 120 seconds of an unbounded disconnect.
    QVERIFY2(elapsed < 60000, qPrintable(u"%1 ms"_s.arg(elapsed)));
}

// A listener that takes the connection and never says a word.
void TestCurlMailSender::serverThatNeverGreetsTimesOut() {
    test::SilentListener silent;
    QVERIFY(silent.port() > 0);
    qputenv("QUORVEL_SMTP_TIMEOUT", "2");
    CurlMailSender sender(m_certificates.caFile);
    const QString outcome =
        sendReportMail(fieldsFor(silent.port()), ServerPassword, m_report, sender).text;
    qunsetenv("QUORVEL_SMTP_TIMEOUT");
    // The message names the bound in force, so the 2 set above must appear in it.
    QVERIFY2(outcome.startsWith(u"Email failed: The mail server did not answer within 2 seconds"),
             qPrintable(outcome));
}

void TestCurlMailSender::namesReadBackAsTyped_data() {
    // The rows come from a shared helper, which supplies the typed sender and recipients with the
    // mailboxes expected from each.
    test::addMailNameRows();
}

// What the receiving side reads of the names as typed.
void TestCurlMailSender::namesReadBackAsTyped() {
    QFETCH(QString, sender);
    QFETCH(QString, recipients);
    QFETCH(Mailboxes, from);
    QFETCH(Mailboxes, to);

    test::SmtpTestServer smtp(freshMailFolder(), ServerUser, ServerPassword, &m_certificates);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));
    MailFields fields = fieldsFor(smtp.port());
    fields.sender = sender;
    fields.recipients = recipients;
    CurlMailSender mailSender(m_certificates.caFile);
    const MailOutcome outcome = sendReportMail(fields, ServerPassword, m_report, mailSender);
    // Checked before the server's record, so that a failed send reports its own reason and not
    // just a missing mail.
    QVERIFY2(outcome.sent, qPrintable(outcome.text));

    const QList<QJsonObject> received = smtp.received();
    QCOMPARE(received.size(), 1);
    test::compareMailNames(received.first(), from, to);
}

void TestCurlMailSender::addressBeyondAsciiNeedsSmtpUtf8_data() {
    QTest::addColumn<bool>("serverOffersIt");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("refused"); // empty: sent

    const QString localPart = u"j\u00fcrgen@example.com"_s;
    const QString domain = u"reports@b\u00fccher.example"_s;
    // The first recipient is plain ASCII, yet it gets nothing either: one address the server
    // cannot take stops the whole send.
    QTest::newRow("recipient, no SMTPUTF8")
        << false << u"reports@example.com"_s << u"alice@example.com, "_s + localPart << localPart;
    // A domain beyond ASCII is refused just like a local part; it is not rewritten into an ASCII
    // form.
    QTest::newRow("sender's domain, no SMTPUTF8")
        << false << domain << u"alice@example.com"_s << domain;
    // Only this row has a display name beyond ASCII as well, so both the name and the address must
    // come back unchanged.
    QTest::newRow("recipient, SMTPUTF8 offered")
        << true << u"reports@example.com"_s << u"J\u00fcrgen <"_s + localPart + u'>' << QString();
}

void TestCurlMailSender::addressBeyondAsciiNeedsSmtpUtf8() {
    QFETCH(bool, serverOffersIt);
    QFETCH(QString, sender);
    QFETCH(QString, recipients);
    QFETCH(QString, refused);

    test::SmtpTestServer smtp(freshMailFolder(), ServerUser, ServerPassword, &m_certificates,
                              {.smtpUtf8 = serverOffersIt});
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));
    MailFields fields = fieldsFor(smtp.port());
    fields.sender = sender;
    fields.recipients = recipients;
    CurlMailSender mailSender(m_certificates.caFile);
    const QString outcome = sendReportMail(fields, ServerPassword, m_report, mailSender).text;

    if (!refused.isEmpty()) {
        QCOMPARE(
            outcome,
            u"Email failed: The address \"%1\" is not plain ASCII, and the mail "
            "server does not offer SMTPUTF8 for such addresses; nothing was sent"_s.arg(refused));
        QVERIFY(smtp.received().isEmpty());
        // The checks below read the first received mail, and a refused row has none.
        return;
    }
    QVERIFY2(outcome.startsWith(u"Email sent: "), qPrintable(outcome));
    const QList<QJsonObject> received = smtp.received();
    QCOMPARE(received.size(), 1);
    // The right address is not enough: the server must also have been told that this mail uses
    // SMTPUTF8.
    QVERIFY(received.first()[u"smtpUtf8"_s].toBool());
    QCOMPARE(strings(received.first()[u"rcptTos"_s]), QStringList{u"j\u00fcrgen@example.com"_s});
    QCOMPARE(mailboxesOf(received.first()[u"toMailboxes"_s]),
             (Mailboxes{{u"J\u00fcrgen"_s, u"j\u00fcrgen@example.com"_s}}));
}

QTEST_GUILESS_MAIN(TestCurlMailSender)
#include "tst_curl_mail_sender.moc"
