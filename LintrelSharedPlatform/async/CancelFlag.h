#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

// How a cancellable sleep ended.
enum class SleepOutcome {
    Elapsed,
    Cancelled,
};

// A cancellation flag shared by the code that stops a piece of work and the
// coroutine doing it. QCoro tasks cannot be cancelled from outside, so the
// worker checks `isCancelled()` after every co_await and sleeps through
// `sleep()`, which returns early once the flag is raised.
//
// Copies share one flag. Raising it is permanent; start new work with a new flag.
class CancelFlag
{
public:
    CancelFlag();

    // Raises the flag (idempotent) and runs every registered callback once.
    void cancel() const;
    bool isCancelled() const;

    // Waits `duration` unless the flag is or becomes raised first. Returns
    // SleepOutcome::Cancelled whenever the flag is raised on waking.
    [[nodiscard]] QCoro::Task<SleepOutcome> sleep(std::chrono::milliseconds duration) const;

    // Registers `callback` to run when the flag is raised; it runs inside
    // `cancel()` on the caller's stack, so it should only resolve a OneShot,
    // close an EventQueue or do similarly small, non-reentrant work. When the
    // flag is already raised the callback runs at once and 0 is returned.
    std::uint64_t onCancel(std::function<void()> callback) const;
    void removeOnCancel(std::uint64_t id) const;

private:
    struct State;
    [[nodiscard]] static QCoro::Task<SleepOutcome> sleepOn(std::shared_ptr<State> state, std::chrono::milliseconds duration);

    std::shared_ptr<State> m_state;
};
