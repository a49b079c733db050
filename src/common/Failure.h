#pragma once
#include <exception>
#include <optional>
#include <utility>

// A run-time failure that ends a procedure silently at the failing step.
// It is thrown by `need` and caught at the boundary of the procedure that guards
// itself (see `guarded`), or by the link's receive path, which ends the received
// block there; it never crosses a Qt slot.
struct RunFailure : std::exception {
    const char *what() const noexcept override { return "run-time failure"; }
};

template <class T>
T need(std::optional<T> value)
{
    if (!value)
        throw RunFailure{};
    return *value;
}

inline void needTrue(bool condition)
{
    if (!condition)
        throw RunFailure{};
}

// Runs `step`; a RunFailure inside it ends it. Returns false when it failed.
template <class F>
bool guarded(F &&step)
{
    try {
        std::forward<F>(step)();
        return true;
    } catch (const RunFailure &) {
        return false;
    }
}
