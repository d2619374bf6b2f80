// Threads the report starts take no signals. A signal sent to the program then reaches the
// thread that runs it: a terminal prompt waiting in read() is interrupted, a handler that ends
// the run runs where the run is; on a worker it would be missed, or end the program unasked.
#pragma once

#include <functional>

namespace quorvel {

// Calls `start`, which starts threads, with every signal blocked on the calling thread, so that
// the new threads are born with them blocked; the caller's mask is restored afterwards, also
// when `start` throws. Windows has no such signals: there it simply calls `start`.
void startQuietThreads(const std::function<void()> &start);

} // namespace quorvel
