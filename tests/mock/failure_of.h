// The message a failing step throws, for tests that compare failures as texts.
#pragma once

#include "common/error.h"

#include <QString>

#include <functional>

namespace quorvel::test {

// The message of the Error that `step` throws; empty when it throws none.
inline QString failureOf(const std::function<void()> &step) {
    try {
        step();
    } catch (const Error &error) {
        return error.message();
    }
    return QString();
}

} // namespace quorvel::test
