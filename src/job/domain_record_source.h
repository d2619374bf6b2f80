// The record source of a run that names none: the domain as this host reaches it.
#pragma once

#include "directory/ldap/ldap_settings.h"
#include "directory/record_source.h"

#include <optional>

namespace quorvel {

class ScriptShell;

// The LDAP settings a run of the window collects with: the environment's when QUORVEL_LDAP_URI
// is set, else `configured` (when it names a server) with the QUORVEL_LDAP_* variables that are
// set in place of its values; nothing when neither names a server. Throws Error when a variable
// is unusable.
[[nodiscard]] std::optional<LdapSettings>
chosenLdapSettings(const std::optional<LdapSettings> &configured);

class DomainRecordSource : public RecordSource {
public:
    // `configured`: the LDAP server the window's settings name, if any.
    explicit DomainRecordSource(ScriptShell &shell,
                                std::optional<LdapSettings> configured = std::nullopt)
        : m_shell(shell)
        , m_configured(std::move(configured)) {}

    // Over LDAP with chosenLdapSettings() (the environment is read now, when the run collects),
    // else through the Windows collection scripts, which fall back to the sample data on a
    // workstation.
    [[nodiscard]] RecordSets collect(CollectionObserver &observer) override;

private:
    ScriptShell &m_shell;
    std::optional<LdapSettings> m_configured;
};

} // namespace quorvel
