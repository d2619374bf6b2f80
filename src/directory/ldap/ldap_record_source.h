// The LDAP collector as a record source: the three sets read from a domain controller, from any
// host.
#pragma once

#include "directory/ldap/ldap_settings.h"
#include "directory/record_source.h"

namespace quorvel {

class LdapRecordSource : public RecordSource {
public:
    explicit LdapRecordSource(LdapSettings settings)
        : m_settings(std::move(settings)) {}

    // Connects when asked, not before. Throws Error when the server cannot be reached or read.
    [[nodiscard]] RecordSets collect(CollectionObserver &observer) override;

private:
    LdapSettings m_settings;
};

// Empty where this build holds the LDAP collector; else the one line that says how this build
// collects instead, for a run that asks for LDAP.
[[nodiscard]] QString ldapCollectorMissing();

} // namespace quorvel
