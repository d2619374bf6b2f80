// Choosing between LDAP and the collection scripts by the environment and the window's settings.
#include "job/domain_record_source.h"

#include "directory/ldap/ldap_record_source.h"
#include "job/script_record_source.h"

namespace quorvel {

std::optional<LdapSettings> chosenLdapSettings(const std::optional<LdapSettings> &configured) {
    if (std::optional<LdapSettings> ldap = ldapSettingsFromEnvironment())
        return ldap;
    // Settings with an empty uri count as none, and the environment is then not laid over them;
    // collect() goes on to the scripts.
    if (configured && !configured->uri.isEmpty())
        return environmentOver(*configured);
    return std::nullopt;
}

RecordSets DomainRecordSource::collect(CollectionObserver &observer) {
    if (std::optional<LdapSettings> ldap = chosenLdapSettings(m_configured)) {
        LdapRecordSource source(std::move(*ldap));
        // The source collects in this object's place, so the choice about security data has to be
        // handed on before collect() is called; the script branch does the same.
        source.setCollectSecurity(collectsSecurity());
        return source.collect(observer);
    }
    ScriptRecordSource source(m_shell);
    source.setCollectSecurity(collectsSecurity());
    return source.collect(observer);
}

} // namespace quorvel
