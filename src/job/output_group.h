// What one run writes, made visible together: while the group is open, every file the run
// writes on this thread stays a hidden owner-only temporary beside its target and every folder
// the run needs is made, but the targets change only at commit(), one rename after another with
// nothing in between. A group that is not committed takes it all back: no temporary, and none of
// the folders it made.
#pragma once

#include "common/atomic_file.h"
#include "job/made_folder.h"

#include <QString>

#include <list>
#include <optional>

namespace quorvel {

class OutputGroup {
public:
    OutputGroup();
    // Uncommitted: every temporary is removed, then every folder the group made, the last first.
    ~OutputGroup();
    OutputGroup(const OutputGroup &) = delete;
    OutputGroup &operator=(const OutputGroup &) = delete;

    // Makes the missing levels of `folder` (owner-only), kept only when the group is committed.
    // `role` names the folder in messages, as MadeFolder's. Throws Error.
    void makeFolder(const QString &folder, const QString &role = MadeFolder::OutputFolder);

    // The temporary holding what the run wrote for `path` so far; empty when nothing.
    [[nodiscard]] QString pendingFile(const QString &path) const {
        return m_files->pendingFile(path);
    }

    // The group of the run's files, for a thread that writes some of them to join
    // (AtomicFile::Group::Joined).
    [[nodiscard]] AtomicFile::Group &files() { return *m_files; }

    // Renames every file into place, then the folders stay. A stop or a signal is never obeyed in
    // the middle: the caller checks for one before. Throws Error.
    void commit();

private:
    std::list<MadeFolder> m_folders;
    // Open from construction; ended before the folders go, so that they are empty by then.
    std::optional<AtomicFile::Group> m_files;
};

} // namespace quorvel
