#pragma once

#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/async/StartDetached.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

// Races a task against a timer. `co_await withTimeLimit(task, 5s)` yields the
// task's value, or std::nullopt when the limit passed first; an exception of
// the task is rethrown to the waiter. The task itself cannot be stopped: on
// time-out it runs on unobserved and its late result is dropped, so whatever
// it holds must stay valid on its own (by-value parameters, QPointer guards).
// For Task<> the result tells whether the task finished in time.
namespace TimeLimitDetail {

template<typename T>
struct TimeLimitOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T>
[[nodiscard]] QCoro::Task<> forwardOutcome(QCoro::Task<T> task, OneShot<TimeLimitOutcome<T>> shot)
{
    TimeLimitOutcome<T> outcome;
    try {
        T value = co_await std::move(task);
        outcome.value.emplace(std::move(value));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    shot.resolve(std::move(outcome));
}

[[nodiscard]] inline QCoro::Task<> forwardOutcome(QCoro::Task<> task, OneShot<TimeLimitOutcome<bool>> shot)
{
    TimeLimitOutcome<bool> outcome;
    try {
        co_await std::move(task);
        outcome.value = true;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    shot.resolve(std::move(outcome));
}

} // namespace TimeLimitDetail

template<typename T>
[[nodiscard]] QCoro::Task<std::optional<T>> withTimeLimit(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    OneShot<TimeLimitDetail::TimeLimitOutcome<T>> shot;
    // The forwarding coroutine catches everything itself and frees itself
    // when the task ends, however late.
    startDetached(TimeLimitDetail::forwardOutcome<T>(std::move(task), shot), "time-limited task");
    std::optional<TimeLimitDetail::TimeLimitOutcome<T>> outcome = co_await shot.wait(limit);
    if (!outcome)
        co_return std::nullopt;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    std::optional<T> value = std::move(outcome->value);
    co_return value;
}

[[nodiscard]] inline QCoro::Task<bool> withTimeLimit(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    OneShot<TimeLimitDetail::TimeLimitOutcome<bool>> shot;
    startDetached(TimeLimitDetail::forwardOutcome(std::move(task), shot), "time-limited task");
    std::optional<TimeLimitDetail::TimeLimitOutcome<bool>> outcome = co_await shot.wait(limit);
    if (!outcome)
        co_return false;
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return true;
}
