#pragma once

#include "OneShot.h"
#include "PersonalError.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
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

/// Runs `job` on the calendar thread and resumes with its result (or its
/// exception) on the caller's thread. Throws PersonalError with
/// tooSlowText() when the job takes longer than `limit`; the job then still
/// runs to its end and its result is dropped, so it must own what it uses.
template<typename F>
auto run(F job, std::chrono::milliseconds limit = s_longestJob) -> QCoro::Task<decltype(job())>
{
    using T = decltype(job());
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    OneShot<Outcome> done;
    start([done, job = std::move(job)]() mutable {
        Outcome outcome;
        try {
            outcome.value.emplace(job());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        done.resolve(std::move(outcome));
    });
    std::optional<Outcome> outcome = co_await done.wait(limit);
    if (!outcome)
        throw PersonalError(tooSlowText());
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

} // namespace CalendarThread
