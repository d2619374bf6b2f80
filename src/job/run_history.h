// The history folder of --history: one folder per successful run, DIR/yyyy-MM-ddTHHmmss/, with
// the run's record sets and a copy of its report named by the same date.
#pragma once

#include "directory/record_sets.h"
#include "directory/saved_record_sets.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

class RunHistory {
public:
    explicit RunHistory(QString folder);

    struct Run {
        QString folder;
        QDateTime time; // local time, from the folder's name
    };

    // The newest kept run; none when the folder holds none (or is not there). Hidden folders and
    // names of any other form are never runs.
    [[nodiscard]] std::optional<Run> latest() const;
    // Every kept run, oldest first.
    [[nodiscard]] std::vector<Run> runs() const;

    // Keeps a run made at `time`: the sets (as --save-data writes them), `extraFiles` and the
    // report copy are written into a hidden folder beside the runs, put on the disk, and only then
    // renamed to the run's name, so a run is either there whole or not at all. Then removes the
    // oldest runs beyond `keep`. Throws Error, leaving no new run; a run already kept at that
    // second is never replaced. Returns the new run's folder.
    QString keep(const QDateTime &time, const RecordSets &sets, const QString &reportPath, int keep,
                 const std::vector<SavedSetText> &extraFiles = {}) const;

    // The run folder name of `time`: 2026-12-21T045511.
    [[nodiscard]] static QString runName(const QDateTime &time);

private:
    QString m_folder;
};

} // namespace quorvel
