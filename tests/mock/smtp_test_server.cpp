// Starting and stopping the aiosmtpd test server and reading what it received.
#include "mock/smtp_test_server.h"

#include "mock/test_paths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>

namespace quorvel::test {

namespace {

// Runs one openssl command to its end, for at most 60 seconds. Relative file names in the
// arguments resolve in `folder`, which is how the commands of one set find each other's output. A
// program that cannot be started also ends here, because waitForFinished then returns false.
void runOpenssl(const QString &folder, const QStringList &arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0)
        qFatal("openssl %s failed: %s", qPrintable(arguments.join(u' ')),
               openssl.readAllStandardError().constData());
}

} // namespace

// Works in three steps that build on each other: a self-signed CA, a key and signing request for
// the server, then the CA's signature on that request. The file names are fixed, so each set needs
// a folder of its own.
TestCertificates TestCertificates::make(const QString &folder) {
    // With -nodes the private keys are written unencrypted, so openssl does not stop to ask for a
    // passphrase.
    const QStringList ecKey = {
        QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
        QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    runOpenssl(folder,
               QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                   QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                               QStringLiteral("-out"), QStringLiteral("ca.pem"),
                               QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=Quorvel Test CA"),
                               QStringLiteral("-addext"),
                               QStringLiteral("basicConstraints=critical,CA:TRUE"),
                               QStringLiteral("-addext"),
                               QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
    runOpenssl(folder, QStringList{QStringLiteral("req")} + ecKey +
                           QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                       QStringLiteral("-out"), QStringLiteral("server.csr"),
                                       QStringLiteral("-subj"), QStringLiteral("/CN=localhost")});
    // The request carries only a subject, so the addresses that clients compare with the host they
    // connect to are added at signing, from this file.
    QFile extensions(QDir(folder).filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(extensions.fileName()));
    extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                     "basicConstraints=CA:FALSE\n"
                     "keyUsage=critical,digitalSignature\n"
                     "extendedKeyUsage=serverAuth\n");
    // Closing flushes QFile's buffer; openssl, a separate process, could otherwise read an empty
    // or partial file.
    extensions.close();
    runOpenssl(folder,
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                QStringLiteral("server.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-extfile"), QStringLiteral("server.ext")});
    const QDir dir(folder);
    return {dir.filePath(QStringLiteral("ca.pem")), dir.filePath(QStringLiteral("server.pem")),
            dir.filePath(QStringLiteral("server.key"))};
}

// Every step ends the test run on failure, so a constructed object has both certificate sets and
// the report on disk.
MailTestbed::MailTestbed() {
    const QDir dir(m_dir.path());
    if (!m_dir.isValid() || !dir.mkpath(QStringLiteral("ca")) ||
        !dir.mkpath(QStringLiteral("other-ca")) || !dir.mkpath(QStringLiteral("out")))
        qFatal("cannot make the mail tests' folders in %s", qPrintable(m_dir.path()));
    m_certificates = TestCertificates::make(dir.filePath(QStringLiteral("ca")));
    m_otherAuthority = TestCertificates::make(dir.filePath(QStringLiteral("other-ca")));

    // The bytes 0 to 255, 64 times over, sit between a PDF header and trailer: 9 + 64 * 256 + 7 =
    // 16400 bytes. They include NUL, bare CR and LF and values above 127.
    m_reportBytes = "%PDF-1.4\n";
    for (int round = 0; round < 64; ++round)
        for (int byte = 0; byte < 256; ++byte)
            m_reportBytes.append(static_cast<char>(byte));
    m_reportBytes.append("\n%%EOF\n");
    m_report = dir.filePath(QStringLiteral("out/Quorvel.pdf"));
    QFile report(m_report);
    if (!report.open(QIODevice::WriteOnly) || report.write(m_reportBytes) != m_reportBytes.size())
        qFatal("cannot write %s", qPrintable(m_report));
}

