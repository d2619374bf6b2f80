// Collects the users, groups and computers sets of a domain over LDAP, from any host, and the
// security set when asked.
#pragma once

#include "common/clock.h"
#include "directory/ldap/ldap_entry.h"
#include "directory/ldap/ldap_last_logons.h"
#include "directory/ldap/ldap_settings.h"
#include "directory/record_forms.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class LdapConnection;

class LdapCollector {
public:
    // The accounts the users set lists.
    static constexpr QLatin1StringView UserFilter{"(&(objectCategory=person)(objectClass=user))"};

    // A host name's IPv4 address, nothing when it does not resolve.
    using Resolver = std::function<std::optional<QString>(const QString &hostName)>;
    // A line for the person running the collection that does not stop it (standard error).
    using Notice = std::function<void(const QString &line)>;

    // `bias` is the host's standard-time bias in whole hours; the default resolver asks the
    // host's own resolver.
    LdapCollector(LdapConnection &connection, const Clock &clock, int bias, Resolver resolver = {});

    // Reads the last logon also from every other domain controller of the domain, connecting
    // to each as `settings` says (its address takes the place of the host in settings.uri).
    // A controller that cannot be read is named through `notice`, and so is how many answered.
    void readEveryDomainController(const LdapSettings &settings, Notice notice);

    // Runs the groups and the computers searches beside the users search, each on a connection
    // of its own opened as `settings` says. A search whose connection cannot be opened (a
    // server that limits its connections) runs on the first connection after the users.
    void searchSideBySide(const LdapSettings &settings);

    // Each a compact JSON array; throw Error when the directory cannot be read. The group set
    // holds an error row for a group that does not exist or may not be read; a server that
    // stops answering or a lost connection fails the whole collection.
    [[nodiscard]] QString users();
    [[nodiscard]] QString groups();
    [[nodiscard]] QString computers();
    // The security set (ldap_security.cpp), read with the bind user's own rights: what it may
    // not read is a NotRead record saying why. Throws Error when the directory cannot be read.
    [[nodiscard]] std::vector<SecurityRecord> security();

    // The English names and well-known SIDs (relative to the domain, or absolute) of the six
    // groups, in report order.
    struct WellKnownGroup {
        const char *name;
        const char *sid; // "-512" relative to the domain SID, or an absolute SID
    };
    static const WellKnownGroup Groups[6];

private:
    // A group of the domain: its SID and the groups it is a direct member of (lower-case DNs).
    struct GroupNode {
        QString dn;
        QString sid;
        QStringList parents;
    };
    // What the group expansion needs of one user.
    struct Member {
        LdapEntry names;    // cn, givenName, sn
        QStringList groups; // direct memberships, lower-case DNs
        qint64 primaryGroup = 0;
    };

    using GroupNodes = QHash<QString, GroupNode>; // by lower-case DN

    void readDomain();
    void readUsers();
    // The other domain controllers' host names, from the first connection; each is read on its
    // own connection later. Empty unless every domain controller is to be read.
    [[nodiscard]] QStringList otherDomainControllers();
    // The newest lastLogon by objectGUID of the controllers that answered; the notices are
    // given here, on the caller's thread.
    void mergeOtherLastLogons(const QList<ControllerLastLogons> &reads, qsizetype asked);
    [[nodiscard]] GroupNodes searchGroups(LdapConnection &connection) const;
    // A computer and the address its host name resolves to.
    struct Computer {
        LdapEntry entry;
        std::optional<QString> address;
    };
    [[nodiscard]] QList<Computer> searchComputers(LdapConnection &connection) const;
    // The lower-case DNs of `dn` and of every group nested in it at any depth, each once.
    [[nodiscard]] QSet<QString> chainOf(const QString &dn) const;

    LdapConnection &m_connection;
    const Clock &m_clock;
    int m_bias;
    Resolver m_resolver;
    std::optional<LdapSettings> m_everyDc;
    Notice m_notice;

    QString m_timeCreated;
    QString m_namingContext;
    QString m_configurationContext;
    QString m_schemaContext;
    QString m_serviceName;
    QString m_dnsHostName;
    QString m_domainSid;
    std::optional<LdapSettings> m_sideBySide;
    GroupNodes m_groups;
    QHash<QByteArray, qint64> m_otherLastLogons; // newest lastLogon by objectGUID
    bool m_usersRead = false;
    QStringList m_userRecords;
    QList<Member> m_members;
    // Read with the users when the computers search runs beside them.
    std::optional<QList<Computer>> m_computers;
};

// The first IPv4 address of `hostName` from the host's resolver.
[[nodiscard]] std::optional<QString> resolveIPv4(const QString &hostName);

} // namespace quorvel
