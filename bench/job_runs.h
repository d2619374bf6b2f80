// The whole quorvel-report run over saved sets (--data) as an administrator starts it: plain,
// and with --summary --history --csv into an empty history (the first run) and into one that
// holds a run (a later run, which also compares). Each run is timed by /usr/bin/time on one core
// and one thread, and on four cores with the threads the program takes by default.
#pragma once

#include <QList>
#include <QString>
#include <QTextStream>

namespace quorvel::bench {

// One line for the sets in `setsFolder` per number of cores: the three runs' wall time and peak
// memory and the options' cost against the plain run. The runs are held to the first of `cpus`,
// then to its first four where it has them (unpinned when it is empty). Returns false (after a
// line saying why) when a run failed.
bool printJobRuns(const QString &setsFolder, const QList<int> &cpus, QTextStream &out);

} // namespace quorvel::bench
