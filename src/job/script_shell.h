// The script shell seam: the one way Quorvel runs a Windows PowerShell script, and the host check.
#pragma once

#include <QMap>
#include <QString>

namespace quorvel {

// What one script run delivered: both pipes decoded, line ends turned into "\n".
struct ScriptOutput {
    QString standardOutput;
    QString standardError;
};

class ScriptShell {
public:
    virtual ~ScriptShell() = default;

    // Runs `powershell -Command <script>` and returns its whole standard output, line ends
    // turned into "\n". `values` reach the child only through its environment, never its
    // command line. Throws Error when the child cannot be started.
    [[nodiscard]] virtual QString runScript(const QString &script,
                                            const QMap<QString, QString> &values = {}) = 0;

    // The same run, keeping standard error as well, so that a caller can say why a script
    // printed nothing. A shell that does not capture standard error leaves it empty.
    [[nodiscard]] virtual ScriptOutput
    runScriptCapturing(const QString &script, const QMap<QString, QString> &values = {}) {
        return {runScript(script, values), QString()};
    }

    // The operating system's product type ("1" workstation, "2" domain controller,
    // "3" server), trimmed. Throws Error when the check fails or exits non-zero.
    [[nodiscard]] virtual QString hostCheck() = 0;
};

} // namespace quorvel
