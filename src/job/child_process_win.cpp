// Children on Windows: a job object holds the child, so that terminating the job ends its
// descendants too. A process the child starts before it is adopted escapes; PowerShell starts
// none that early.
#include "job/child_process_platform.h"

#include <QStandardPaths>

#include <windows.h>

namespace quorvel {

ChildGroup::ChildGroup()
    : m_job(CreateJobObjectW(nullptr, nullptr)) {}

ChildGroup::~ChildGroup() {
    if (m_job != nullptr)
        CloseHandle(m_job);
}

void ChildGroup::prepare(QProcess &) {}

void ChildGroup::adopt(const QProcess &process) {
    if (m_job == nullptr)
        return;
    HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                               static_cast<DWORD>(process.processId()));
    if (child == nullptr)
        return;
    AssignProcessToJobObject(m_job, child);
    CloseHandle(child);
}

void ChildGroup::kill(QProcess &process) {
    if (m_job != nullptr)
        TerminateJobObject(m_job, 1);
    process.kill();
}

void hideConsoleWindow(QProcess &process) {
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *args) { args->flags |= CREATE_NO_WINDOW; });
}

// cmd.exe finds PowerShell as Windows does and passes the command line on as written; a host
// with no PowerShell on its program search path is a workstation, as elsewhere.
bool prepareHostCheck(QProcess &process, const QString &command) {
    if (QStandardPaths::findExecutable(QStringLiteral("powershell")).isEmpty())
        return false;
    // The line's first word is the program; -Command says that the rest is one command, as
    // the POSIX build says it too.
    const qsizetype programEnd = command.indexOf(QLatin1Char(' '));
    process.setProgram(QStringLiteral("cmd.exe"));
    process.setNativeArguments(QStringLiteral("/c ") + command.left(programEnd) +
                               QStringLiteral(" -Command") + command.mid(programEnd));
    return true;
}

} // namespace quorvel
