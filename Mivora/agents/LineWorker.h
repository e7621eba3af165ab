#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/// Handles the output lines of one agent run on a thread of their own, in
/// order, so that the main thread, which reads the pipe, only hands each
/// line over: reading a line (parsing it, cleaning what it says) takes as
/// long as the line is, and an agent decides how long that is.
///
/// The lines waiting are bounded: a push that would pass the bound waits
/// until the thread has taken what waits (the pipe then fills, and the agent
/// waits in turn). Where no thread can be started, lines are handled in the
/// push itself.
class LineWorker
{
public:
    using Batch = std::function<void()>;
    using Line = std::function<void(const QString &)>;

    /// Text waiting at most, in UTF-16 units (one line longer than this
    /// waits alone).
    static constexpr qsizetype s_waitingLimit = 4 * 1024 * 1024;

    /// `beforeBatch` runs on the thread before each group of lines taken at
    /// once, `line` for each line.
    LineWorker(Batch beforeBatch, Line line);
    /// Drops the lines not yet handled and waits for the one in hand.
    ~LineWorker();
    LineWorker(const LineWorker &) = delete;
    LineWorker &operator=(const LineWorker &) = delete;

    /// Hands a line over. Main thread.
    void push(const QString &line);
    /// Done once every line pushed so far has been handled; resumes on the
    /// caller's thread.
    [[nodiscard]] QCoro::Task<> finish();

private:
    void run();

    Batch m_beforeBatch;
    Line m_line;
    std::mutex m_lock;
    std::condition_variable m_wake; // the thread: lines, the end, or stop
    std::condition_variable m_room; // a push: room in the queue
    std::deque<QString> m_waiting;
    qsizetype m_waitingSize = 0;
    std::vector<std::function<void()>> m_whenIdle; // what finish waits for
    bool m_busy = false;                           // the thread holds taken lines
    std::atomic<bool> m_stop = false;              // written under m_lock
    std::thread m_thread;
    bool m_threaded = false; // false: lines handled in push
};
