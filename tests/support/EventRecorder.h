#pragma once

#include "LintrelSharedPlatform/async/EventQueue.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// The single reader of an event queue in a test: it drains the queue into a
/// list as events arrive, and the test takes them with a time limit. Declare
/// it after the object owning the queue, so it is destroyed first.
template<typename T>
class EventRecorder {
public:
    explicit EventRecorder(EventQueue<T> &queue)
        : m_state(std::make_shared<State>())
    {
        startDetached(drain(&queue, m_state), "event recorder");
    }
    ~EventRecorder() { m_state->stopped = true; }

    EventRecorder(const EventRecorder &) = delete;
    EventRecorder &operator=(const EventRecorder &) = delete;

    /// The next event within `limit`, or nothing.
    std::optional<T> next(std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        if (!waitUntil([this] { return !m_state->items.empty(); }, limit))
            return std::nullopt;
        T first = std::move(m_state->items.front());
        m_state->items.pop_front();
        return first;
    }

    /// Skips events until one satisfies `matches`; nothing after `limit`.
    std::optional<T> nextMatching(const std::function<bool(const T &)> &matches,
                                  std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
    {
        QDeadlineTimer deadline(limit);
        while (true) {
            auto event = next(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
            if (!event)
                return std::nullopt;
            if (matches(*event))
                return event;
        }
    }

    /// Lets the event loop run for `duration` and returns what arrived meanwhile.
    std::vector<T> drainFor(std::chrono::milliseconds duration)
    {
        waitUntil([] { return false; }, duration);
        std::vector<T> out;
        while (!m_state->items.empty()) {
            out.push_back(std::move(m_state->items.front()));
            m_state->items.pop_front();
        }
        return out;
    }

private:
    struct State {
        std::deque<T> items;
        bool stopped = false;
    };

    [[nodiscard]] static QCoro::Task<> drain(EventQueue<T> *queue, std::shared_ptr<State> state)
    {
        while (!state->stopped) {
            auto event = co_await queue->next();
            if (!event || state->stopped)
                co_return;
            state->items.push_back(std::move(*event));
        }
    }

    std::shared_ptr<State> m_state;
};
