// The real script shell: Windows PowerShell started as a child process, one fresh process per
// run, waited for (within its time limit, or until a stop) before anything else happens.
#pragma once

#include "job/script_shell.h"

#include <stop_token>

namespace quorvel {

class ProcessScriptShell : public ScriptShell {
public:
    // Once `stop` is stopped (the window closing) a running child is killed and no new one is
    // started; the run then throws Error.
    explicit ProcessScriptShell(std::stop_token stop = {})
        : m_stop(std::move(stop)) {}

    [[nodiscard]] ScriptOutput
    runScriptCapturing(const QString &script, const ChildLimit &limit,
                       const QMap<QString, QString> &values = {}) override;

    // On Windows the product-type command line goes through `cmd.exe /c`. A POSIX shell cannot
    // parse that line, so elsewhere the PowerShell found on the search path is started with the
    // line's words as arguments; where there is none the host counts as a workstation ("1").
    [[nodiscard]] QString hostCheck(std::chrono::seconds timeout) override;

    // The command line whose output is the operating system's product type.
    static inline const QString HostCheckCommand =
        QStringLiteral("powershell.exe write-host -NoNewline (Get-CimInstance -ClassName "
                       "Win32_OperatingSystem).ProductType");

private:
    std::stop_token m_stop;
};

} // namespace quorvel
