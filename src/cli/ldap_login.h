// The LDAP settings of a quorvel-report run: the command line's server and bind user over the
// environment's, and the password from QUORVEL_LDAP_PASSWORD or the terminal, never from an
// argument.
#pragma once

#include "directory/ldap_settings.h"

#include <QString>

namespace quorvel {

// `bindUser` empty keeps QUORVEL_LDAP_USER; with neither, the bind uses Kerberos and no
// password is asked for. Throws Error when a password is needed and none can be had.
[[nodiscard]] LdapSettings ldapLogin(const QString &uri, const QString &bindUser);

} // namespace quorvel
