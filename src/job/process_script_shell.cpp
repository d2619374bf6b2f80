// Starting Windows PowerShell for script runs and the host check, with captured pipes, values
// passed only through the child's environment (which holds none of our secrets), and a time
// limit on every child.
#include "job/process_script_shell.h"

#include "common/error.h"
#include "job/child_environment.h"
#include "job/child_process.h"
#include "job/child_process_platform.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace quorvel {

namespace {

// Every line end, CR LF or a lone CR, becomes one line feed.
QString decodeLines(const QByteArray &bytes) {
    QString text = QString::fromUtf8(bytes);
    // The pairs must go first: if lone CRs were replaced before them, a CR LF would become two
    // line feeds and every line would be followed by an empty one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

ScriptOutput ProcessScriptShell::runScriptCapturing(const QString &script, const ChildLimit &limit,
                                                    const QMap<QString, QString> &values) {
    QProcess process;
    process.setProgram(QStringLiteral("powershell"));
    process.setArguments({QStringLiteral("-Command"), script});
    process.setProcessEnvironment(childEnvironment(values));
    hideConsoleWindow(process);
    runWithinLimit(process, limit, m_stop);
    return {decodeLines(process.readAllStandardOutput()),
            decodeLines(process.readAllStandardError())};
}

QString ProcessScriptShell::hostCheck(std::chrono::seconds timeout) {
    QProcess process;
    if (!prepareHostCheck(process, HostCheckCommand))
        return QStringLiteral("1"); // no PowerShell: a workstation
    process.setProcessEnvironment(childEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hideConsoleWindow(process);
    runWithinLimit(process, {HostCheckName, timeout}, m_stop);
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
