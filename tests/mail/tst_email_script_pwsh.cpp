// The e-mail script run for real under PowerShell 7 through the job's script shell: .NET's
// SmtpClient, the client Windows PowerShell drives too, sends the report to the local aiosmtpd
// server with STARTTLS and AUTH, and what the server received is read back. The certificate is
// checked against the test authority (SSL_CERT_FILE: where .NET on Linux takes its trusted
// roots from; on Windows the machine's certificate store).
#include "job/process_script_shell.h"
#include "mail/powershell_mail_sender.h"
#include "mail/report_mail.h"
#include "mock/pwsh_path.h"
#include "mock/smtp_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quorvel;
using namespace Qt::StringLiterals;

namespace {
const QString ServerUser = u"reporter@example.com"_s;
// Quotes, a dollar sign, a semicolon and a line break: data to the script, never code.
const QString ServerPassword = u"pa\"ss$word; `(exit) with\nline break"_s;

QStringList strings(const QJsonValue &array) {
    return array.toVariant().toStringList();
}
} // namespace

class TestEmailScriptPwsh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyRecipientGetsTheReport();
    void nothingIsSentWhenTheConnectionFails_data();
    void nothingIsSentWhenTheConnectionFails();

private:
    [[nodiscard]] QString freshMailFolder();
    [[nodiscard]] MailFields fieldsFor(int port) const;
    [[nodiscard]] MailOutcome send(const MailFields &fields, const QString &password,
                                   const QString &trustedAuthority);

    std::unique_ptr<test::PwshPath> m_pwsh;
    QString m_skip;
    QTemporaryDir m_dir;
    test::TestCertificates m_certificates;
    test::TestCertificates m_otherAuthority;
    QString m_report;
    QByteArray m_reportBytes;
    int m_folders = 0;
};

void TestEmailScriptPwsh::initTestCase() {
    m_pwsh = std::make_unique<test::PwshPath>();
    m_skip = m_pwsh->skipReason();
    if (!m_skip.isEmpty())
        return;
    QVERIFY(m_dir.isValid());
    const QDir dir(m_dir.path());
    QVERIFY(dir.mkpath(u"ca"_s) && dir.mkpath(u"other-ca"_s) && dir.mkpath(u"out"_s));
    m_certificates = test::TestCertificates::make(dir.filePath(u"ca"_s));
    m_otherAuthority = test::TestCertificates::make(dir.filePath(u"other-ca"_s));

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

QString TestEmailScriptPwsh::freshMailFolder() {
    const QString folder = m_dir.filePath(u"mail-%1"_s.arg(++m_folders));
    QDir().mkpath(folder);
    return folder;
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
    return sendReportMail(fields, password, m_report, sender);
}

void TestEmailScriptPwsh::everyRecipientGetsTheReport() {
    if (!m_skip.isEmpty())
        QSKIP(qPrintable(m_skip));
    test::SmtpTestServer smtp(freshMailFolder(), ServerUser, ServerPassword, &m_certificates);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));

    const MailOutcome outcome = send(fieldsFor(smtp.port()), ServerPassword, m_certificates.caFile);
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
    QVERIFY(QByteArray::fromBase64(attachment[u"data"_s].toString().toLatin1()) == m_reportBytes);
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

    test::SmtpTestServer smtp(freshMailFolder(), ServerUser, ServerPassword,
                              offersStarttls ? &m_certificates : nullptr);
    QVERIFY2(smtp.isRunning(), qPrintable(smtp.startError()));
    const MailOutcome sent = send(fieldsFor(smtp.port()), password,
                                  trustsServer ? m_certificates.caFile : m_otherAuthority.caFile);
    QVERIFY(!sent.sent);
    QVERIFY2(sent.text.startsWith(u"Email failed: "), qPrintable(sent.text));
    QVERIFY2(sent.text.contains(reason), qPrintable(sent.text));
    QVERIFY(!sent.text.contains(password));
    QVERIFY(smtp.received().isEmpty());
}

QTEST_GUILESS_MAIN(TestEmailScriptPwsh)
#include "tst_email_script_pwsh.moc"
