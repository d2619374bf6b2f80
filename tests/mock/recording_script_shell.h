// An in-process ScriptShell for tests: records every script run (text, limit and environment
// values) and answers with a preset standard output, so no child process is started.
#pragma once

#include "job/script_shell.h"

#include <QList>

namespace quorvel::test {

class RecordingScriptShell : public ScriptShell {
public:
    struct Run {
        QString script;
        ChildLimit limit;
        QMap<QString, QString> values;
    };

    // What each script run prints on standard output and on standard error.
    QString output;
    QString errorOutput;
    // What the host check answers.
    QString productType = QStringLiteral("1");
    QList<Run> runs;
    // The time limit of every host check, in order.
    QList<std::chrono::seconds> hostChecks;

    [[nodiscard]] ScriptOutput runScriptCapturing(const QString &script, const ChildLimit &limit,
                                                  const QMap<QString, QString> &values) override;
    [[nodiscard]] QString hostCheck(std::chrono::seconds timeout) override;
};

} // namespace quorvel::test
