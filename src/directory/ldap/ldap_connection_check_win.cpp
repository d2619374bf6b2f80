// The Windows build has no LDAP collector: its connection test says so, as a run that asks for
// LDAP does, instead of reporting a connection it cannot make.
#include "directory/ldap/ldap_connection_check.h"

#include "common/error.h"
#include "directory/ldap/ldap_record_source.h"

namespace quorvel {

LdapConnectionCheck checkLdapConnection(const LdapSettings &) {
    throw Error(ldapCollectorMissing());
}

} // namespace quorvel
