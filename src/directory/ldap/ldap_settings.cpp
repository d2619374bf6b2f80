// The LDAP settings of the environment, shared by the desktop window and quorvel-report.
#include "directory/ldap/ldap_settings.h"

#include <QProcessEnvironment>

namespace quorvel {

std::optional<LdapSettings> ldapSettingsFromEnvironment() {
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    LdapSettings settings;
    settings.uri = environment.value(QStringLiteral("QUORVEL_LDAP_URI")).trimmed();
    if (settings.uri.isEmpty())
        return std::nullopt;
    settings.user = environment.value(QStringLiteral("QUORVEL_LDAP_USER"));
    settings.password = environment.value(QStringLiteral("QUORVEL_LDAP_PASSWORD"));
    settings.caFile = environment.value(QStringLiteral("QUORVEL_LDAP_CA_FILE"));
    return settings;
}

} // namespace quorvel
