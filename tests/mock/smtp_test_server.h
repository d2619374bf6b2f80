// A real SMTP server for the mail tests: tests/mail/smtp_server.py (aiosmtpd) run as a child on
// 127.0.0.1, with a throw-away certificate authority made by the openssl command.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

// A CA and a server certificate for 127.0.0.1 and localhost signed by it, in PEM files.
struct TestCertificates {
    QString caFile;
    QString certFile;
    QString keyFile;

    // Makes them in `folder`; fails the test run (qFatal) when openssl is missing or fails.
    [[nodiscard]] static TestCertificates make(const QString &folder);
};

// What the real sends of the mail tests share: a folder of their own, two throw-away
// certificate authorities (the server's and another one), a report file "Quorvel.pdf" holding
// every byte value, so a damaged transfer encoding shows, and a fresh mail folder per server.
// Fails the test run (qFatal) when any of it cannot be made.
class MailTestbed {
public:
    MailTestbed();

    [[nodiscard]] const TestCertificates &certificates() const { return m_certificates; }
    [[nodiscard]] const TestCertificates &otherAuthority() const { return m_otherAuthority; }
    [[nodiscard]] const QString &report() const { return m_report; }
    [[nodiscard]] const QByteArray &reportBytes() const { return m_reportBytes; }
    [[nodiscard]] QString freshMailFolder();

private:
    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    TestCertificates m_otherAuthority;
    QString m_report;
    QByteArray m_reportBytes;
    int m_folders = 0;
};

struct SmtpServerOptions {
    bool smtpUtf8 = false;   // offers SMTPUTF8
    bool silentQuit = false; // takes the message, then never answers QUIT
};

class SmtpTestServer {
public:
    // Starts a server that requires AUTH as `user` with `password`; with `certificates` it
    // requires STARTTLS before AUTH, without them it offers no STARTTLS. Messages go to
    // `mailFolder`. Check `isRunning()` after construction.
    SmtpTestServer(const QString &mailFolder, const QString &user, const QString &password,
                   const TestCertificates *certificates, SmtpServerOptions options = {});
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer &) = delete;
    SmtpTestServer &operator=(const SmtpTestServer &) = delete;

    [[nodiscard]] bool isRunning() const { return m_port > 0; }
    [[nodiscard]] int port() const { return m_port; }
    // Why the server did not start, with its standard error.
    [[nodiscard]] const QString &startError() const { return m_startError; }

    // The summaries of the messages received so far, in order of arrival.
    [[nodiscard]] QList<QJsonObject> received() const;

private:
    QString m_mailFolder;
    QString m_passwordFile;
    QProcess m_process;
    int m_port = 0;
    QString m_startError;
};

} // namespace quorvel::test
