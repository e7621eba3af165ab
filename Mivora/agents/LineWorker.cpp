#include "LineWorker.h"

#include "LintrelSharedPlatform/async/OneShot.h"

#include <system_error>
#include <variant>

LineWorker::LineWorker(Batch beforeBatch, Line line) : m_beforeBatch(std::move(beforeBatch)), m_line(std::move(line))
{
    try {
        m_thread = std::thread([this] { run(); });
        m_threaded = true;
    } catch (const std::system_error &) {
        // No thread to be had: the lines are handled as they come.
    }
}

LineWorker::~LineWorker()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        m_waiting.clear();
    }
    m_wake.notify_all();
    m_room.notify_all();
    if (m_threaded)
        m_thread.join();
}

void LineWorker::push(const QString &line)
{
    if (!m_threaded) {
        if (m_beforeBatch)
            m_beforeBatch();
        m_line(line);
        return;
    }
    std::unique_lock lock(m_lock);
    m_room.wait(
        lock, [this, &line] { return m_stop || m_waitingSize == 0 || m_waitingSize + line.size() <= s_waitingLimit; });
    if (m_stop)
        return;
    const bool wasEmpty = m_waiting.empty();
    m_waiting.push_back(line);
    m_waitingSize += line.size();
    lock.unlock();
    // The thread sleeps only on an empty queue.
    if (wasEmpty)
        m_wake.notify_one();
}

QCoro::Task<> LineWorker::finish()
{
    OneShot<std::monostate> done;
    {
        std::lock_guard lock(m_lock);
        if (m_threaded && (m_busy || !m_waiting.empty()))
            m_whenIdle.push_back([done] { done.resolve({}); });
        else
            done.resolve({});
    }
    m_wake.notify_one();
    co_await done.wait();
}

void LineWorker::run()
{
    std::deque<QString> taken;
    std::unique_lock lock(m_lock);
    while (true) {
        m_wake.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
        if (m_stop)
            return;
        taken.swap(m_waiting);
        m_waitingSize = 0;
        m_busy = true;
        lock.unlock();
        m_room.notify_all();
        // The lines were all read before this: whatever the agent changed
        // before printing them is seen here.
        if (m_beforeBatch)
            m_beforeBatch();
        for (const QString &line : taken) {
            // A stop drops the rest.
            if (m_stop.load(std::memory_order_relaxed))
                break;
            m_line(line);
        }
        taken.clear();
        lock.lock();
        m_busy = false;
        if (m_waiting.empty()) {
            for (const auto &wake : m_whenIdle)
                wake();
            m_whenIdle.clear();
        }
    }
}
