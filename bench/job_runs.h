// The whole quorvel-report run over saved sets (--data) as an administrator starts it: plain,
// and with --summary --history --csv into an empty history (the first run) and into one that
// holds a run (a later run, which also compares). Each run is timed by /usr/bin/time on one CPU.
#pragma once

#include <QString>
#include <QTextStream>

namespace quorvel::bench {

// One line for the sets in `setsFolder` (`accounts` accounts): the three runs' wall time and peak
// memory and the options' cost against the plain run; `cpu` is the CPU every run is held to, or
// -1. Returns false (after a line saying why) when a run failed.
bool printJobRuns(const QString &setsFolder, int cpu, QTextStream &out);

} // namespace quorvel::bench
