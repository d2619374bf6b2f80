// Running a child within its time limit and, on a time-out or a stop request, stopping it
// together with whatever it started: a PowerShell may start children of its own that would
// outlive it.
#include "job/child_process.h"

#include "common/error.h"
#include "job/child_environment.h"

#include <QDeadlineTimer>

#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace quorvel {

namespace {

#ifdef Q_OS_WIN
// A job object holding the child, so that terminating the job ends its descendants too. A
// process the child starts before it is adopted escapes; PowerShell starts none that early.
class ProcessGroup {
public:
    ProcessGroup()
        : m_job(CreateJobObjectW(nullptr, nullptr)) {}
    ~ProcessGroup() {
        if (m_job != nullptr)
            CloseHandle(m_job);
    }
    ProcessGroup(const ProcessGroup &) = delete;
    ProcessGroup &operator=(const ProcessGroup &) = delete;

    void prepare(QProcess &) {}
    void adopt(const QProcess &process) {
        if (m_job == nullptr)
            return;
        HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE,
                                   static_cast<DWORD>(process.processId()));
        if (child == nullptr)
            return;
        AssignProcessToJobObject(m_job, child);
        CloseHandle(child);
    }
    void kill(QProcess &process) {
        if (m_job != nullptr)
            TerminateJobObject(m_job, 1);
        process.kill();
    }

private:
    HANDLE m_job;
};
#else
// The child leads a process group of its own, which its descendants inherit. Out of our group
// it no longer gets the terminal's Ctrl-C, so on Linux it is killed when we end instead.
class ProcessGroup {
public:
    void prepare(QProcess &process) {
        process.setChildProcessModifier([parent = ::getpid()] {
            ::setpgid(0, 0);
#ifdef Q_OS_LINUX
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(127);
#endif
        });
    }
    void adopt(const QProcess &) {}
    void kill(QProcess &process) {
        // Not yet reaped, so the group id is still this child's and no one else's.
        const qint64 pid = process.processId();
        if (pid > 0)
            ::kill(-static_cast<pid_t>(pid), SIGKILL);
        process.kill();
    }
};
#endif

// A stop request kills a running child within this many milliseconds.
constexpr qint64 StopPollMs = 100;

Error stoppedError(const ChildLimit &limit) {
    return Error(QStringLiteral("%1 was stopped.").arg(limit.name));
}

} // namespace

void runWithinLimit(QProcess &process, const ChildLimit &limit, const std::stop_token &stop) {
    using namespace std::chrono;
    if (stop.stop_requested())
        throw stoppedError(limit);
    const QDeadlineTimer deadline(duration_cast<milliseconds>(limit.timeout));
    // A child whose environment was not chosen still gets none of our secrets.
    if (process.processEnvironment().isEmpty())
        process.setProcessEnvironment(childEnvironment());
    // Nothing to read: a child that waits for the end of its input gets it at once.
    process.setStandardInputFile(QProcess::nullDevice());
    ProcessGroup group;
    group.prepare(process);
    process.start();
    if (!process.waitForStarted(static_cast<int>(deadline.remainingTime())))
        throw Error(QStringLiteral("%1 could not be started (%2). Is Windows PowerShell installed "
                                   "and on the program search path?")
                        .arg(limit.name, process.errorString()));
    group.adopt(process);

    // Waited for in short slices only while someone can ask for a stop.
    const qint64 slice = stop.stop_possible() ? StopPollMs : std::numeric_limits<int>::max();
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired() &&
           !stop.stop_requested())
        process.waitForFinished(
            static_cast<int>(qBound<qint64>(1, deadline.remainingTime(), slice)));
    if (process.state() == QProcess::NotRunning)
        return;

    group.kill(process);
    process.waitForFinished(5000);
    if (stop.stop_requested())
        throw stoppedError(limit);
    throw Error(
        QStringLiteral("%1 did not finish within %2 s").arg(limit.name).arg(limit.timeout.count()));
}

} // namespace quorvel
