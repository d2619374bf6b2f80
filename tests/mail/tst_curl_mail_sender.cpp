// Real sends over SMTP to a local aiosmtpd server that requires STARTTLS before AUTH: what
// arrives, and that nothing arrives when the connection cannot be secured or signed in.
#include "mail/curl_mail_sender.h"
#include "mail/platform_mail_sender.h"
#include "mail/report_mail.h"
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

namespace {
const QString ServerUser = u"reporter@example.com"_s;
const QString ServerPassword = u"pa\"ss$word; with\nline break"_s;

// Display name and address of each mailbox, as the server's e-mail package read a header.
using Mailboxes = QList<QStringList>;

Mailboxes mailboxesOf(const QJsonValue &parsed) {
    Mailboxes mailboxes;
    for (const QJsonValue &mailbox : parsed.toArray())
        mailboxes.append(mailbox.toVariant().toStringList());
    return mailboxes;
}

QStringList strings(const QJsonValue &array) {
    return array.toVariant().toStringList();
}
} // namespace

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
    [[nodiscard]] QString freshMailFolder() { return m_bed->freshMailFolder(); }
    [[nodiscard]] MailFields fieldsFor(int port) const;

    std::unique_ptr<test::MailTestbed> m_bed;
    test::TestCertificates m_certificates;
    test::TestCertificates m_otherAuthority;
    QString m_report;
    QByteArray m_reportBytes;
};

void TestCurlMailSender::initTestCase() {
    m_bed = std::make_unique<test::MailTestbed>();
    m_certificates = m_bed->certificates();
    m_otherAuthority = m_bed->otherAuthority();
    m_report = m_bed->report();
    m_reportBytes = m_bed->reportBytes();
    // The platform's sender finds the private CA through this setting.
    qputenv("QUORVEL_SMTP_CA_FILE", QFile::encodeName(m_certificates.caFile));
}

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
    QVERIFY(QByteArray::fromBase64(attachment[u"data"_s].toString().toLatin1()) == m_reportBytes);
}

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

    test::SmtpTestServer smtp(freshMailFolder(), ServerUser, ServerPassword,
                              offersStarttls ? &m_certificates : nullptr);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));

    CurlMailSender sender(trustsServer ? m_certificates.caFile : m_otherAuthority.caFile);
    const MailOutcome sent = sendReportMail(fieldsFor(smtp.port()), password, m_report, sender);
    const QString &outcome = sent.text;
    QVERIFY(!sent.sent);
    QVERIFY2(outcome.startsWith(u"Email failed: "), qPrintable(outcome));
    QVERIFY2(outcome.contains(reason), qPrintable(outcome));
    QVERIFY(!outcome.contains(password));
    QVERIFY(smtp.received().isEmpty());
}

// A server that takes the message and then never answers QUIT: the message is sent, and the
// disconnect does not hold the send past its bound (libcurl alone would wait 120 s more).
void TestCurlMailSender::silentServerHoldsTheSendNoLongerThanTheBound() {
    test::SmtpTestServer smtp(freshMailFolder(), ServerUser, ServerPassword, &m_certificates,
                              {.silentQuit = true});
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));
    qputenv("QUORVEL_SMTP_TIMEOUT", "3");
    CurlMailSender sender(m_certificates.caFile);
    QElapsedTimer clock;
    clock.start();
    const QString outcome =
        sendReportMail(fieldsFor(smtp.port()), ServerPassword, m_report, sender).text;
    const qint64 elapsed = clock.elapsed();
    qunsetenv("QUORVEL_SMTP_TIMEOUT");
    QCOMPARE(outcome, u"Email sent: [ alice@example.com, Bob Smith <bob@example.org> ]"_s);
    QCOMPARE(smtp.received().size(), 1);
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
    QVERIFY2(outcome.startsWith(u"Email failed: The mail server did not answer within 2 seconds"),
             qPrintable(outcome));
}

