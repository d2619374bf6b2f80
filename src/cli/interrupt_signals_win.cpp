// The ending events of the Windows console: Ctrl-C and Ctrl-Break count as SIGINT, the console
// closing, the user logging off and the system shutting down as SIGHUP. The handler runs on a
// thread of its own, so it asks for the stop itself; for a closing console it waits a while for
// the run to clean up, since the process ends as soon as the handler returns.
#include "cli/interrupt_signals.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <windows.h>

namespace quorvel {

namespace {

constexpr int kInterrupt = 2; // SIGINT
constexpr int kHangUp = 1;    // SIGHUP
// Windows gives a closing console about five seconds.
constexpr auto kCleanUpWait = std::chrono::milliseconds(4500);

std::atomic<int> g_received{0};
std::optional<std::stop_source> g_stop;
std::mutex g_mutex;
std::condition_variable g_finished;
bool g_running = false;

BOOL WINAPI noteEvent(DWORD event) {
    const bool closing = event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT;
    int none = 0;
    g_received.compare_exchange_strong(none, closing ? kHangUp : kInterrupt);
    std::unique_lock lock(g_mutex);
    if (!g_running)
        return FALSE;
    g_stop->request_stop();
    if (closing)
        g_finished.wait_for(lock, kCleanUpWait, [] { return !g_running; });
    return TRUE;
}

} // namespace

InterruptSignals::InterruptSignals() {
    g_received = 0;
    {
        const std::lock_guard lock(g_mutex);
        g_stop = m_stop;
        g_running = true;
    }
    SetConsoleCtrlHandler(noteEvent, TRUE);
}

InterruptSignals::~InterruptSignals() {
    {
        const std::lock_guard lock(g_mutex);
        g_running = false;
    }
    g_finished.notify_all();
    SetConsoleCtrlHandler(noteEvent, FALSE);
}

int InterruptSignals::received() const {
    return g_received;
}

} // namespace quorvel
