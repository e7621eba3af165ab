#pragma once

#include "LintrelSharedPlatform/async/PostedResume.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

// A continuation resumed exactly once.
//
// One side waits with `co_await shot.wait()`; the deciding side calls
// `resolve(value)` as often as it likes, from any thread: only the first call
// counts, later ones return false and are dropped. The waiter is resumed
// through a posted event on the thread it suspended on, so `resolve` always
// returns before the waiter's continuation runs.
//
// `co_await shot.wait(limit)` races a timer against the resolver and yields
// std::nullopt when the timer wins; a later `resolve` then returns false. The
// one-shot guard decides the race, so exactly one side ever wins.
//
// OneShot is a cheap, copyable handle to shared state: hand a copy to the
// callback that will resolve it. Use std::monostate for T when no value is
// carried. The resolving side must resolve on every path (or the waiter must
// use a time limit), otherwise the waiter stays suspended for good.
template<typename T>
class OneShot
{
    struct State {
        std::mutex m_mutex;
        std::optional<T> m_value;
        bool m_decided = false;
        bool m_timedOut = false;
        bool m_attached = false;
        std::coroutine_handle<> m_waiter;
        QObject *m_target = nullptr;

        // Marks the shot decided; returns the waiter to wake, if one is suspended.
        std::pair<QObject *, std::coroutine_handle<>> takeWaiterLocked()
        {
            m_decided = true;
            auto waiter = std::exchange(m_waiter, {});
            return {m_target, waiter};
        }

        void timeOut()
        {
            std::unique_lock lock(m_mutex);
            if (m_decided)
                return;
            m_timedOut = true;
            auto [target, waiter] = takeWaiterLocked();
            lock.unlock();
            if (waiter)
                PostedResume::post(target, waiter);
        }
    };

    template<bool Limited>
    class Awaiter
    {
    public:
        Awaiter(std::shared_ptr<State> state, std::chrono::milliseconds limit)
            : m_state(std::move(state)), m_limit(limit)
        {
        }

        bool await_ready()
        {
            std::lock_guard lock(m_state->m_mutex);
            if (m_state->m_attached)
                throw std::logic_error("OneShot awaited twice");
            m_state->m_attached = true;
            return m_state->m_decided;
        }

        bool await_suspend(std::coroutine_handle<> waiter)
        {
            std::lock_guard lock(m_state->m_mutex);
            if (m_state->m_decided)
                return false; // decided between await_ready and now
            m_state->m_waiter = waiter;
            m_state->m_target = PostedResume::currentTarget();
            if constexpr (Limited) {
                // The timer lives in the awaiter, so it is created, fired and
                // destroyed on the waiter's thread whoever resolves the shot.
                m_timer = std::make_unique<QTimer>();
                m_timer->setSingleShot(true);
                std::weak_ptr<State> weak = m_state;
                QObject::connect(m_timer.get(), &QTimer::timeout, [weak]() {
                    if (auto state = weak.lock())
                        state->timeOut();
                });
                m_timer->start(m_limit);
            }
            return true;
        }

        auto await_resume()
        {
            std::lock_guard lock(m_state->m_mutex);
            if constexpr (Limited) {
                if (m_state->m_timedOut)
                    return std::optional<T>{};
                return std::optional<T>(std::move(*m_state->m_value));
            } else {
                return T(std::move(*m_state->m_value));
            }
        }

    private:
        std::shared_ptr<State> m_state;
        std::chrono::milliseconds m_limit;
        std::unique_ptr<QTimer> m_timer;
    };

public:
    OneShot() : m_state(std::make_shared<State>()) {}

    // Decides the shot with `value` unless it is already decided. Returns
    // whether this call won. Never resumes the waiter inline.
    bool resolve(T value) const
    {
        std::unique_lock lock(m_state->m_mutex);
        if (m_state->m_decided)
            return false;
        m_state->m_value.emplace(std::move(value));
        auto [target, waiter] = m_state->takeWaiterLocked();
        lock.unlock();
        if (waiter)
            PostedResume::post(target, waiter);
        return true;
    }

    bool isDecided() const
    {
        std::lock_guard lock(m_state->m_mutex);
        return m_state->m_decided;
    }

    // Awaitable yielding T. One waiter per shot; a second wait throws std::logic_error.
    Awaiter<false> wait() const { return Awaiter<false>(m_state, std::chrono::milliseconds{0}); }

    // Awaitable yielding std::optional<T>: std::nullopt when `limit` passed first.
    Awaiter<true> wait(std::chrono::milliseconds limit) const { return Awaiter<true>(m_state, limit); }

private:
    std::shared_ptr<State> m_state;
};