void TestCurlMailSender::namesReadBackAsTyped_data() {
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<Mailboxes>("from");
    QTest::addColumn<Mailboxes>("to");

    QTest::newRow("a comma and an address as names")
        << u"Evil, Inc. <r@example.com>"_s
        << u"\"Evil, Inc.\" <evil@example.com>, ceo@bank.example <ceo@example.org>"_s
        << Mailboxes{{u"Evil, Inc."_s, u"r@example.com"_s}}
        << Mailboxes{{u"Evil, Inc."_s, u"evil@example.com"_s},
                     {u"ceo@bank.example"_s, u"ceo@example.org"_s}};
    QTest::newRow("quotes, backslashes, brackets and semicolons")
        << u"\"Say \\\"hi\\\" \\\\ (now); <ok>\" <r@example.com>"_s
        << u"Team [IT]: on-call <it@example.com>"_s
        << Mailboxes{{u"Say \"hi\" \\ (now); <ok>"_s, u"r@example.com"_s}}
        << Mailboxes{{u"Team [IT]: on-call"_s, u"it@example.com"_s}};
    QTest::newRow("letters beyond ASCII")
        << u"J\u00fcrgen Gro\u00df <jg@example.com>"_s
        << u"Zo\u00eb \u00c5ngstr\u00f6m <zoe@example.com>, \u5c71\u7530\u592a\u90ce "
           "<yamada@example.jp>, \"M\u00fcller, Anna\" <am@example.com>"_s
        << Mailboxes{{u"J\u00fcrgen Gro\u00df"_s, u"jg@example.com"_s}}
        << Mailboxes{{u"Zo\u00eb \u00c5ngstr\u00f6m"_s, u"zoe@example.com"_s},
                     {u"\u5c71\u7530\u592a\u90ce"_s, u"yamada@example.jp"_s},
                     {u"M\u00fcller, Anna"_s, u"am@example.com"_s}};
    QTest::newRow("text that looks like an encoded word")
        << u"=?UTF-8?B?QWRtaW4=?= <r@example.com>"_s << u"a@example.com"_s
        << Mailboxes{{u"=?UTF-8?B?QWRtaW4=?="_s, u"r@example.com"_s}}
        << Mailboxes{{QString(), u"a@example.com"_s}};
    const QString longName = u"\u00c9quipe "_s.repeated(20) + u"\U0001F4C8"_s.repeated(5);
    const QString longAscii = u"The quarterly directory review board of the northern region"_s;
    QTest::newRow("names longer than a line")
        << longName + u" <r@example.com>"_s << longAscii + u" <board@example.com>"_s
        << Mailboxes{{longName, u"r@example.com"_s}}
        << Mailboxes{{longAscii, u"board@example.com"_s}};
    QString many;
    Mailboxes manyMailboxes;
    for (int i = 1; i <= 30; ++i) {
        many += u"Reader %1 <reader%1@example.com>, "_s.arg(i);
        manyMailboxes.append({u"Reader %1"_s.arg(i), u"reader%1@example.com"_s.arg(i)});
    }
    QTest::newRow("thirty recipients")
        << u"<r@example.com>"_s << many << Mailboxes{{QString(), u"r@example.com"_s}}
        << manyMailboxes;
}

// What the receiving side reads: Python's e-mail package finds exactly the mailboxes that were
// typed, whatever the names hold, and the envelope goes to the same addresses.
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
    QVERIFY2(outcome.sent, qPrintable(outcome.text));

    const QList<QJsonObject> received = smtp.received();
    QCOMPARE(received.size(), 1);
    const QJsonObject &mail = received.first();
    QCOMPARE(mailboxesOf(mail[u"fromMailboxes"_s]), from);
    QCOMPARE(mailboxesOf(mail[u"toMailboxes"_s]), to);
    QStringList toAddresses;
    for (const QStringList &mailbox : to)
        toAddresses << mailbox.at(1);
    // The stricter header parser finds the same addresses, and the envelope names them too.
    QCOMPARE(strings(mail[u"fromAddresses"_s]), QStringList{from.first().at(1)});
    QCOMPARE(strings(mail[u"toAddresses"_s]), toAddresses);
    QCOMPARE(mail[u"mailFrom"_s].toString(), from.first().at(1));
    QCOMPARE(strings(mail[u"rcptTos"_s]), toAddresses);
}

void TestCurlMailSender::addressBeyondAsciiNeedsSmtpUtf8_data() {
    QTest::addColumn<bool>("serverOffersIt");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("recipients");
    QTest::addColumn<QString>("refused"); // empty: sent

    const QString localPart = u"j\u00fcrgen@example.com"_s;
    const QString domain = u"reports@b\u00fccher.example"_s;
    QTest::newRow("recipient, no SMTPUTF8")
        << false << u"reports@example.com"_s << u"alice@example.com, "_s + localPart << localPart;
    QTest::newRow("sender's domain, no SMTPUTF8")
        << false << domain << u"alice@example.com"_s << domain;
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
        return;
    }
    QVERIFY2(outcome.startsWith(u"Email sent: "), qPrintable(outcome));
    const QList<QJsonObject> received = smtp.received();
    QCOMPARE(received.size(), 1);
    QVERIFY(received.first()[u"smtpUtf8"_s].toBool());
    QCOMPARE(strings(received.first()[u"rcptTos"_s]), QStringList{u"j\u00fcrgen@example.com"_s});
    QCOMPARE(mailboxesOf(received.first()[u"toMailboxes"_s]),
             (Mailboxes{{u"J\u00fcrgen"_s, u"j\u00fcrgen@example.com"_s}}));
}

QTEST_GUILESS_MAIN(TestCurlMailSender)
#include "tst_curl_mail_sender.moc"
