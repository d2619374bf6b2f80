// The clock seam: today's date for the report date text and the day counts, replaceable in tests.
#pragma once

#include <QDateTime>

namespace quorvel {

class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    [[nodiscard]] virtual QDateTime now() const = 0;
};

// The machine's own clock.
[[nodiscard]] const Clock &systemClock();

} // namespace quorvel
