/*
 * Keeps one mutex-guarded State shared by every copy of a flag: the raised bit and callbacks keyed
 * by rising ids. Each callback runs once, either from cancel or at once in onCancel, and sleepOn
 * resolves a time-limited OneShot through one of them.
 */
#include "LintrelSharedPlatform/async/CancelFlag.h"

#include "LintrelSharedPlatform/async/OneShot.h"

#include <map>
#include <mutex>
#include <variant>

struct CancelFlag::State {
    std::mutex m_mutex;
    bool m_cancelled = false;
    std::uint64_t m_nextId = 1;
    std::map<std::uint64_t, std::function<void()>> m_callbacks;
};

CancelFlag::CancelFlag() : m_state(std::make_shared<State>()) {}

void CancelFlag::cancel() const
{
    std::map<std::uint64_t, std::function<void()>> callbacks;
    {
        std::lock_guard lock(m_state->m_mutex);
        // A second cancel returns here, so no callback runs twice.
        if (m_state->m_cancelled)
            return;
        m_state->m_cancelled = true;
        callbacks.swap(m_state->m_callbacks);
    }
    // Callbacks run after the lock is released, so one may call onCancel or removeOnCancel without
    // deadlocking on the non-recursive mutex.
    for (auto &entry : callbacks)
        entry.second();
}

bool CancelFlag::isCancelled() const
{
    std::lock_guard lock(m_state->m_mutex);
    return m_state->m_cancelled;
}

std::uint64_t CancelFlag::onCancel(std::function<void()> callback) const
{
    {
        std::lock_guard lock(m_state->m_mutex);
        if (!m_state->m_cancelled) {
            // Ids start at 1, so 0 can mark an immediate run.
            const std::uint64_t id = m_state->m_nextId++;
            m_state->m_callbacks.emplace(id, std::move(callback));
            return id;
        }
    }
    callback();
    return 0;
}

void CancelFlag::removeOnCancel(std::uint64_t id) const
{
    std::lock_guard lock(m_state->m_mutex);
    m_state->m_callbacks.erase(id);
}

QCoro::Task<SleepOutcome> CancelFlag::sleep(std::chrono::milliseconds duration) const
{
    return sleepOn(m_state, duration);
}

// Static and by value: the frame keeps the shared state alive even when the
// CancelFlag it was called on is gone before the sleep ends.
QCoro::Task<SleepOutcome> CancelFlag::sleepOn(std::shared_ptr<State> state, std::chrono::milliseconds duration)
{
    CancelFlag flag;
    flag.m_state = state;
    OneShot<std::monostate> wake;
    const std::uint64_t id = flag.onCancel([wake]() { wake.resolve(std::monostate{}); });
    co_await wake.wait(duration);
    // Erases the entry whichever side woke the sleep, so entries do not accumulate across sleeps.
    flag.removeOnCancel(id);
    co_return flag.isCancelled() ? SleepOutcome::Cancelled : SleepOutcome::Elapsed;
}
