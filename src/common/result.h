// The result of a step that may fail in the ordinary course: its value, or why there is none.
// Where a step must not fail, it throws Error instead; orThrow() turns one into the other.
#pragma once

#include "common/error.h"

#include <QString>

#include <concepts>
#include <optional>
#include <utility>
#include <variant>

namespace quorvel {

// Why a step failed, in words a person can act on.
struct Failure {
    QString message;

    friend bool operator==(const Failure &, const Failure &) = default;
};

// A value of T, or a failure E (by default a Failure with its message). Reading the one that is
// not there throws std::bad_variant_access rather than reading garbage.
template <typename T, typename E = Failure> class [[nodiscard]] Result {
public:
    Result(T value)
        : m_state(std::in_place_index<0>, std::move(value)) {}
    Result(E failure)
        : m_state(std::in_place_index<1>, std::move(failure)) {}

    [[nodiscard]] bool ok() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    [[nodiscard]] const T &value() const & { return std::get<0>(m_state); }
    [[nodiscard]] T &value() & { return std::get<0>(m_state); }
    [[nodiscard]] T &&value() && { return std::get<0>(std::move(m_state)); }
    [[nodiscard]] const T &operator*() const & { return value(); }
    [[nodiscard]] T &operator*() & { return value(); }
    [[nodiscard]] const T *operator->() const { return &value(); }
    [[nodiscard]] T *operator->() { return &value(); }

    [[nodiscard]] const E &failure() const & { return std::get<1>(m_state); }

    // The value, or the failure thrown as Error for a caller that reports by throwing.
    [[nodiscard]] T orThrow() && requires std::same_as<E, Failure> {
        if (!ok())
            throw Error(failure().message);
        return std::move(*this).value();
    }

    friend bool operator==(const Result &, const Result &) = default;

private:
    std::variant<T, E> m_state;
};

// A step that gives nothing but may fail: `return {};` is success.
template <typename E> class [[nodiscard]] Result<void, E> {
public:
    Result() = default;
    Result(E failure)
        : m_failure(std::move(failure)) {}

    [[nodiscard]] bool ok() const noexcept { return !m_failure.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    [[nodiscard]] const E &failure() const & { return m_failure.value(); }

    void orThrow() const requires std::same_as<E, Failure> {
        if (!ok())
            throw Error(failure().message);
    }

    friend bool operator==(const Result &, const Result &) = default;

private:
    std::optional<E> m_failure;
};

} // namespace quorvel
