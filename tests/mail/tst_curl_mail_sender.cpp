// Real sends over SMTP to a local aiosmtpd server that requires STARTTLS before AUTH: what
// arrives, and that nothing arrives when the connection cannot be secured or signed in.
#include "mail/curl_mail_sender.h"
#include "mail/report_mail.h"
#include "mock/recording_script_shell.h"
#include "mock/smtp_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {
const QString ServerUser = u"reporter@example.com"_s;
const QString ServerPassword = u"pa\"ss$word; with\nline break"_s;
} // namespace

class TestCurlMailSender : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyRecipientGetsTheReport_data();
    void everyRecipientGetsTheReport();
    void nothingIsSentWhenTheConnectionFails_data();
    void nothingIsSentWhenTheConnectionFails();

private:
    [[nodiscard]] QString freshMailFolder();
    [[nodiscard]] MailFields fieldsFor(int port) const;

    QTemporaryDir m_dir;
    test::TestCertificates m_certificates;
    test::TestCertificates m_otherAuthority;
    QString m_report;
    QByteArray m_reportBytes;
    int m_folders = 0;
};

void TestCurlMailSender::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(u"ca"_s) && dir.mkpath(u"other-ca"_s) && dir.mkpath(u"out"_s));
    m_certificates = test::TestCertificates::make(dir.filePath(u"ca"_s));
    m_otherAuthority = test::TestCertificates::make(dir.filePath(u"other-ca"_s));
    // The platform's sender finds the private CA through this setting.
    qputenv("QUORVEL_SMTP_CA_FILE", QFile::encodeName(m_certificates.caFile));

    // Every byte value, so a damaged transfer encoding shows.
    m_reportBytes = "%PDF-1.4\n";
    for (int round = 0; round < 64; ++round)
        for (int byte = 0; byte < 256; ++byte)
            m_reportBytes.append(static_cast<char>(byte));
    m_reportBytes.append("\n%%EOF\n");
    m_report = dir.filePath(u"out/Quorvel.pdf"_s);
    QFile report(m_report);
    QVERIFY(report.open(QIODevice::WriteOnly));
    QCOMPARE(report.write(m_reportBytes), m_reportBytes.size());
}

QString TestCurlMailSender::freshMailFolder() {
    const QString folder = m_dir.filePath(u"mail-%1"_s.arg(++m_folders));
    QDir().mkpath(folder);
    return folder;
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

    test::RecordingScriptShell shell;
    QCOMPARE(TestEmail(fields, ServerPassword, m_report, shell),
             u"Email sent: [ alice@example.com, Bob Smith <bob@example.org> ]"_s);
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
    const QString outcome = TestEmail(fieldsFor(smtp.port()), password, m_report, sender);
    QVERIFY2(outcome.startsWith(u"Email failed: "), qPrintable(outcome));
    QVERIFY2(outcome.contains(reason), qPrintable(outcome));
    QVERIFY(!outcome.contains(password));
    QVERIFY(smtp.received().isEmpty());
}

QTEST_GUILESS_MAIN(TestCurlMailSender)
#include "tst_curl_mail_sender.moc"
