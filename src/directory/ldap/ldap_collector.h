// Collects the users, groups and computers sets of a domain over LDAP, from any host.
#pragma once

#include "common/clock.h"

#include <QString>

#include <functional>
#include <optional>

namespace quorvel {

class LdapConnection;

class LdapCollector {
public:
    // A host name's IPv4 address, nothing when it does not resolve.
    using Resolver = std::function<std::optional<QString>(const QString &hostName)>;

    // `bias` is the host's standard-time bias in whole hours; the default resolver asks the
    // host's own resolver.
    LdapCollector(LdapConnection &connection, const Clock &clock, int bias, Resolver resolver = {});

    // Each a compact JSON array; throw Error when the directory cannot be read. The group set
    // holds an error row for a group that cannot be found or read.
    [[nodiscard]] QString users();
    [[nodiscard]] QString groups();
    [[nodiscard]] QString computers();

    // The English names and well-known SIDs (relative to the domain, or absolute) of the six
    // groups, in report order.
    struct WellKnownGroup {
        const char *name;
        const char *sid; // "-512" relative to the domain SID, or an absolute SID
    };
    static const WellKnownGroup Groups[6];

private:
    void readDomain();
    // The DN of the group with this SID, nothing when the domain has none.
    [[nodiscard]] std::optional<QString> groupDn(const QString &sid);

    LdapConnection &m_connection;
    const Clock &m_clock;
    int m_bias;
    Resolver m_resolver;
    QString m_timeCreated;
    QString m_namingContext;
    QString m_domainSid;
};

// The first IPv4 address of `hostName` from the host's resolver.
[[nodiscard]] std::optional<QString> resolveIPv4(const QString &hostName);

} // namespace quorvel
