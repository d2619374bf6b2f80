// The LDAP settings of the environment, shared by the desktop window and quorvel-report: the one
// place that reads the QUORVEL_LDAP_* variables.
#include "directory/ldap/ldap_settings.h"

#include <QProcessEnvironment>

namespace quorvel {

LdapSettings ldapSettingsOfEnvironment() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    LdapSettings settings;
    settings.uri = environment.value(QStringLiteral("QUORVEL_LDAP_URI")).trimmed();
    settings.user = environment.value(QStringLiteral("QUORVEL_LDAP_USER"));
    settings.password = environment.value(QStringLiteral("QUORVEL_LDAP_PASSWORD"));
    settings.caFile = environment.value(QStringLiteral("QUORVEL_LDAP_CA_FILE"));
    return settings;
}

std::optional<LdapSettings> ldapSettingsFromEnvironment() {
    LdapSettings settings = ldapSettingsOfEnvironment();
    if (settings.uri.isEmpty())
        return std::nullopt;
    return settings;
}

} // namespace quorvel
