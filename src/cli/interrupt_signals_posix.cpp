// The ending signals on POSIX: the handler only notes the signal and writes a byte to a pipe (all
// it may safely do); a thread of ours reads the pipe and asks the run to stop.
#include "cli/interrupt_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace quorvel {

namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
constexpr char kSignalByte = 's';
constexpr char kCloseByte = 'q';

std::atomic<int> g_received{0};
int g_pipe[2] = {-1, -1};
std::array<struct sigaction, kSignals.size()> g_earlier{};
std::thread g_watcher;

void noteSignal(int number) {
    const int savedErrno = errno;
    int none = 0;
    g_received.compare_exchange_strong(none, number);
    const char byte = kSignalByte;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

void watch(std::stop_source stop) {
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(g_pipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || byte == kCloseByte)
            return;
        stop.request_stop();
    }
}

} // namespace

InterruptSignals::InterruptSignals() {
    g_received = 0;
    if (::pipe2(g_pipe, O_CLOEXEC) != 0)
        return; // the signals keep their usual effect
    // The watcher never takes a signal itself: one that landed there would leave the main thread
    // blocked in its read (the password prompt's read of the terminal, above all).
    sigset_t ending;
    sigemptyset(&ending);
    for (const int number : kSignals)
        sigaddset(&ending, number);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    g_watcher = std::thread(watch, m_stop);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    // Restarted: a read or a wait that the signal lands in goes on, and the stop is seen at the
    // next step.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &action, &g_earlier[i]);
}

InterruptSignals::~InterruptSignals() {
    if (g_pipe[0] < 0)
        return;
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        sigaction(kSignals[i], &g_earlier[i], nullptr);
    const char byte = kCloseByte;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    g_watcher.join();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

int InterruptSignals::received() const {
    return g_received;
}

} // namespace quorvel
