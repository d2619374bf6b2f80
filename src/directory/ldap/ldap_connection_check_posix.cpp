// The connection test: the same connection, bind and account filter as the collection, with no
// attribute read.
#include "directory/ldap/ldap_connection_check.h"

#include "directory/ldap/ldap_collector.h"
#include "directory/ldap/ldap_connection.h"

namespace quorvel {

LdapConnectionCheck checkLdapConnection(const LdapSettings &settings) {
    LdapConnection connection(settings);
    const LdapEntry root =
        connection.readEntry(QString(), {QStringLiteral("defaultNamingContext")});
    const std::optional<QString> context = root.text(QStringLiteral("defaultNamingContext"));
    if (!context || context->isEmpty())
        throw Error(QStringLiteral("LDAP server %1 names no domain (defaultNamingContext); is it "
                                   "an Active Directory domain controller?")
                        .arg(connection.server()));
    LdapConnectionCheck check{connection.server(), *context, 0};
    // "1.1" asks for no attribute at all: only the count is wanted.
    connection.search(*context, QString(LdapCollector::UserFilter), {QStringLiteral("1.1")},
                      [&check](const LdapEntry &) { ++check.accounts; });
    return check;
}

} // namespace quorvel
