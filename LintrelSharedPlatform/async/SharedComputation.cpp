/*
 * Hands out turns at one shared piece of work. turnOf grants a Turn when nobody holds one;
 * otherwise it queues a OneShot and suspends. Turn::end, or the destruction or overwriting of a
 * Turn that was never ended, calls release. release clears the busy flag and wakes every queued
 * caller with whether the try ended.
 */
#include "LintrelSharedPlatform/async/SharedComputation.h"

#include "LintrelSharedPlatform/async/OneShot.h"

#include <mutex>
#include <utility>
#include <vector>

struct SharedComputation::State {
    std::mutex m_mutex;
    bool m_done = false;
    bool m_busy = false;                  // a caller holds the Turn
    std::vector<OneShot<bool>> m_waiting; // told whether the try ended (else abandoned)
};

SharedComputation::SharedComputation() : m_state(std::make_shared<State>()) {}

bool SharedComputation::isDone() const
{
    std::lock_guard lock(m_state->m_mutex);
    return m_state->m_done;
}

QCoro::Task<std::optional<SharedComputation::Turn>> SharedComputation::turn() const
{
    return turnOf(m_state);
}

QCoro::Task<std::optional<SharedComputation::Turn>> SharedComputation::turnOf(std::shared_ptr<State> state)
{
    // A woken caller that gets true stops, because the try ended whether or not the work got done.
    // A caller that gets false saw the try abandoned and loops to compete again, and only one
    // woken caller can take m_busy.
    while (true) {
        OneShot<bool> ended;
        {
            std::lock_guard lock(state->m_mutex);
            if (state->m_done)
                co_return std::nullopt;
            if (!state->m_busy) {
                state->m_busy = true;
                co_return Turn(state);
            }
            state->m_waiting.push_back(ended);
        }
        if (co_await ended.wait())
            co_return std::nullopt;
    }
}

void SharedComputation::release(State &state, bool done, bool ended)
{
    std::vector<OneShot<bool>> waiting;
    {
        std::lock_guard lock(state.m_mutex);
        state.m_done = done;
        state.m_busy = false;
        // The waiters are taken out under the lock but resolved after it is released, so no
        // resolution runs while the mutex is held.
        waiting = std::exchange(state.m_waiting, {});
    }
    for (const OneShot<bool> &caller : waiting)
        caller.resolve(ended);
}

void SharedComputation::Turn::end(bool done)
{
    if (const std::shared_ptr<State> state = std::exchange(m_state, nullptr))
        release(*state, done, true);
}

SharedComputation::Turn &SharedComputation::Turn::operator=(Turn &&other) noexcept
{
    if (this != &other) {
        if (m_state)
            release(*m_state, false, false);
        m_state = std::move(other.m_state);
    }
    return *this;
}

SharedComputation::Turn::~Turn()
{
    if (m_state)
        release(*m_state, false, false);
}
