// The thread an agent run's standard output is read on: every line in order
// and off the caller's thread, each read after its look at the logins, the
// last line also without its newline, finished only once every line is,
// and reading no further ahead than it handles.
#include "LineWorker.h"

#include <QCoro/QCoroTask>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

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

// The agent's end of the pipe.
class Agent
{
public:
    explicit Agent(LineWorker &worker) : m_write(worker.takeWriteEnd()) {}
    ~Agent() { end(); }
    Agent(const Agent &) = delete;
    Agent &operator=(const Agent &) = delete;

    void print(const std::string &text) const
    {
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t written = ::write(m_write, text.data() + at, text.size() - at);
            ASSERT_GT(written, 0);
            at += static_cast<std::size_t>(written);
        }
    }
    void end()
    {
        if (m_write >= 0)
            ::close(m_write);
        m_write = -1;
    }

private:
    int m_write;
};

QCoro::Task<> finishInto(LineWorker *worker, bool *done)
{
    QCoro::Task<> finishing = worker->finish();
    co_await std::move(finishing);
    *done = true;
}

constexpr qsizetype s_noLimit = 64 * 1024 * 1024;

TEST(LineWorker, HandlesEveryLineInOrderOffTheCallersThread)
{
    std::mutex lock;
    std::vector<std::string> seen;
    bool onCaller = false;
    const std::thread::id caller = std::this_thread::get_id();
    LineWorker worker(s_noLimit, {}, [&](QByteArrayView line) {
        std::lock_guard guard(lock);
        seen.emplace_back(line.data(), static_cast<std::size_t>(line.size()));
        onCaller = onCaller || std::this_thread::get_id() == caller;
    });
    Agent agent(worker);
    std::vector<std::string> printed;
    // Lines across reads, an empty line (not handed on), and one in UTF-8
    // passed on as printed.
    std::string output;
    for (int i = 0; i < 2000; ++i) {
        printed.push_back(std::to_string(i) + std::string(static_cast<std::size_t>(i % 300), 'x'));
        output += printed.back() + '\n';
    }
    output += "\nžluťoučký kůň\n";
    printed.emplace_back("žluťoučký kůň");
    agent.print(output);
    agent.end();
    QCoro::waitFor(worker.finish());
    std::lock_guard guard(lock);
    EXPECT_EQ(seen, printed);
    EXPECT_FALSE(onCaller);
}

// A login changed before a line was printed is read before that line is
// handled, also when the thread was busy with an earlier line meanwhile;
// and finishing waits for the line in hand and those behind it, the last
// one handed on without its newline.
TEST(LineWorker, EachReadLooksFirstAndFinishWaitsForTheLast)
{
    Gate gate;
    std::atomic<int> login = 1;
    std::atomic<int> read = 0;
    std::mutex lock;
    std::vector<std::pair<std::string, int>> handled;
    LineWorker worker(
        s_noLimit, [&] { read = login.load(); },
        [&](QByteArrayView line) {
            if (line == "first")
                gate.pass();
            std::lock_guard guard(lock);
            handled.emplace_back(std::string(line.data(), static_cast<std::size_t>(line.size())), read.load());
        });
    Agent agent(worker);
    agent.print("first\n");
    gate.waitEntered();
    login = 2; // the agent refreshes its token, then prints it
    agent.print("second\nlast without a newline");
    agent.end();
    bool done = false;
    QCoro::Task<> finishing = finishInto(&worker, &done);
    QCoreApplication::processEvents();
    EXPECT_FALSE(done);
    gate.open();
    QCoro::waitFor(std::move(finishing));
    EXPECT_TRUE(done);
    std::lock_guard guard(lock);
    ASSERT_EQ(handled.size(), 3u);
    EXPECT_EQ(handled[0], std::make_pair(std::string("first"), 1));
    EXPECT_EQ(handled[1], std::make_pair(std::string("second"), 2));
    EXPECT_EQ(handled[2], std::make_pair(std::string("last without a newline"), 2));
}

// While the thread is held, it reads nothing more: the pipe fills and the
// agent waits, so nothing of its output piles up in memory. Once let go,
// every line arrives.
TEST(LineWorker, ReadsNoFurtherAheadThanItHandles)
{
    Gate gate;
    std::atomic<int> handled = 0;
    LineWorker worker(s_noLimit, {}, [&](QByteArrayView) {
        if (handled++ == 0)
            gate.pass();
    });
    Agent agent(worker);
    agent.print("held\n");
    gate.waitEntered();
    constexpr std::size_t lines = 4096;
    const std::string line = std::string(1023, 'y') + '\n';
    std::atomic<std::size_t> printed = 0;
    std::thread printer([&] {
        for (std::size_t i = 0; i < lines; ++i) {
            agent.print(line);
            ++printed;
        }
        agent.end();
    });
    // A pipe holds 64 KiB by default, at most 1 MiB unless raised by root.
    while (printed < 64)
        std::this_thread::yield();
    for (int i = 0; i < 200; ++i)
        std::this_thread::yield();
    EXPECT_LT(printed.load() * line.size(), std::size_t{1024 * 1024} + std::size_t{LineWorker::s_readSize});
    gate.open();
    printer.join();
    QCoro::waitFor(worker.finish());
    EXPECT_EQ(handled, static_cast<int>(lines) + 1);
}

// A line keeps its first bytes up to the limit, whether it came in one read
// or many; and a process the agent left behind, holding the pipe open,
// does not keep the run's lines from finishing.
TEST(LineWorker, KeepsALinesFirstBytesAndFinishesWithAPipeLeftOpen)
{
    std::mutex lock;
    std::vector<std::size_t> sizes;
    LineWorker worker(100, {}, [&](QByteArrayView line) {
        std::lock_guard guard(lock);
        sizes.push_back(static_cast<std::size_t>(line.size()));
    });
    Agent agent(worker);
    agent.print("short\n" + std::string(1000, 'a') + '\n' + std::string(3 * LineWorker::s_readSize, 'b') + "\nend");
    QCoro::waitFor(worker.finish());
    std::lock_guard guard(lock);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 100, 100, 3}));
}

} // namespace
