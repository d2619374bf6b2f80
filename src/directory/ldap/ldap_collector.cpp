// The LDAP collection, query by query the counterpart of the three Windows collection scripts,
// but with paged searches and no per-object queries, so large domains stay in reach.
#include "directory/ldap/ldap_collector.h"

#include "common/error.h"
#include "directory/file_time.h"
#include "directory/ldap/ldap_connection.h"
#include "directory/ldap/ldap_records.h"

#include <QSet>

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace quorvel {

namespace {
const QString kUserFilter = QStringLiteral("(&(objectCategory=person)(objectClass=user)");
// LDAP_MATCHING_RULE_IN_CHAIN: membership through any depth of nested groups.
const QString kInChain = QStringLiteral("1.2.840.113556.1.4.1941");
} // namespace

const LdapCollector::WellKnownGroup LdapCollector::Groups[6] = {
    {"Domain Admins", "-512"},
    {"Domain Users", "-513"},
    {"Enterprise Admins", "-519"},
    {"Schema Admins", "-518"},
    {"Group Policy Creator Owners", "-520"},
    {"Administrators", "S-1-5-32-544"},
};

LdapCollector::LdapCollector(LdapConnection &connection, const Clock &clock, int bias,
                             Resolver resolver)
    : m_connection(connection)
    , m_clock(clock)
    , m_bias(bias)
    , m_resolver(resolver ? std::move(resolver) : Resolver(resolveIPv4)) {}

void LdapCollector::readDomain() {
    if (!m_namingContext.isEmpty())
        return;
    // Every record of one collection carries the time it started.
    m_timeCreated = timestampText(m_clock.now());
    const LdapEntry root =
        m_connection.readEntry(QString(), {QStringLiteral("defaultNamingContext")});
    const std::optional<QString> context = root.text(QStringLiteral("defaultNamingContext"));
    if (!context || context->isEmpty())
        throw Error(QStringLiteral("LDAP server %1 names no domain (defaultNamingContext); is it "
                                   "an Active Directory domain controller?")
                        .arg(m_connection.server()));
    const LdapEntry domain = m_connection.readEntry(*context, {QStringLiteral("objectSid")});
    m_domainSid = sidText(domain.value(QStringLiteral("objectSid")));
    if (m_domainSid.isEmpty())
        throw Error(QStringLiteral("LDAP server %1: the domain %2 has no readable objectSid")
                        .arg(m_connection.server(), *context));
    m_namingContext = *context;
}

std::optional<QString> LdapCollector::groupDn(const QString &sid) {
    std::optional<QString> dn;
    m_connection.search(m_namingContext,
                        QStringLiteral("(&(objectClass=group)(objectSid=%1))").arg(sid),
                        {QStringLiteral("cn")}, [&dn](const LdapEntry &entry) {
                            if (!dn)
                                dn = entry.dn;
                        });
    return dn;
}

QString LdapCollector::users() {
    readDomain();
    UserRecordContext context;
    context.timeCreated = m_timeCreated;
    context.today = m_clock.now().date();
    context.bias = m_bias;
    context.domainAdminsDn = groupDn(m_domainSid + QStringLiteral("-512")).value_or(QString());

    QStringList records;
    m_connection.search(m_namingContext, kUserFilter + u')', userAttributes(),
                        [&](const LdapEntry &user) { records << userRecord(user, context); });
    return recordArray(records);
}

QString LdapCollector::groups() {
    readDomain();
    QStringList records;
    for (const WellKnownGroup &group : Groups) {
        const QString name = QLatin1String(group.name);
        const QString suffix = QLatin1String(group.sid);
        const bool inDomain = suffix.startsWith(u'-');
        const QString sid = inDomain ? m_domainSid + suffix : suffix;
        // Like the Windows collection: a group that cannot be found or read becomes its error
        // row, and the other groups are still listed.
        try {
            const std::optional<QString> dn = groupDn(sid);
            if (!dn) {
                records << groupErrorRecord(name);
                continue;
            }
            QStringList rows;
            QSet<QString> seen;
            const auto add = [&](const LdapEntry &member) {
                if (!seen.contains(member.dn.toLower())) {
                    seen.insert(member.dn.toLower());
                    rows << groupMemberRecord(member, name);
                }
            };
            m_connection.search(m_namingContext,
                                kUserFilter +
                                    QStringLiteral("(memberOf:%1:=%2))")
                                        .arg(kInChain, LdapConnection::escapeFilterValue(*dn)),
                                memberAttributes(), add);
            // The primary group is not stored as a membership; its members name it by RID.
            if (inDomain)
                m_connection.search(m_namingContext,
                                    kUserFilter +
                                        QStringLiteral("(primaryGroupID=%1))").arg(suffix.mid(1)),
                                    memberAttributes(), add);
            records << rows;
        } catch (const Error &) {
            records << groupErrorRecord(name);
        }
    }
    return recordArray(records);
}

QString LdapCollector::computers() {
    readDomain();
    QStringList records;
    m_connection.search(m_namingContext, QStringLiteral("(objectClass=computer)"),
                        computerAttributes(), [&](const LdapEntry &computer) {
                            std::optional<QString> address;
                            const std::optional<QString> host =
                                computer.text(QStringLiteral("dNSHostName"));
                            if (host && !host->isEmpty())
                                address = m_resolver(*host);
                            records << computerRecord(computer, m_timeCreated, address);
                        });
    return recordArray(records);
}

std::optional<QString> resolveIPv4(const QString &hostName) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *result = nullptr;
    if (getaddrinfo(hostName.toUtf8().constData(), nullptr, &hints, &result) != 0 ||
        result == nullptr)
        return std::nullopt;
    char text[INET_ADDRSTRLEN] = {};
    const auto *address = reinterpret_cast<const sockaddr_in *>(result->ai_addr);
    const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(result);
    if (!ok)
        return std::nullopt;
    return QString::fromLatin1(text);
}

} // namespace quorvel
