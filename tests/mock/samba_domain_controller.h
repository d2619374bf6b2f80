// A real Active Directory domain controller for the LDAP tests: Samba's AD DC (LDAP, KDC, RPC)
// provisioned in a temporary folder, or joined to it as a second DC, and run in a network
// namespace of its own. Everything is stopped and removed when the object goes away.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QProcess;

namespace quorvel::test {

// What a program run inside the namespace delivered.
struct NamespaceRun {
    int exitCode = -1; // -1 when it crashed or timed out
    QString out;
    QString err;
};

class SambaDomainController {
public:
    // The names the domain is provisioned with; the first DC's certificate is made for Host.
    static inline const QString Realm = QStringLiteral("QUORVEL.TEST");
    static inline const QString Host = QStringLiteral("dc1.quorvel.test");
    static inline const QString Address = QStringLiteral("127.0.0.11");
    static inline const QString BaseDn = QStringLiteral("DC=quorvel,DC=test");
    static inline const QString Admin = QStringLiteral("Administrator@quorvel.test");
    // A DC that joins as number N (2 to MaxJoined) is hostOf(N) at addressOf(N), reached from
    // the first DC's namespace over a bridge there whose own address is LinkAddress.
    static constexpr int MaxJoined = 4;
    [[nodiscard]] static QString hostOf(int number);
    [[nodiscard]] static QString addressOf(int number);
    static inline const QString SecondHost = QStringLiteral("dc2.quorvel.test");
    static inline const QString SecondAddress = QStringLiteral("192.168.211.2");
    static inline const QString LinkAddress = QStringLiteral("192.168.211.1");

    // `hostsLines` are added to the namespace's /etc/hosts (e.g. computers' names).
    explicit SambaDomainController(QStringList hostsLines = {});
    ~SambaDomainController();
    SambaDomainController(const SambaDomainController &) = delete;
    SambaDomainController &operator=(const SambaDomainController &) = delete;

    // Empty when this process can make network namespaces, else the reason it cannot.
    [[nodiscard]] static QString namespaceUnavailableReason();

    // Provisions the domain, starts samba and waits until LDAPS answers. Returns an empty
    // text on success, else what went wrong (with the tools' output).
    [[nodiscard]] QString start();
    // Instead of start(): joins `first`'s domain as DC number `number` (2 to MaxJoined) in a
    // namespace of its own, linked to `first`'s, and starts it. Same result as start().
    [[nodiscard]] QString joinAs(const SambaDomainController &first, int number);
    [[nodiscard]] QString joinAsSecond(const SambaDomainController &first) {
        return joinAs(first, 2);
    }
    void stop();
    // Stops (SIGSTOP) or resumes (SIGCONT) the samba process, or ends it (SIGTERM) while the
    // namespace stays; false when there is no such process.
    bool signal(int signalNumber);

    [[nodiscard]] const QString &host() const { return m_host; }
    [[nodiscard]] QString uri() const { return QStringLiteral("ldaps://") + m_host; }
    [[nodiscard]] QString caFile() const;
    // Made up for this run; never stored anywhere but in the provisioned folder.
    [[nodiscard]] const QString &adminPassword() const { return m_password; }
    [[nodiscard]] const QString &namespaceName() const { return m_namespace; }

    // `program` with `arguments` inside the namespace, with `environment` (the test's own by
    // default) and the DC's CA as the LDAP clients' CA.
    [[nodiscard]] NamespaceRun run(const QString &program, const QStringList &arguments,
                                   QProcessEnvironment environment = {},
                                   int timeoutMs = 300000) const;

    // ldapadd (or ldapmodify) of `ldif` as the administrator over LDAPS. Empty on success,
    // else ldap-utils' error output.
    [[nodiscard]] QString ldapAdd(const QString &ldif) const;
    [[nodiscard]] QString ldapModify(const QString &ldif) const;
    // The LDIF line that gives an account `password`: unicodePwd, the quoted password in UTF-16LE.
    [[nodiscard]] static QString passwordLine(const QString &password);

    // Writes a krb5.conf into `folder` that asks this DC's KDC only; returns KRB5_CONFIG for
    // it and KRB5CCNAME for a credential cache in the same folder.
    [[nodiscard]] QProcessEnvironment kerberosClient(const QString &folder) const;
    // kinit as `principal` (the administrator by default) in the namespace, the password given
    // on standard input; `environment` carries the test's KRB5_CONFIG and KRB5CCNAME, and
    // `lifetime` (kinit -l) may ask for a short ticket.
    [[nodiscard]] NamespaceRun kinit(const QProcessEnvironment &environment,
                                     const QString &lifetime = {},
                                     const QString &principal = {}) const;

    // A listener at `address` on the LDAP ports (389, 636) in the namespace that accepts every
    // connection and never answers; running once it listens, ended with the returned process.
    [[nodiscard]] std::unique_ptr<QProcess> silentListener(const QString &address) const;

    // The size of samba's log so far, and waiting until a line containing every one of
    // `needles` is written after `from` (the log records each authentication).
    [[nodiscard]] qint64 logSize() const;
    [[nodiscard]] bool waitForLog(const QStringList &needles, qint64 from, int timeoutMs) const;

    // The owner-only file the LDAP tools read the administrator's password from.
    [[nodiscard]] QString passwordPath() const;

private:
    [[nodiscard]] QString ldapTool(const QString &tool, const QString &ldif) const;
    [[nodiscard]] QString makeNamespace(const QStringList &hostsLines);
    [[nodiscard]] QString startSamba();

    QString m_host = Host;
    QString m_address = Address;
    QString m_passwordPath;
    QStringList m_hostsLines;
    QString m_namespace;
    QString m_password;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_samba;
    bool m_namespaceMade = false;
};

} // namespace quorvel::test
