// The LDAP settings of a quorvel-report run: the command line's server and bind user over the
// environment's, and the password from QUORVEL_LDAP_PASSWORD or the terminal, never from an
// argument.
#pragma once

#include "directory/ldap/ldap_settings.h"

#include <QString>

namespace quorvel {

// `bindUser` empty keeps QUORVEL_LDAP_USER; with neither, the bind uses Kerberos and no
// password is asked for. `singleDc` reads the last logon from `uri` alone. Throws Error when a
// password is needed and none can be had, and when QUORVEL_LDAP_TIMEOUT is no time.
[[nodiscard]] LdapSettings ldapLogin(const QString &uri, const QString &bindUser,
                                     bool singleDc = false);

} // namespace quorvel
