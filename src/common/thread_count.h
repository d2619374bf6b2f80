// How many threads a report may use (reading the sets, drawing runs of pages, compressing the
// page streams): QUORVEL_THREADS, else the cores this process may run on. One thread works
// exactly as a single-threaded program would; more only share out the work, and the file's
// bytes stay the same.
#pragma once

namespace quorvel {

inline constexpr const char *ThreadsVariable = "QUORVEL_THREADS";
// More threads than this would only wait for the one thread that writes the file.
inline constexpr int MostThreads = 64;

// The value of QUORVEL_THREADS, or the number of cores available when it is unset or empty
// (at most MostThreads). Throws Error naming the variable and its value when that is not a
// whole number from 1 to MostThreads.
[[nodiscard]] int threadsSetting();

} // namespace quorvel
