// Running a child within its time limit and, on a time-out or a stop request, stopping it
// together with whatever it started: a PowerShell may start children of its own that would
// outlive it.
#include "job/child_process.h"

#include "common/error.h"
#include "job/child_environment.h"
#include "job/child_process_platform.h"

#include <QDeadlineTimer>

#include <limits>

namespace quorvel {

namespace {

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
    ChildGroup group;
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
