// The recording ScriptShell of the tests.
#include "mock/recording_script_shell.h"

namespace quorvel::test {

QString RecordingScriptShell::runScript(const QString &script,
                                        const QMap<QString, QString> &values) {
    runs.append({script, values});
    return output;
}

ScriptOutput RecordingScriptShell::runScriptCapturing(const QString &script,
                                                      const QMap<QString, QString> &values) {
    runs.append({script, values});
    return {output, errorOutput};
}

QString RecordingScriptShell::hostCheck() {
    return productType;
}

} // namespace quorvel::test
