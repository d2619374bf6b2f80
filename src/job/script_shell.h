// The script shell seam: the one way Quorvel runs a Windows PowerShell script, and the host check.
#pragma once

#include <QMap>
#include <QString>

#include <chrono>

namespace quorvel {

// What one script run delivered: both pipes decoded, line ends turned into "\n".
struct ScriptOutput {
    QString standardOutput;
    QString standardError;
};

// How long one child may run, and what a time-out calls it: past `timeout` the child and every
// process it started are stopped, and the run fails with "<name> did not finish within N s".
struct ChildLimit {
    QString name;
    std::chrono::seconds timeout;
};

class ScriptShell {
public:
    virtual ~ScriptShell() = default;

    // Runs `powershell -Command <script>` with an empty standard input and returns both of its
    // outputs. `values` reach the child only through its environment, never its command line.
    // Throws Error when the child cannot be started or does not end within `limit`.
    [[nodiscard]] virtual ScriptOutput
    runScriptCapturing(const QString &script, const ChildLimit &limit,
                       const QMap<QString, QString> &values = {}) = 0;

    // The same run when only the standard output matters.
    [[nodiscard]] QString runScript(const QString &script, const ChildLimit &limit,
                                    const QMap<QString, QString> &values = {}) {
        return runScriptCapturing(script, limit, values).standardOutput;
    }

    // The operating system's product type ("1" workstation, "2" domain controller,
    // "3" server), trimmed. Throws Error when the check fails, exits non-zero or does not end
    // within `timeout`.
    [[nodiscard]] virtual QString hostCheck(std::chrono::seconds timeout) = 0;

    // What a time-out of the host check calls it.
    static inline const QString HostCheckName = QStringLiteral("The host check");
};

} // namespace quorvel