// The counter is raised before use, so the folders are mail-1, mail-2 and so on, and servers of
// one testbed do not see each other's messages.
QString MailTestbed::freshMailFolder() {
    const QString folder = m_dir.filePath(QStringLiteral("mail-%1").arg(++m_folders));
    QDir().mkpath(folder);
    return folder;
}

// Returns early on each failure with m_startError set and m_port still 0, which is what
// isRunning() tests. The password goes to the child through a file, so it does not show in the
// process's argument list.
SmtpTestServer::SmtpTestServer(const QString &mailFolder, const QString &user,
                               const QString &password, const TestCertificates *certificates,
                               SmtpServerOptions options)
    : m_mailFolder(mailFolder)
    , m_passwordFile(QDir(mailFolder).filePath(QStringLiteral(".password"))) {
    QFile passwordFile(m_passwordFile);
    if (!passwordFile.open(QIODevice::WriteOnly) || passwordFile.write(password.toUtf8()) < 0) {
        m_startError = QStringLiteral("cannot write %1").arg(m_passwordFile);
        return;
    }
    // Flushes the password to disk before the child that reads it is started.
    passwordFile.close();

    QStringList arguments = {
        QDir(sourceDir()).filePath(QStringLiteral("tests/mail/smtp_server.py")),
        QStringLiteral("--maildir"),
        mailFolder,
        QStringLiteral("--user"),
        user,
        QStringLiteral("--password-file"),
        m_passwordFile};
    if (certificates != nullptr)
        arguments << QStringLiteral("--cert") << certificates->certFile << QStringLiteral("--key")
                  << certificates->keyFile;
    if (options.smtpUtf8)
        arguments << QStringLiteral("--smtputf8");
    if (options.silentQuit)
        arguments << QStringLiteral("--silent-quit");
    // Debian's aiosmtpd belongs to the system interpreter, whatever python3 comes first on PATH.
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_startError =
            QStringLiteral("cannot start /usr/bin/python3: %1").arg(m_process.errorString());
        return;
    }
    // Waits for one whole line, since a single read may deliver only part of it. The loop also
    // ends when the child exits or 30 seconds have passed; the line is then empty or incomplete
    // and fails the READY test below.
    const QDeadlineTimer deadline(30000);
    while (!m_process.canReadLine() && m_process.state() == QProcess::Running &&
           !deadline.hasExpired())
        m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    const QByteArray line = m_process.readLine().trimmed();
    if (!line.startsWith("READY ")) {
        // Gives a child that is failing up to five seconds to exit, so that its error output is
        // complete when it is read.
        m_process.waitForFinished(5000);
        m_startError = QStringLiteral("the SMTP test server did not start: %1")
                           .arg(QString::fromLocal8Bit(m_process.readAllStandardError()));
        return;
    }
    // "READY " is six characters long, so "READY 2525" gives 2525. Text that is no number gives 0,
    // which counts as not running.
    m_port = line.mid(6).toInt();
}

SmtpTestServer::~SmtpTestServer() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The end of its standard input is the child's cue to leave; it is killed only if it is still
    // there after ten seconds. The wait after the kill reaps it before m_process is destroyed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// Reads the folder anew on each call, so a later call also returns messages that have arrived
// since.
QList<QJsonObject> SmtpTestServer::received() const {
    QStringList names = QDir(m_mailFolder).entryList({QStringLiteral("*.json")}, QDir::Files);
    // Compares the part before the first dot as a number: 2.json comes before 10.json, which
    // sorting by text would reverse.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.section(u'.', 0, 0).toInt() < b.section(u'.', 0, 0).toInt();
    });
    QList<QJsonObject> messages;
    for (const QString &name : names) {
        QFile file(QDir(m_mailFolder).filePath(name));
        // A file that cannot be opened is left out, while one that does not parse as a JSON object
        // adds an empty object.
        if (file.open(QIODevice::ReadOnly))
            messages.append(QJsonDocument::fromJson(file.readAll()).object());
    }
    return messages;
}

} // namespace quorvel::test
