#pragma once

#include "LintrelSharedPlatform/async/OneShot.h"
#include "PersonalError.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

/// The one thread that reads and changes calendar files. A hostile or huge
/// file then costs that thread some time, never the main thread: the app
/// keeps answering meanwhile. One thread for every store, so each store's
/// cache is only ever touched by one thread, and libical's process-wide
/// time-zone tables too.
namespace CalendarThread {

/// The longest wait for one job. Each file has a budget far below it; this
/// only bounds a job stuck inside libical, so the caller gets an answer.
inline constexpr std::chrono::seconds s_longestJob{30};

/// The text when a job takes longer than its limit.
QString tooSlowText();

/// Queues `job` on the calendar thread.
void start(std::function<void()> job);

/// What a job left: its value or its exception.
template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

/// The job wrapped to leave its outcome in `done`, made outside the
/// coroutine that waits for it.
template<typename F, typename T = std::invoke_result_t<F>>
std::function<void()> reporting(F job, OneShot<Outcome<T>> done)
{
    return [done, job = std::move(job)]() mutable {
        Outcome<T> outcome;
        try {
            outcome.value.emplace(job());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        done.resolve(std::move(outcome));
    };
}

/// Runs `job` on the calendar thread and resumes with its result (or its
/// exception) on the caller's thread. Throws PersonalError with
/// tooSlowText() when the job takes longer than `limit`; the job then still
/// runs to its end and its result is dropped, so it must own what it uses.
template<typename F>
auto run(F job, std::chrono::milliseconds limit = s_longestJob) -> QCoro::Task<decltype(job())>
{
    using T = decltype(job());
    OneShot<Outcome<T>> done;
    start(reporting(std::move(job), done));
    std::optional<Outcome<T>> outcome = co_await done.wait(limit);
    if (!outcome)
        throw PersonalError(tooSlowText());
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

} // namespace CalendarThread
