// Windows delivers no POSIX signals to threads: nothing to block.
#include "common/quiet_threads.h"

namespace quorvel {

void startQuietThreads(const std::function<void()> &start) {
    start();
}

} // namespace quorvel
