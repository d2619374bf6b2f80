// Starting threads with every signal blocked, through the thread's signal mask.
#include "common/quiet_threads.h"

#include <pthread.h>
#include <signal.h>

namespace quorvel {

void startQuietThreads(const std::function<void()> &start) {
    sigset_t all;
    sigfillset(&all);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
        start();
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

} // namespace quorvel
