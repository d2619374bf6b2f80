// Finding the domain controllers of a domain: the directory's own list (the nTDSDSA objects
// of the configuration partition), else the DNS SRV records domain members use.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quorvel {

class LdapConnection;

struct DomainController {
    QString hostName;    // as the directory or DNS names it, lower case
    QString serviceName; // the DN of its nTDSDSA object; empty when found in DNS
};

// The controllers that hold `namingContext` as a writable or read-only replica, from the
// configuration partition. Throws LdapError when it cannot be read.
[[nodiscard]] QList<DomainController>
domainControllersInDirectory(LdapConnection &connection, const QString &configurationContext,
                             const QString &namingContext);

// The targets of _ldap._tcp.dc._msdcs.<dnsDomain>; empty when DNS does not answer.
[[nodiscard]] QList<DomainController> domainControllersInDns(const QString &dnsDomain);

// The SRV targets in a DNS answer message, lower case, without the final dot.
[[nodiscard]] QStringList srvTargets(const QByteArray &answer);

// "DC=quorvel,DC=test" as "quorvel.test".
[[nodiscard]] QString dnsDomainOf(const QString &namingContext);

} // namespace quorvel
