// The domain controllers of a domain, for reading the per-controller lastLogon from each.
#include "directory/ldap/ldap_domain_controllers.h"

#include "directory/ldap/ldap_connection.h"

#include <QHash>

#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

namespace quorvel {

namespace {

// The DN one level up; the first RDN of the DNs taken apart here never holds a comma.
QString parentOf(const QString &dn) {
    const qsizetype comma = dn.indexOf(u',');
    // For "CN=NTDS Settings,CN=DC1,CN=Servers" this gives "CN=DC1,CN=Servers". A DN without a
    // comma has no parent and gives a null string.
    return comma < 0 ? QString() : dn.mid(comma + 1);
}

} // namespace

// Two searches joined in memory: the first finds the nTDSDSA objects that hold the naming context,
// the second finds the server objects, which carry the host name. An nTDSDSA object sits directly
// below its server object, so its parent DN is the join key.
QList<DomainController> domainControllersInDirectory(LdapConnection &connection,
                                                     const QString &configurationContext,
                                                     const QString &namingContext) {
    // A DN may hold characters with a meaning in filter syntax, such as parentheses, so it is
    // escaped before it goes into the filter.
    const QString domain = LdapConnection::escapeFilterValue(namingContext);
    QHash<QString, QString> serviceOfServer; // server DN (lower case) -> nTDSDSA DN
    connection.search(configurationContext,
                      QStringLiteral("(&(objectClass=nTDSDSA)(|(msDS-HasDomainNCs=%1)"
                                     "(hasMasterNCs=%1)(msDS-hasFullReplicaNCs=%1)))")
                          .arg(domain),
                      {QStringLiteral("objectClass")}, [&](const LdapEntry &entry) {
                          // Keys are lower-cased because DNs compare without regard to case; the
                          // look-up below must fold the same way. The value keeps the DN as the
                          // server spelled it.
                          serviceOfServer.insert(parentOf(entry.dn).toLower(), entry.dn);
                      });
    QList<DomainController> controllers;
    if (serviceOfServer.isEmpty())
        return controllers;
    connection.search(configurationContext, QStringLiteral("(objectClass=server)"),
                      {QStringLiteral("dNSHostName")}, [&](const LdapEntry &server) {
                          const auto service = serviceOfServer.constFind(server.dn.toLower());
                          const QString host =
                              server.text(QStringLiteral("dNSHostName")).value_or(QString());
                          // The second search returns servers of the whole configuration
                          // partition, so those without a matching nTDSDSA object are dropped
                          // here, as are those with no host name to connect to.
                          if (service != serviceOfServer.cend() && !host.isEmpty())
                              controllers.append({host.toLower(), *service});
                      });
    return controllers;
}

QStringList srvTargets(const QByteArray &answer) {
    QStringList targets;
    ns_msg message{};
    const auto *bytes = reinterpret_cast<const unsigned char *>(answer.constData());
    // A message that does not parse yields an empty list, the same as one without SRV records.
    if (ns_initparse(bytes, static_cast<int>(answer.size()), &message) < 0)
        return targets;
    for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
        ns_rr record{};
        // The answer section may also hold other record types, such as a CNAME. Seven bytes is the
        // least an SRV record can have: six of fixed fields and one for the root name.
        if (ns_parserr(&message, ns_s_an, i, &record) < 0 || ns_rr_type(record) != ns_t_srv ||
            ns_rr_rdlen(record) < 7)
            continue;
        // Priority, weight and port come first, two bytes each; then the target's name.
        char target[NS_MAXDNAME] = {};
        // The target may be compressed, pointing back into earlier parts of the message, so
        // expansion needs the bounds of the whole message and not just this record.
        if (dn_expand(ns_msg_base(message), ns_msg_end(message), ns_rr_rdata(record) + 6, target,
                      sizeof target) < 0)
            continue;
        QString name = QString::fromUtf8(target).toLower();
        while (name.endsWith(u'.'))
            name.chop(1);
        // A target of "." says there is no such service.
        if (!name.isEmpty() && !targets.contains(name))
            targets << name;
    }
    return targets;
}

QList<DomainController> domainControllersInDns(const QString &dnsDomain) {
    QList<DomainController> controllers;
    if (dnsDomain.isEmpty())
        return controllers;
    struct __res_state state {};
    if (res_ninit(&state) != 0)
        return controllers;
    // 65535 bytes is the largest DNS message possible, as its length over TCP is a 16-bit number.
    QByteArray answer(65535, '\0');
    const QByteArray name = QStringLiteral("_ldap._tcp.dc._msdcs.%1").arg(dnsDomain).toUtf8();
    const int length = res_nquery(&state, name.constData(), ns_c_in, ns_t_srv,
                                  reinterpret_cast<unsigned char *>(answer.data()),
                                  static_cast<int>(answer.size()));
    // Closed before the length is checked, so that the failure path releases the resolver state
    // too.
    res_nclose(&state);
    if (length <= 0)
        return controllers;
    // The unused zero bytes must go, since ns_initparse rejects a message with bytes left over
    // after its last section.
    answer.truncate(length);
    for (const QString &target : srvTargets(answer))
        controllers.append({target, QString()});
    return controllers;
}

QString dnsDomainOf(const QString &namingContext) {
    QStringList labels;
    for (const QString &rdn : namingContext.split(u',', Qt::SkipEmptyParts)) {
        const QString part = rdn.trimmed();
        // Other RDNs are skipped: "CN=Configuration,DC=quorvel,DC=test" also gives "quorvel.test".
        // With no DC part the result is empty, for which domainControllersInDns sends no query.
        if (part.startsWith(QLatin1String("DC="), Qt::CaseInsensitive))
            labels << part.mid(3);
    }
    return labels.join(u'.').toLower();
}

} // namespace quorvel
