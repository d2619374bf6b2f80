// What the window says of a connection test that succeeded.
#include "directory/ldap/ldap_connection_check.h"

#include <QLocale>

namespace quorvel {

QString connectionCheckText(const LdapConnectionCheck &check) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("Connected to %1: %2 %3 in %4")
        .arg(check.server, english.toString(check.accounts),
             check.accounts == 1 ? QStringLiteral("account") : QStringLiteral("accounts"),
             check.domain);
}

} // namespace quorvel
