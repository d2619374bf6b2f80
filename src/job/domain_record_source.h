// The record source of a run that names none: the domain as this host reaches it.
#pragma once

#include "directory/record_source.h"

namespace quorvel {

class ScriptShell;

class DomainRecordSource : public RecordSource {
public:
    explicit DomainRecordSource(ScriptShell &shell)
        : m_shell(shell) {}

    // Over LDAP when QUORVEL_LDAP_URI names a server (the environment is read now, when the run
    // collects), else through the Windows collection scripts, which fall back to the sample data
    // on a workstation.
    [[nodiscard]] RecordSets collect(CollectionObserver &observer) override;

private:
    ScriptShell &m_shell;
};

} // namespace quorvel
