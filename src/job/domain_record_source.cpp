// Choosing between LDAP and the collection scripts by the environment.
#include "job/domain_record_source.h"

#include "directory/ldap/ldap_record_source.h"
#include "job/script_record_source.h"

namespace quorvel {

RecordSets DomainRecordSource::collect(CollectionObserver &observer) {
    if (std::optional<LdapSettings> ldap = ldapSettingsFromEnvironment()) {
        LdapRecordSource source(std::move(*ldap));
        source.setCollectSecurity(collectsSecurity());
        return source.collect(observer);
    }
    ScriptRecordSource source(m_shell);
    source.setCollectSecurity(collectsSecurity());
    return source.collect(observer);
}

} // namespace quorvel
