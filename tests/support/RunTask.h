#pragma once

// Drives a coroutine to its end from a test body: run() returns its value or
// rethrows what it threw. QCoro 0.8's waitFor never returns when the awaited
// task throws, so the exception is caught inside a coroutine and rethrown
// after the wait. The value is kept by that coroutine too, in a local it
// initialises: waitFor assigns the awaited value to its result, and GCC 12
// destroys that temporary twice for types such as nlohmann::json. (A QCoro
// task cannot carry a bare std::exception_ptr as its value.)

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace mivoratest {

template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

/// The task's value or what it threw, for a test that starts a task now and
/// looks at its end later.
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

namespace detail {

template<typename T>
[[nodiscard]] QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        T value = co_await std::move(task);
        outcome->value.emplace(std::move(value));
    } catch (...) {
        outcome->error = std::current_exception();
    }
}

[[nodiscard]] inline QCoro::Task<> keep(QCoro::Task<> task, std::shared_ptr<Outcome<bool>> outcome)
{
    try {
        co_await std::move(task);
        outcome->value = true;
    } catch (...) {
        outcome->error = std::current_exception();
    }
}

} // namespace detail

/// What an error caught from a task says, for a test's failure message.
inline std::string errorText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

template<typename T>
T run(QCoro::Task<T> task)
{
    auto outcome = std::make_shared<Outcome<T>>();
    QCoro::waitFor(detail::keep(std::move(task), outcome));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    return std::move(*outcome->value);
}

inline void run(QCoro::Task<> task)
{
    auto outcome = std::make_shared<Outcome<bool>>();
    QCoro::waitFor(detail::keep(std::move(task), outcome));
    if (outcome->error)
        std::rethrow_exception(outcome->error);
}

} // namespace mivoratest
