// A real Active Directory domain controller for the LDAP tests: Samba's AD DC provisioned in a
// temporary folder and run in a network namespace of its own, reachable only on that
// namespace's loopback. Everything is stopped and removed when the object goes away.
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
    // The names the domain is provisioned with; the DC's certificate is made for Host.
    static inline const QString Realm = QStringLiteral("QUORVEL.TEST");
    static inline const QString Host = QStringLiteral("dc1.quorvel.test");
    static inline const QString Address = QStringLiteral("127.0.0.11");
    static inline const QString BaseDn = QStringLiteral("DC=quorvel,DC=test");
    static inline const QString Admin = QStringLiteral("Administrator@quorvel.test");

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
    void stop();

    [[nodiscard]] QString uri() const { return QStringLiteral("ldaps://") + Host; }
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

private:
    [[nodiscard]] QString passwordPath() const;
    [[nodiscard]] QString ldapTool(const QString &tool, const QString &ldif) const;

    QStringList m_hostsLines;
    QString m_namespace;
    QString m_password;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_samba;
    bool m_namespaceMade = false;
};

} // namespace quorvel::test
