// Choosing between LDAP and the collection scripts by the environment.
#include "job/domain_record_source.h"

#include "directory/ldap/ldap_record_source.h"
#include "job/script_record_source.h"

namespace quorvel {

RecordSets DomainRecordSource::collect(CollectionObserver &observer) {
    if (std::optional<LdapSettings> ldap = ldapSettingsFromEnvironment())
        return LdapRecordSource(std::move(*ldap)).collect(observer);
    return ScriptRecordSource(m_shell).collect(observer);
}

} // namespace quorvel
