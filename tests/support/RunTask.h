#pragma once

// Drives a coroutine to its end from a test body. QCoro 0.8's waitFor never
// returns when the awaited task throws, so the exception is caught inside a
// coroutine and rethrown after the wait. (A QCoro task cannot carry a bare
// std::exception_ptr as its value.)

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <utility>

namespace mivoratest {

template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T>
[[nodiscard]] QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    try {
        T value = co_await std::move(task);
        co_return Outcome<T>{std::move(value), nullptr};
    } catch (...) {
        co_return Outcome<T>{std::nullopt, std::current_exception()};
    }
}

[[nodiscard]] inline QCoro::Task<Outcome<bool>> capture(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Outcome<bool>{std::nullopt, std::current_exception()};
    }
    co_return Outcome<bool>{true, nullptr};
}

template<typename T>
T run(QCoro::Task<T> task)
{
    Outcome<T> outcome = QCoro::waitFor(capture(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

inline void run(QCoro::Task<> task)
{
    Outcome<bool> outcome = QCoro::waitFor(capture(std::move(task)));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
}

} // namespace mivoratest
