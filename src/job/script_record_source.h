// The Windows collection scripts as a record source: the host check first, then the three scripts
// one after the other through the script shell, each output read into its records at once. A
// workstation has no domain to read and gets the built-in sample data instead.
#pragma once

#include "directory/record_source.h"

#include <QString>

#include <chrono>

namespace quorvel {

class ScriptShell;

class ScriptRecordSource : public RecordSource {
public:
    // The shell runs every child within its time limit and stops them when its own stop comes.
    // `hostReply`, when given, is the host check's answer already asked for, not asked again.
    explicit ScriptRecordSource(ScriptShell &shell, QString hostReply = {})
        : m_shell(shell)
        , m_hostReply(std::move(hostReply)) {}

    // Throws Error when the host check fails, a script cannot run or does not end in time, prints
    // nothing (with PowerShell's first line of complaint), or prints no record set.
    [[nodiscard]] RecordSets collect(CollectionObserver &observer) override;

    // How long each child may run, in seconds. QUORVEL_SCRIPT_TIMEOUT, when set, is the limit of
    // the host check and of every collection script alike.
    static constexpr const char *ScriptTimeoutVariable = "QUORVEL_SCRIPT_TIMEOUT";
    static constexpr std::chrono::seconds CollectionScriptTimeout{600};
    static constexpr std::chrono::seconds HostCheckTimeout{60};

private:
    [[nodiscard]] QString run(const QString &script, const QString &fileName, const QString &what);

    ScriptShell &m_shell;
    QString m_hostReply;
};

} // namespace quorvel
