// The thread an agent run's output lines are read on: every line in order
// and off the caller's thread, each batch after its look at the logins,
// finished only once every line is, and with a bounded queue.
#include "LineWorker.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Holds the line handler until the test lets it go.
class Gate
{
public:
    void pass()
    {
        std::unique_lock lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void waitEntered()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};

QCoro::Task<> finishInto(LineWorker *worker, bool *done)
{
    QCoro::Task<> finishing = worker->finish();
    co_await std::move(finishing);
    *done = true;
}

TEST(LineWorker, HandlesEveryLineInOrderOffTheCallersThread)
{
    std::mutex lock;
    QStringList seen;
    bool onCaller = false;
    const std::thread::id caller = std::this_thread::get_id();
    LineWorker worker({}, [&](const QString &line) {
        std::lock_guard guard(lock);
        seen.append(line);
        onCaller = onCaller || std::this_thread::get_id() == caller;
    });
    QStringList pushed;
    for (int i = 0; i < 2000; ++i) {
        pushed.append(QString::number(i));
        worker.push(pushed.last());
    }
    QCoro::waitFor(worker.finish());
    std::lock_guard guard(lock);
    EXPECT_EQ(seen, pushed);
    EXPECT_FALSE(onCaller);
}

// A login changed before a line was printed is read before that line is
// handled, also when the thread was busy with an earlier line meanwhile;
// and finishing waits for the line in hand and those behind it.
TEST(LineWorker, EachBatchLooksFirstAndFinishWaitsForTheLast)
{
    Gate gate;
    std::atomic<int> login = 1;
    std::atomic<int> read = 0;
    std::mutex lock;
    std::vector<std::pair<QString, int>> handled;
    LineWorker worker([&] { read = login.load(); },
                      [&](const QString &line) {
                          if (line == QLatin1String("first"))
                              gate.pass();
                          std::lock_guard guard(lock);
                          handled.emplace_back(line, read.load());
                      });
    worker.push(QStringLiteral("first"));
    gate.waitEntered();
    login = 2; // the agent refreshes its token, then prints it
    worker.push(QStringLiteral("second"));
    bool done = false;
    QCoro::Task<> finishing = finishInto(&worker, &done);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    gate.open();
    QCoro::waitFor(std::move(finishing));
    EXPECT_TRUE(done);
    std::lock_guard guard(lock);
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0], std::make_pair(QStringLiteral("first"), 1));
    EXPECT_EQ(handled[1], std::make_pair(QStringLiteral("second"), 2));
}

// While the thread is held, what waits stays within the limit: a push past
// it waits until the thread takes the queue. One longer line still goes in
// on its own.
TEST(LineWorker, WhatWaitsIsBounded)
{
    Gate gate;
    std::atomic<int> handled = 0;
    LineWorker worker({}, [&](const QString &) {
        if (handled++ == 0)
            gate.pass();
    });
    worker.push(QStringLiteral("held"));
    gate.waitEntered();
    const QString half(LineWorker::s_waitingLimit / 2, QLatin1Char('x'));
    std::atomic<int> pushed = 0;
    std::thread pusher([&] {
        for (int i = 0; i < 3; ++i) {
            worker.push(half);
            ++pushed;
        }
        worker.push(QString(LineWorker::s_waitingLimit * 2, QLatin1Char('y')));
        ++pushed;
    });
    while (pushed < 2)
        std::this_thread::yield();
    // The third would pass the limit: it waits as long as the thread is held.
    for (int i = 0; i < 200; ++i)
        std::this_thread::yield();
    EXPECT_EQ(pushed, 2);
    gate.open();
    pusher.join();
    EXPECT_EQ(pushed, 4);
    QCoro::waitFor(worker.finish());
    EXPECT_EQ(handled, 5);
}

} // namespace
