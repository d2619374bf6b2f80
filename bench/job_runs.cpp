/*
 * Times whole runs of the report program as child processes and prints their wall time and peak
 * memory, one line per set of cores. For each set, printJobRuns makes a plain run and then two
 * runs with the same options and history folder, so their order matters. timedRun starts each one
 * through /usr/bin/time and reads the figures back from a file that all the runs share, one after
 * the other. Failures travel as text inside the result rather than as exceptions.
 */
#include "bench/job_runs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sched.h>
#include <unistd.h>
#endif

namespace quorvel::bench {

namespace {

struct Measured {
    double seconds = 0;
    double peakMiB = 0;
    QString failure; // empty when the run succeeded
};

// One run held to `cpus` (none: unpinned), on one thread when it has one CPU and else on as many
// threads as the program takes by default (the cores it may use).
Measured timedRun(const QStringList &arguments, const QList<int> &cpus, const QString &timeFile) {
    QProcess run;
    run.setWorkingDirectory(QStringLiteral(QUORVEL_BENCH_RESOURCES));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The environment is a copy of the benchmark's own, so an inherited QUORVEL_THREADS has to be
    // removed or it would override the program's default.
    if (cpus.size() == 1)
        environment.insert(QStringLiteral("QUORVEL_THREADS"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("QUORVEL_THREADS"));
    run.setProcessEnvironment(environment);
#if defined(Q_OS_LINUX)
    if (!cpus.isEmpty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (const int cpu : cpus)
            CPU_SET(cpu, &set);
        // Runs in the child between fork and exec, so the benchmark itself stays unpinned, while
        // /usr/bin/time and the program it starts inherit the affinity. _exit skips the exit
        // handlers copied from the parent.
        run.setChildProcessModifier([set] {
            if (sched_setaffinity(0, sizeof set, &set) != 0)
                ::_exit(125);
        });
    }
#endif
    // %e is the elapsed seconds and %M the peak resident set in KiB; -o keeps them apart from the
    // program's own stderr.
    run.start(QStringLiteral("/usr/bin/time"),
              QStringList{QStringLiteral("-f"), QStringLiteral("%e %M"), QStringLiteral("-o"),
                          timeFile, QStringLiteral(QUORVEL_BENCH_REPORT_PROGRAM)} +
                  arguments);
    Measured measured;
    if (!run.waitForStarted()) {
        measured.failure = QStringLiteral("/usr/bin/time cannot be started: ") + run.errorString();
        return measured;
    }
    // -1 waits without limit; the default would give up after 30 seconds.
    run.waitForFinished(-1);
    if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        measured.failure = QString::fromUtf8(run.readAllStandardError()).trimmed();
        return measured;
    }
    QFile times(timeFile);
    const QStringList fields =
        times.open(QIODevice::ReadOnly)
            ? QString::fromLatin1(times.readAll()).trimmed().split(u'\n').constLast().split(u' ')
            : QStringList();
    if (fields.size() != 2) {
        measured.failure = QStringLiteral("/usr/bin/time wrote no figures to ") + timeFile;
        return measured;
    }
    measured.seconds = fields.at(0).toDouble();
    // KiB to MiB: 204800 becomes 200.
    measured.peakMiB = fields.at(1).toDouble() / 1024;
    return measured;
}

// The ratios are against the plain run: 3.00 s against 2.00 s prints 1.50x. The lower bounds on
// the divisors avoid a division by zero when a very short plain run is timed as 0.00 s.
QString figures(const Measured &run, const Measured &plain) {
    return QStringLiteral("%1 s %2 MiB (%3x, %4x)")
        .arg(run.seconds, 0, 'f', 2)
        .arg(run.peakMiB, 0, 'f', 1)
        .arg(run.seconds / std::max(plain.seconds, 0.01), 0, 'f', 2)
        .arg(run.peakMiB / std::max(plain.peakMiB, 0.1), 0, 'f', 2);
}

} // namespace

bool printJobRuns(const QString &setsFolder, const QList<int> &cpus, QTextStream &out) {
    // Holds every output, history and time file, and is deleted with them on return.
    QTemporaryDir work;
    if (!work.isValid()) {
        out << "  whole run: no temporary folder: " << work.errorString() << Qt::endl;
        return false;
    }
    const QDir folder(work.path());
    const QString timeFile = folder.filePath(QStringLiteral("time.txt"));
    const QStringList plain{QStringLiteral("-q"), QStringLiteral("--data"), setsFolder,
                            QStringLiteral("--output"), folder.filePath(QStringLiteral("plain"))};
    // Each number of cores keeps a history of its own, so that its later run compares with its
    // own first run.
    const auto options = [&](const QString &cores) {
        return QStringList{QStringLiteral("-q"),
                           QStringLiteral("--data"),
                           setsFolder,
                           QStringLiteral("--output"),
                           folder.filePath(QStringLiteral("options")),
                           QStringLiteral("--summary"),
                           QStringLiteral("--history"),
                           folder.filePath(QStringLiteral("history-") + cores),
                           QStringLiteral("--csv"),
                           folder.filePath(QStringLiteral("csv"))};
    };
    // With an empty `cpus`, mid gives an empty list, so one unpinned round still runs. Two or
    // three CPUs give only the single-core round.
    std::vector<QList<int>> pinnings{cpus.mid(0, 1)};
    if (cpus.size() >= 4)
        pinnings.push_back(cpus.mid(0, 4));
    for (const QList<int> &pinned : pinnings) {
        const QString cores = QString::number(std::max<qsizetype>(pinned.size(), 1));
        const Measured alone = timedRun(plain, pinned, timeFile);
        // A failed run is copied forward instead of starting the next, so checking `later` alone
        // covers all three.
        const Measured first =
            alone.failure.isEmpty() ? timedRun(options(cores), pinned, timeFile) : alone;
        const Measured later =
            first.failure.isEmpty() ? timedRun(options(cores), pinned, timeFile) : first;
        if (!later.failure.isEmpty()) {
            out << "  whole run failed: " << later.failure << Qt::endl;
            return false;
        }
        out << "  whole run, " << cores << (cores == u"1" ? " core" : " cores") << ": plain "
            << QString::number(alone.seconds, 'f', 2) << " s "
            << QString::number(alone.peakMiB, 'f', 1) << " MiB; --summary --history --csv first "
            << figures(first, alone) << ", later " << figures(later, alone) << Qt::endl;
    }
    return true;
}

} // namespace quorvel::bench
