// A clock that always tells the time it was given.
#pragma once

#include "common/clock.h"

namespace quorvel::test {

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime now)
        : m_now(std::move(now)) {}
    QDateTime now() const override { return m_now; }
    void set(QDateTime now) { m_now = std::move(now); }

private:
    QDateTime m_now;
};

} // namespace quorvel::test
