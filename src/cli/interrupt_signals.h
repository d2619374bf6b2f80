// The ending signals turned into a stop request (interrupt_signals_posix.cpp,
// interrupt_signals_win.cpp): SIGINT, SIGTERM and SIGHUP, on Windows Ctrl-C, Ctrl-Break and the
// console closing. The run then ends at its next step through the failure path, so that it leaves
// no temporary, no folder it made and every earlier file as it was.
#pragma once

#include "cli/exit_status.h"

#include <stop_token>

namespace quorvel {

class InterruptSignals {
public:
    // Catches the signals until destroyed; one at a time per process.
    InterruptSignals();
    // Puts back the handling there was before.
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals &) = delete;
    InterruptSignals &operator=(const InterruptSignals &) = delete;

    // Stopped once a signal came.
    [[nodiscard]] std::stop_token token() const { return m_stop.get_token(); }

    // The number of the first signal that came, 0 while none did.
    [[nodiscard]] int received() const;

    // The status a shell gives a command its signal ended: 128 and the signal's number (130 for
    // SIGINT, 143 for SIGTERM, 129 for SIGHUP).
    [[nodiscard]] int exitStatus() const { return SignalBase + received(); }

private:
    std::stop_source m_stop;
};

} // namespace quorvel
