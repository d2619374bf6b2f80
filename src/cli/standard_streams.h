// quorvel-report's writes to standard output and standard error. A run whose messages were lost
// is no success: a write error (a full disk, /dev/full, a closed pipe) is remembered with its
// reason and changes the exit status when the program ends.
#pragma once

#include <QString>

#include <cstdio>

namespace quorvel {

// Writes `text` to `stream` (stdout or stderr) in the local encoding and flushes it.
void printText(std::FILE *stream, const QString &text);

// Flushes standard output and standard error and gives the exit status the run ends with:
// `status`, or ReportFailed in place of ReportWritten when either stream failed at any point
// (what other code wrote through stdio included). A failed standard output is said on standard
// error, as far as that still works.
[[nodiscard]] int finishStandardStreams(int status);

} // namespace quorvel
