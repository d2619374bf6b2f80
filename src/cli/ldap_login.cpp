// Completing the LDAP settings of a run, asking for the password when it must.
#include "cli/ldap_login.h"

#include "cli/terminal_password.h"
#include "common/error.h"

#include <optional>

namespace quorvel {

// Starts from the environment's settings and lays the command line over them: the server address
// is replaced outright, the user only when one was typed. The prompt comes last, for a user still
// without a password.
LdapSettings ldapLogin(const QString &uri, const QString &bindUser, bool singleDc) {
    LdapSettings settings = ldapSettingsOfEnvironment();
    settings.uri = uri;
    settings.everyDomainController = !singleDc;
    if (!bindUser.isEmpty())
        settings.user = bindUser;
    // Tested after the override, so that the prompt names the user finally chosen.
    if (!settings.user.isEmpty() && settings.password.isEmpty()) {
        const std::optional<QString> password =
            readTerminalPassword(QStringLiteral("Password for %1 on %2: ").arg(settings.user, uri));
        if (!password)
            throw Error(
                QStringLiteral(
                    "no password for %1: set QUORVEL_LDAP_PASSWORD or "
                    "QUORVEL_LDAP_PASSWORD_FILE, or run quorvel-report on a terminal and type it")
                    .arg(settings.user));
        settings.password = *password;
    }
    return settings;
}

} // namespace quorvel
