// The Windows build has no LDAP collector yet: it collects through PowerShell on a domain
// controller, so a run that asks for LDAP is told so instead of silently collecting otherwise.
#include "directory/ldap/ldap_record_source.h"

#include "common/error.h"

namespace quorvel {

RecordSets LdapRecordSource::collect(CollectionObserver &) {
    throw Error(ldapCollectorMissing());
}

QString ldapCollectorMissing() {
    return QStringLiteral("this build collects through PowerShell only: --ldap and "
                          "QUORVEL_LDAP_URI need the Linux build");
}

} // namespace quorvel
