#pragma once

#include "LintrelSharedPlatform/async/PostedResume.h"

#include <QObject>

#include <coroutine>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

// What became of one pushed event.
enum class PushResult {
    Accepted,
    Closed,   // the queue was closed; the event was dropped
    Overflow, // the byte bound would be exceeded; the event was refused and the
              // producer should stop feeding (e.g. drop its connection)
};

// A stream of events with one reader.
//
// Producers `push` from any thread; the single reader takes events in order
// with `std::optional<T> e = co_await queue.next();`, which yields std::nullopt
// once the queue is closed and drained. A suspended reader is resumed through
// a posted event on its own thread, never inside `push` or `close`.
//
// Unbounded by default. A queue fed from the network takes a byte bound and a
// size function; a push that would exceed the bound is refused with
// PushResult::Overflow and the queue stays usable.
//
// The owner closes the queue when it is done; destroying the queue closes it,
// so a reader suspended at that moment wakes with std::nullopt. Readers that
// call `next()` again must check that the owner still exists (QPointer).
template<typename T>
class EventQueue
{
    struct State {
        std::mutex m_mutex;
        std::deque<std::pair<T, std::size_t>> m_items;
        std::size_t m_bytes = 0;
        std::size_t m_maxBytes = 0;
        std::function<std::size_t(const T &)> m_sizeOf;
        bool m_closed = false;
        bool m_reading = false;
        std::coroutine_handle<> m_reader;
        QObject *m_target = nullptr;

        std::pair<QObject *, std::coroutine_handle<>> takeReaderLocked()
        {
            return {m_target, std::exchange(m_reader, {})};
        }
    };

    class NextAwaiter
    {
    public:
        explicit NextAwaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}

        bool await_ready()
        {
            std::lock_guard lock(m_state->m_mutex);
            if (m_state->m_reading)
                throw std::logic_error("EventQueue has a second reader");
            m_state->m_reading = true;
            return !m_state->m_items.empty() || m_state->m_closed;
        }

        bool await_suspend(std::coroutine_handle<> reader)
        {
            std::lock_guard lock(m_state->m_mutex);
            if (!m_state->m_items.empty() || m_state->m_closed)
                return false;
            m_state->m_reader = reader;
            m_state->m_target = PostedResume::currentTarget();
            return true;
        }

        std::optional<T> await_resume()
        {
            std::lock_guard lock(m_state->m_mutex);
            m_state->m_reading = false;
            if (m_state->m_items.empty())
                return std::nullopt;
            auto [item, size] = std::move(m_state->m_items.front());
            m_state->m_items.pop_front();
            m_state->m_bytes -= size;
            return std::optional<T>(std::move(item));
        }

    private:
        std::shared_ptr<State> m_state;
    };

public:
    EventQueue() : m_state(std::make_shared<State>()) {}

    // A queue holding at most `maxBytes` as measured by `sizeOf` per event.
    EventQueue(std::size_t maxBytes, std::function<std::size_t(const T &)> sizeOf)
        : EventQueue()
    {
        m_state->m_maxBytes = maxBytes;
        m_state->m_sizeOf = std::move(sizeOf);
    }

    EventQueue(const EventQueue &) = delete;
    EventQueue &operator=(const EventQueue &) = delete;

    ~EventQueue() { close(); }

    [[nodiscard]] PushResult push(T event)
    {
        std::unique_lock lock(m_state->m_mutex);
        if (m_state->m_closed)
            return PushResult::Closed;
        const std::size_t size = m_state->m_sizeOf ? m_state->m_sizeOf(event) : 0;
        if (m_state->m_maxBytes > 0 && size > m_state->m_maxBytes - m_state->m_bytes)
            return PushResult::Overflow;
        m_state->m_items.emplace_back(std::move(event), size);
        m_state->m_bytes += size;
        auto [target, reader] = m_state->takeReaderLocked();
        lock.unlock();
        if (reader)
            PostedResume::post(target, reader);
        return PushResult::Accepted;
    }

    // Refuses further events; the reader still receives what is queued, then
    // std::nullopt.
    void close() { finish(false); }

    // Refuses further events and drops what is queued; the reader's next
    // `next()` yields std::nullopt.
    void cancel() { finish(true); }

    // Awaitable yielding the next event, or std::nullopt once closed and drained.
    NextAwaiter next() const { return NextAwaiter(m_state); }

    bool isClosed() const
    {
        std::lock_guard lock(m_state->m_mutex);
        return m_state->m_closed;
    }

    std::size_t size() const
    {
        std::lock_guard lock(m_state->m_mutex);
        return m_state->m_items.size();
    }

    std::size_t pendingBytes() const
    {
        std::lock_guard lock(m_state->m_mutex);
        return m_state->m_bytes;
    }

private:
    void finish(bool dropPending)
    {
        std::unique_lock lock(m_state->m_mutex);
        m_state->m_closed = true;
        // Destroy dropped events outside the lock: their destructors may be
        // arbitrary (and may wipe secrets).
        std::deque<std::pair<T, std::size_t>> dropped;
        if (dropPending) {
            dropped.swap(m_state->m_items);
            m_state->m_bytes = 0;
        }
        auto [target, reader] = m_state->takeReaderLocked();
        lock.unlock();
        if (reader)
            PostedResume::post(target, reader);
    }

    std::shared_ptr<State> m_state;
};
