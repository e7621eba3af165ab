#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

// A piece of work done once for many callers: the first caller does it,
// and the callers that come meanwhile wait for its end instead of starting
// it again.
//
// `co_await computation.turn()` yields a Turn when it is the caller's turn
// to do the work, and none once the work is done or the try the caller
// waited for ended without getting it done (a later caller then tries
// again). Whoever holds the Turn ends it with `end(done)`; a Turn that goes
// unended (its coroutine destroyed midway) abandons the try, and one of the
// callers that waited for it takes its own turn.
//
// Thread-safe: a waiter is resumed on the thread it suspended on. Copies
// share one piece of work.
class SharedComputation
{
    struct State;

public:
    class Turn
    {
    public:
        Turn(Turn &&other) noexcept = default;
        // Abandons the try this one held, if any.
        Turn &operator=(Turn &&other) noexcept;
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn();

        // Ends this try and lets the callers that waited for it go on;
        // `done` tells every later caller there is nothing left to do.
        void end(bool done = true);

    private:
        friend class SharedComputation;
        explicit Turn(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        std::shared_ptr<State> m_state; // none once ended
    };

    SharedComputation();

    [[nodiscard]] bool isDone() const;
    [[nodiscard]] QCoro::Task<std::optional<Turn>> turn() const;

private:
    [[nodiscard]] static QCoro::Task<std::optional<Turn>> turnOf(std::shared_ptr<State> state);
    // Lets the waiting callers go on: `ended` tells them whether the try
    // ended (else it was abandoned and one of them tries).
    static void release(State &state, bool done, bool ended);

    std::shared_ptr<State> m_state;
};
