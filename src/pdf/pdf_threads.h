// How many threads the PDF writer may use: QUORVEL_THREADS, else the cores this process may run
// on. One thread writes exactly as a single-threaded writer would; more only share out the
// compression, and the file's bytes stay the same.
#pragma once

namespace quorvel {

inline constexpr const char *PdfThreadsVariable = "QUORVEL_THREADS";
// More threads than this would only wait for the one thread that draws the pages.
inline constexpr int MostPdfThreads = 64;

// The value of QUORVEL_THREADS, or the number of cores available when it is unset or empty
// (at most MostPdfThreads). Throws Error naming the variable and its value when that is not a
// whole number from 1 to MostPdfThreads.
[[nodiscard]] int pdfThreadsSetting();

} // namespace quorvel
