// The history folder of --history: one folder per successful run, DIR/YYYY-MM-DDTHHMMSSZ/ named by
// the run's UTC time, with the run's record sets (and, with the security findings, its score) and
// a copy of its report named by the same date. Folders of earlier versions, named by local time
// (YYYY-MM-DDTHHMMSS), are runs too.
#pragma once

#include "directory/record_sets.h"
#include "job/made_folder.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace quorvel {

class RunHistory {
public:
    // Told of every entry the history passes over: a link, a file or anything else named like a
    // run (never a run, never removed), a run dated after the present run (left alone).
    using Notice = std::function<void(const QString &line)>;

    explicit RunHistory(QString folder, Notice notice = {});

    struct Run {
        QString folder;
        QDateTime time; // UTC
    };

    // The newest run made at or before `now`; none when the folder holds none (or is not there).
    // Only real folders are runs: hidden folders, links and names of any other form never are.
    [[nodiscard]] std::optional<Run> latest(const QDateTime &now) const;
    // Every run made at or before `now`, oldest first.
    [[nodiscard]] std::vector<Run> runsUpTo(const QDateTime &now) const;

    // A further file a run keeps beside its sets, such as its security score.
    struct ExtraFile {
        QString fileName;
        QByteArray bytes;
    };

    // A run written into a hidden folder of the history and not yet visible; removed again, with
    // the history folder when the run made it, unless committed.
    class PendingRun {
    public:
        PendingRun(PendingRun &&) = default;
        ~PendingRun();

        // Writes the sets (as --save-data writes them, a piece at a time) and `extraFiles` into
        // the run. May be called on another thread than the run's other steps, stopping at its
        // next set once `stop` is. Throws Error.
        void writeSets(const RecordSets &sets, const std::vector<ExtraFile> &extraFiles = {},
                       const std::stop_token &stop = {});
        // Adds the report at `reportPath`, hard-linked where the file system allows, else copied
        // a piece at a time: it is never read whole. Throws Error.
        void keepReport(const QString &reportPath);

        // Renames the hidden folder to the run's name (with "-2", "-3"... when a run of the same
        // second is there) and puts the rename on the disk. Throws Error. Returns the run folder.
        QString commit();

    private:
        friend class RunHistory;
        PendingRun(const QString &history, const QDateTime &time);

        QString m_history;
        QDateTime m_time;
        std::optional<MadeFolder> m_made;
        QString m_partial; // empty once committed or removed
    };

    // Begins the run made at `time` in a hidden folder of the history (made when missing), after
    // removing the hidden folders that runs left behind more than a day ago. Throws Error,
    // leaving nothing new.
    [[nodiscard]] PendingRun begin(const QDateTime &time) const;

    // begin(), then the sets, `extraFiles` and the report at `reportPath` written into the run.
    [[nodiscard]] PendingRun prepare(const QDateTime &time, const RecordSets &sets,
                                     const QString &reportPath,
                                     const std::vector<ExtraFile> &extraFiles = {}) const;

    // Removes the oldest runs until `keep` are left of those up to the run in `newest`, which is
    // always kept; runs dated after it are left alone. Throws Error.
    void removeOldest(const QString &newest, int keep) const;

    // prepare(), commit() and removeOldest() in one. Returns the new run's folder.
    QString keep(const QDateTime &time, const RecordSets &sets, const QString &reportPath,
                 int keep) const;

    // The run folder name of `time`, in UTC: 2026-12-21T045511Z.
    [[nodiscard]] static QString runName(const QDateTime &time);

private:
    struct Entry;
    // The runs, oldest first, and a notice for every entry named like a run that is none.
    [[nodiscard]] std::vector<Entry> runs() const;
    void removeStalePartials(const QDateTime &now) const;
    void notice(const QString &line) const;
    // The notice of a run dated after the present one.
    void noticeLater(const QString &run) const;

    QString m_folder;
    Notice m_notice;
    mutable QSet<QString> m_noticed; // each notice once per run
};

} // namespace quorvel
