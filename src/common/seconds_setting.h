// A time limit in whole seconds taken from an environment variable, with its default when the
// variable is not set.
#pragma once

#include <chrono>

namespace quorvel {

// The longest limit a variable may set: one day.
inline constexpr std::chrono::seconds LongestTimeLimit{86400};

// The value of the environment variable `name` as a number of seconds, or `fallback` when the
// variable is unset or empty. Throws Error naming the variable and its value when that is not a
// whole number from 1 to LongestTimeLimit: a limit the user asked for is never silently dropped.
[[nodiscard]] std::chrono::seconds secondsSetting(const char *name, std::chrono::seconds fallback);

} // namespace quorvel
