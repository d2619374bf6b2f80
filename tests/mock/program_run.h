// Running one of the programs as a test's child: in the resource folder, as `make report` does,
// unless `prepare` says otherwise; for at most two minutes; its exit code and both streams kept.
#pragma once

#include "mock/test_paths.h"
#include "mock/test_platform.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

namespace quorvel::test {

struct ProgramOutcome {
    int exitCode = -1; // -1 when the program crashed or did not end in time
    QString out;
    QString err;
};

inline ProgramOutcome runProgram(const QString &program, const QStringList &arguments,
                                 const std::function<void(QProcess &)> &prepare = {}) {
    QProcess process;
    process.setWorkingDirectory(resourcesDir());
    if (prepare)
        prepare(process);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            textOfStream(process.readAllStandardOutput()),
            textOfStream(process.readAllStandardError())};
}

} // namespace quorvel::test
