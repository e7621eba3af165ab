#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <ctime>

/// How long the calling thread's event loop was held at once while the watch
/// ran: a timer ticks every millisecond, and the longest gap between two
/// ticks is a hold. Both the wall time of that gap and the processor time
/// the thread spent in it are kept; the processor time hardly grows with the
/// machine's load, the wall time is what a user sees.
class MainThreadWatch
{
public:
    MainThreadWatch()
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, &m_tick, [this] { tick(); });
    }

    void start()
    {
        m_longestWall = m_longestProcessor = std::chrono::nanoseconds::zero();
        m_lastWall = std::chrono::steady_clock::now();
        m_lastProcessor = threadTime();
        m_tick.start();
    }

    /// Counts the gap up to now too.
    void stop()
    {
        tick();
        m_tick.stop();
    }

    [[nodiscard]] std::chrono::nanoseconds longestWall() const { return m_longestWall; }
    [[nodiscard]] std::chrono::nanoseconds longestProcessor() const { return m_longestProcessor; }

private:
    static std::chrono::nanoseconds threadTime()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    void tick()
    {
        const auto wall = std::chrono::steady_clock::now();
        const auto processor = threadTime();
        m_longestWall = std::max(m_longestWall, std::chrono::nanoseconds(wall - m_lastWall));
        m_longestProcessor = std::max(m_longestProcessor, processor - m_lastProcessor);
        m_lastWall = wall;
        m_lastProcessor = processor;
    }

    QTimer m_tick;
    std::chrono::steady_clock::time_point m_lastWall;
    std::chrono::nanoseconds m_lastProcessor{};
    std::chrono::nanoseconds m_longestWall{};
    std::chrono::nanoseconds m_longestProcessor{};
};
