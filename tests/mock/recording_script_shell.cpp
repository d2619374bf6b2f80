// The recording ScriptShell of the tests.
#include "mock/recording_script_shell.h"

namespace quorvel::test {

// Both calls note their arguments in order and return the preset fields at once, so a test can
// check what was asked for and choose the answer.
ScriptOutput RecordingScriptShell::runScriptCapturing(const QString &script,
                                                      const ChildLimit &limit,
                                                      const QMap<QString, QString> &values) {
    runs.append({script, limit, values});
    return {output, errorOutput};
}

QString RecordingScriptShell::hostCheck(std::chrono::seconds timeout) {
    hostChecks.append(timeout);
    return productType;
}

} // namespace quorvel::test
