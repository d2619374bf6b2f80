// Children on POSIX: the child leads a process group of its own, which its descendants inherit.
// Out of our group it no longer gets the terminal's Ctrl-C, so on Linux it is killed when we end
// instead.
#include "job/child_process_platform.h"

#include <QStandardPaths>
#include <QStringList>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace quorvel {

ChildGroup::ChildGroup() = default;
ChildGroup::~ChildGroup() = default;

void ChildGroup::prepare(QProcess &process) {
    process.setChildProcessModifier([parent = ::getpid()] {
        ::setpgid(0, 0);
#ifdef Q_OS_LINUX
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
#endif
    });
}

void ChildGroup::adopt(const QProcess &) {}

void ChildGroup::kill(QProcess &process) {
    // Not yet reaped, so the group id is still this child's and no one else's.
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    process.kill();
}

void hideConsoleWindow(QProcess &) {}

// The first word is looked for on the program search path, else any powershell there. The rest
// is handed over after an explicit -Command: Windows PowerShell takes its words as a command
// anyway, but PowerShell 7 would take the first of them for the name of a script file.
bool prepareHostCheck(QProcess &process, const QString &command) {
    QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString program = QStandardPaths::findExecutable(words.takeFirst());
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("powershell"));
    if (program.isEmpty())
        return false;
    process.setProgram(program);
    words.prepend(QStringLiteral("-Command"));
    process.setArguments(words);
    return true;
}

} // namespace quorvel
