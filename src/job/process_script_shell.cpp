// Starting Windows PowerShell for script runs and the host check, with captured pipes and
// values passed only through the child's environment.
#include "job/process_script_shell.h"

#include "common/error.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace quorvel {

namespace {

// Every line end, CR LF or a lone CR, becomes one line feed.
QString decodeLines(const QByteArray &bytes) {
    QString text = QString::fromUtf8(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void hideConsoleWindow([[maybe_unused]] QProcess &process) {
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
#endif
}

// A stopped run kills its child within this many milliseconds.
constexpr int StopPollMs = 100;

// Ends the child at once when a stop is requested while it runs.
void waitUnlessStopped(QProcess &process, const QString &what, const std::stop_token &stop) {
    while (!process.waitForFinished(StopPollMs)) {
        if (process.state() == QProcess::NotRunning)
            return;
        if (stop.stop_requested()) {
            process.kill();
            process.waitForFinished(-1);
            throw Error(QStringLiteral("%1 was stopped.").arg(what));
        }
    }
}

// Waits without a time limit: a directory query of a large domain may take long, and the job
// must have the whole output.
void runToEnd(QProcess &process, const QString &what, const std::stop_token &stop) {
    if (stop.stop_requested())
        throw Error(QStringLiteral("%1 was stopped.").arg(what));
    process.start();
    if (!process.waitForStarted(-1))
        throw Error(QStringLiteral("%1 could not be started (%2). Is Windows PowerShell installed "
                                   "and on the program search path?")
                        .arg(what, process.errorString()));
    waitUnlessStopped(process, what, stop);
}

} // namespace

QString ProcessScriptShell::runScript(const QString &script, const QMap<QString, QString> &values) {
    return runScriptCapturing(script, values).standardOutput;
}

ScriptOutput ProcessScriptShell::runScriptCapturing(const QString &script,
                                                    const QMap<QString, QString> &values) {
    QProcess process;
    process.setProgram(QStringLiteral("powershell"));
    process.setArguments({QStringLiteral("-Command"), script});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        environment.insert(it.key(), it.value());
    process.setProcessEnvironment(environment);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    hideConsoleWindow(process);
    runToEnd(process, QStringLiteral("PowerShell"), m_stop);
    return {decodeLines(process.readAllStandardOutput()),
            decodeLines(process.readAllStandardError())};
}

QString ProcessScriptShell::hostCheck() {
    QProcess process;
#ifdef Q_OS_WIN
    process.setProgram(QStringLiteral("cmd.exe"));
    process.setNativeArguments(QStringLiteral("/c ") + HostCheckCommand);
#else
    QStringList words = HostCheckCommand.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString program = QStandardPaths::findExecutable(words.takeFirst());
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("powershell"));
    if (program.isEmpty())
        return QStringLiteral("1");
    process.setProgram(program);
    process.setArguments(words);
#endif
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hideConsoleWindow(process);
    runToEnd(process, QStringLiteral("The host check"), m_stop);
    if (process.exitStatus() != QProcess::NormalExit)
        throw Error(QStringLiteral("The host check (PowerShell asked for the operating system's "
                                   "product type) crashed."));
    if (process.exitCode() != 0)
        throw Error(QStringLiteral("The host check (PowerShell asked for the operating system's "
                                   "product type) ended with exit status %1.")
                        .arg(process.exitCode()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace quorvel
