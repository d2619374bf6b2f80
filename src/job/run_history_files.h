// Removing a run of the history, one file per platform: a tree removed without following a link at
// any depth, so that a link planted in the history never takes what it points to with it.
#pragma once

#include <QString>

namespace quorvel::history_files {

// Removes `path` and everything below it. A link found anywhere is removed itself, never what it
// points to; a `path` that is not a real folder is refused. Returns the system's reason of the
// first failure, empty when all is gone.
[[nodiscard]] QString removeTree(const QString &path);

} // namespace quorvel::history_files
