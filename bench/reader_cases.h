// Files that once made the record reader's memory or time grow with their bytes: long runs of
// spaces, of zero bytes, and one text that never ends. Each case writes its file and reads it
// as --data reads a users set.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::bench {

// The names of the cases, in the order the benchmark runs them.
[[nodiscard]] QStringList readerCaseNames();

// What a case's file holds, for the table.
[[nodiscard]] QString readerCaseDescription(const QString &name);

// Writes the case's file of `mebibytes` MiB into a temporary folder (a buffer at a time, so the
// writing adds nothing to the peak), reads it and returns the seconds the reading took; the
// reader's refusal, if any, in `outcome`. Throws Error for an unknown name.
[[nodiscard]] double runReaderCase(const QString &name, int mebibytes, QString &outcome);

} // namespace quorvel::bench
