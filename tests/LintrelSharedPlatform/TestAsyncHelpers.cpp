/*
 * Tests the async helpers by driving coroutines to their end through the local run wrappers, each
 * of which arms a watchdog so that a coroutine that never resumes aborts the process. OneShot
 * hands one value to a single waiter, with an optional time limit. EventQueue delivers events in
 * order to one reader, and it can be closed, cancelled or bounded in bytes. SharedComputation lets
 * one caller try while the others wait, CancelFlag drives cancellable sleeps and callbacks, and
 * withTimeLimit and startDetached wrap tasks. Wake-ups are posted to the event loop rather than
 * run inline, so many tests check state both before and after the loop runs.
 */
#include "LintrelSharedPlatform/async/AsyncHelpers.h"
#include "LintrelSharedPlatform/async/SharedComputation.h"
#include "LintrelSharedPlatform/async/TimeLimit.h"

#include "RunTask.h"

#include <QCoroTask>
#include <QCoroTimer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <variant>

using namespace std::chrono_literals;

namespace {

// Fails the whole run instead of hanging until the CTest timeout when a
// coroutine under test is never resumed.
class Watchdog
{
public:
    // The timeout is only delivered from the event loop, so it can trip only while a run call is
    // spinning the loop. qFatal then ends the process with the message.
    Watchdog()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, []() { qFatal("coroutine under test was never resumed"); });
        m_timer.start(10s);
    }

private:
    QTimer m_timer;
};

// The watchdog lives on the stack for this one call and is destroyed when the call returns, which
// stops its timer. Each run therefore gets a fresh 10 s budget.
template<typename T>
T run(QCoro::Task<T> task)
{
    Watchdog watchdog;
    return mivoratest::run(std::move(task));
}

// This overload is for QCoro::Task<>. Overload resolution prefers it to the template because it is
// not a template.
inline void run(QCoro::Task<> task)
{
    Watchdog watchdog;
    mivoratest::run(std::move(task));
}

// The task starts eagerly and runs up to the co_await. The counter lets a test spot a second
// resumption. The flag lets a test tell whether the body already ran while resolve was still on
// the stack.
[[nodiscard]] QCoro::Task<int> awaitShot(OneShot<int> shot, int *resumptions, bool *resumed)
{
    const int value = co_await shot.wait();
    ++*resumptions;
    *resumed = true;
    co_return value;
}

} // namespace

TEST(OneShot, FirstResolveWinsAndWaiterResumesOnce)
{
    OneShot<int> shot;
    int resumptions = 0;
    bool resumed = false;
    auto task = awaitShot(shot, &resumptions, &resumed);

    // Only the first resolve returns true. The later ones return false and leave the stored value
    // at 1.
    EXPECT_TRUE(shot.resolve(1));
    EXPECT_FALSE(shot.resolve(2));
    EXPECT_FALSE(shot.resolve(3));

    EXPECT_EQ(run(std::move(task)), 1);
    EXPECT_EQ(resumptions, 1);
    // Spinning the loop for 20 ms lets a stray posted resumption run, so a double resume would
    // push the counter to 2.
    run(delay(20ms)); // give a stray second resumption a chance to show up
    EXPECT_EQ(resumptions, 1);
}

TEST(OneShot, ResolverStackReturnsBeforeWaiterResumes)
{
    OneShot<int> shot;
    int resumptions = 0;
    bool resumed = false;
    auto task = awaitShot(shot, &resumptions, &resumed);

    // This starts as true, so the assertion below passes only if the lambda really overwrote it
    // with the flag's value.
    bool resumedInsideResolve = true;
    auto resolver = [&]() {
        shot.resolve(7);
        resumedInsideResolve = resumed;
    };
    resolver();
    // The resumption is posted and does not run inside resolve. So even after resolve has
    // returned, the waiter has not run.
    EXPECT_FALSE(resumedInsideResolve);
    EXPECT_FALSE(resumed);

    EXPECT_EQ(run(std::move(task)), 7);
    EXPECT_TRUE(resumed);
}

TEST(OneShot, ResolvedBeforeAwaitDoesNotSuspend)
{
    OneShot<std::string> shot;
    shot.resolve("early");
    auto task = [](OneShot<std::string> s) -> QCoro::Task<std::string> { co_return co_await s.wait(); }(shot);
    // The value is already there, so the eagerly started coroutine finishes without suspending and
    // is ready before any event loop runs.
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(run(std::move(task)), "early");
}

TEST(OneShot, CarriesAListValueWhole)
{
    OneShot<std::vector<std::string>> shot;
    shot.resolve({"a", "b"});
    auto task = [](OneShot<std::vector<std::string>> s) -> QCoro::Task<std::vector<std::string>> {
        co_return co_await s.wait();
    }(shot);
    EXPECT_EQ(run(std::move(task)), (std::vector<std::string>{"a", "b"}));
}

TEST(OneShot, ResolveFromAnotherThreadResumesOnWaitersThread)
{
    OneShot<int> shot;
    QThread *resumedOn = nullptr;
    auto task = [](OneShot<int> s, QThread **thread) -> QCoro::Task<int> {
        const int value = co_await s.wait();
        *thread = QThread::currentThread();
        co_return value;
    }(shot, &resumedOn);

    // The shot is copied into the thread. Resolving the copy reaches the task's copy, so copies
    // share one state.
    std::thread resolver([shot]() { shot.resolve(42); });
    resolver.join();

    EXPECT_EQ(run(std::move(task)), 42);
    // The resume is marshalled back to the application's thread, not run on the resolving thread.
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
}

// wait(limit) yields the value, or an empty optional once the limit passes first.
[[nodiscard]] QCoro::Task<std::optional<int>> waitCounting(OneShot<int> s, std::chrono::milliseconds limit, int *count)
{
    auto value = co_await s.wait(limit);
    ++*count;
    co_return value;
}

TEST(OneShot, TimeLimitRacesTheResolver)
{
    struct Case {
        const char *name;
        std::chrono::milliseconds limit;
        bool resolveFirst;
        std::optional<int> expected;
    };
    // In the first case the resolve happens before the loop runs, so 5 comes back. In the second,
    // nothing resolves and the 1 ms timer gives nullopt.
    const Case cases[] = {
        {"resolver wins", 10s, true, 5},
        {"timer wins", 1ms, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OneShot<int> shot;
        int resumptions = 0;
        auto task = waitCounting(shot, c.limit, &resumptions);
        if (c.resolveFirst) {
            EXPECT_TRUE(shot.resolve(5));
        }

        EXPECT_EQ(run(std::move(task)), c.expected);
        // The losing side changes nothing.
        EXPECT_EQ(shot.resolve(6), false);
        run(delay(20ms));
        EXPECT_EQ(resumptions, 1);
    }
}

TEST(OneShot, SecondWaiterIsRefused)
{
    OneShot<int> shot;
    auto first = [](OneShot<int> s) -> QCoro::Task<int> { co_return co_await s.wait(); }(shot);
    // A second wait on the same shot throws std::logic_error at once. The eager start means the
    // throw is caught here before run is called.
    auto second = [](OneShot<int> s) -> QCoro::Task<bool> {
        try {
            co_await s.wait();
        } catch (const std::logic_error &) {
            co_return true;
        }
        co_return false;
    }(shot);
    EXPECT_TRUE(run(std::move(second)));
    shot.resolve(1);
    // The refused waiter does not disturb the first one, which still gets the value.
    EXPECT_EQ(run(std::move(first)), 1);
}

namespace {

// This loops until next() yields an empty optional, which happens once the queue is closed and
// drained.
[[nodiscard]] QCoro::Task<std::vector<std::string>> drain(EventQueue<std::string> *queue)
{
    std::vector<std::string> seen;
    while (auto event = co_await queue->next())
        seen.push_back(*event);
    co_return seen;
}

} // namespace

TEST(EventQueue, DeliversInOrderAndCloseEndsAfterDraining)
{
    EventQueue<std::string> queue;
    // "a" is pushed before the reader exists. The reader takes it on its eager start and then
    // suspends for the next event.
    EXPECT_EQ(queue.push("a"), PushResult::Accepted);
    auto reader = drain(&queue);
    EXPECT_EQ(queue.push("b"), PushResult::Accepted);
    EXPECT_EQ(queue.push("c"), PushResult::Accepted);
    queue.close();
    // A push after close returns Closed and is never delivered, but the events pushed before close
    // are still drained.
    EXPECT_EQ(queue.push("late"), PushResult::Closed);
    EXPECT_EQ(run(std::move(reader)), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(EventQueue, CloseWakesSuspendedReader)
{
    EventQueue<int> queue;
    bool woke = false;
    auto reader = [](EventQueue<int> *q, bool *flag) -> QCoro::Task<std::optional<int>> {
        auto event = co_await q->next();
        *flag = true;
        co_return event;
    }(&queue, &woke);
    queue.close();
    EXPECT_FALSE(woke); // posted, not inside close()
    EXPECT_EQ(run(std::move(reader)), std::nullopt);
}

TEST(EventQueue, CancelDropsPendingEvents)
{
    EventQueue<int> queue;
    (void)queue.push(1);
    (void)queue.push(2);
    // Cancel empties the queue at once, unlike close, which lets the reader drain. A later next()
    // then yields nullopt.
    queue.cancel();
    EXPECT_EQ(queue.size(), 0u);
    auto reader = [](EventQueue<int> *q) -> QCoro::Task<std::optional<int>> { co_return co_await q->next(); }(&queue);
    EXPECT_EQ(run(std::move(reader)), std::nullopt);
}

TEST(EventQueue, DestroyingTheQueueWakesItsReader)
{
    auto queue = std::make_unique<EventQueue<int>>();
    auto reader = [](EventQueue<int> *q) -> QCoro::Task<std::optional<int>> { co_return co_await q->next(); }(queue.get());
    // Destroying the queue wakes the suspended reader with nullopt. The reader's body must not
    // touch the queue after that wake.
    queue.reset();
    EXPECT_EQ(run(std::move(reader)), std::nullopt);
}

TEST(EventQueue, PushResumesReaderThroughPostedEvent)
{
    EventQueue<int> queue;
    bool woke = false;
    auto reader = [](EventQueue<int> *q, bool *flag) -> QCoro::Task<std::optional<int>> {
        auto event = co_await q->next();
        *flag = true;
        co_return event;
    }(&queue, &woke);
    EXPECT_EQ(queue.push(9), PushResult::Accepted);
    // The push posts the wake-up, so the reader has not run yet when push returns.
    EXPECT_FALSE(woke);
    EXPECT_EQ(run(std::move(reader)), 9);
}

// A chain of hand-offs (one coroutine waking the next) finishes within one
// pass of the event loop, with nothing else needed from the loop.
TEST(EventQueue, ChainedHandOffsFinishInOnePass)
{
    EventQueue<int> first;
    EventQueue<int> second;
    bool done = false;
    startDetached(
        [](EventQueue<int> *in, EventQueue<int> *out) -> QCoro::Task<> {
            auto v = co_await in->next();
            (void)out->push(*v + 1);
        }(&first, &second),
        "first hand-off");
    startDetached(
        [](EventQueue<int> *in, bool *flag) -> QCoro::Task<> {
            auto v = co_await in->next();
            *flag = *v == 2;
        }(&second, &done),
        "second hand-off");
    (void)first.push(1);
    // A single processEvents call must run both the first wake and the wake that the first
    // coroutine's push posts in turn.
    QCoreApplication::processEvents();
    EXPECT_TRUE(done);
}

// A resumed coroutine that runs a nested event loop (as a modal dialog does)
// and waits there for a coroutine queued behind it must not hang.
TEST(EventQueue, NestedLoopInAResumedCoroutineStillMakesProgress)
{
    OneShot<int> start;
    OneShot<int> relay;
    OneShot<int> answer;
    std::optional<int> seen;
    startDetached(
        [](OneShot<int> relay, OneShot<int> answer) -> QCoro::Task<> {
            co_await relay.wait();
            answer.resolve(7);
        }(relay, answer),
        "answer");
    startDetached(
        [](OneShot<int> start, OneShot<int> relay, OneShot<int> answer, std::optional<int> *seen) -> QCoro::Task<> {
            co_await start.wait();
            // The other coroutine's wake-up is queued behind this one.
            relay.resolve(1);
            *seen = QCoro::waitFor([](OneShot<int> a) -> QCoro::Task<std::optional<int>> {
                co_return co_await a.wait(std::chrono::milliseconds(3000));
            }(answer));
        }(start, relay, answer, &seen),
        "nested loop");
    start.resolve(1);
    QElapsedTimer clock;
    clock.start();
    // A timeout in the nested wait would store nullopt, which leaves seen empty and keeps this
    // loop going toward 5 s.
    while (!seen && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(seen, std::optional<int>(7));
    // Finishing under 2 s shows the 7 came from the relay and not from waiting out the 3 s limit.
    EXPECT_LT(clock.elapsed(), 2000);
}

TEST(EventQueue, ByteBoundRefusesOverflowAndFreesOnRead)
{
    // The bound is 10 bytes, measured by string size. "12345" plus "1234" makes 9, so "12" would
    // make 11 and overflows. "1" brings the total to exactly 10, and "x" then overflows.
    EventQueue<std::string> queue(10, [](std::string s) { return s.size(); });
    EXPECT_EQ(queue.push("12345"), PushResult::Accepted);
    EXPECT_EQ(queue.push("1234"), PushResult::Accepted);
    EXPECT_EQ(queue.push("12"), PushResult::Overflow);
    EXPECT_EQ(queue.pendingBytes(), 9u);
    EXPECT_EQ(queue.push("1"), PushResult::Accepted); // exactly at the bound
    EXPECT_EQ(queue.push("x"), PushResult::Overflow);
    // An overflow only refuses that one push and does not close the queue.
    EXPECT_FALSE(queue.isClosed());

    auto first = [](EventQueue<std::string> *q) -> QCoro::Task<std::optional<std::string>> { co_return co_await q->next(); }(&queue);
    EXPECT_EQ(run(std::move(first)), "12345");
    // Reading "12345" frees its 5 bytes. "abcde" then fits exactly at 10, while 11 bytes alone
    // exceed the whole bound.
    EXPECT_EQ(queue.pendingBytes(), 5u);
    EXPECT_EQ(queue.push("abcde"), PushResult::Accepted);
    EXPECT_EQ(queue.push(std::string(11, 'z')), PushResult::Overflow);
}

TEST(EventQueue, SecondConcurrentReaderIsRefused)
{
    EventQueue<int> queue;
    auto first = [](EventQueue<int> *q) -> QCoro::Task<std::optional<int>> { co_return co_await q->next(); }(&queue);
    // Only one reader may wait at a time. The second call to next() throws std::logic_error, and
    // the first reader still gets 3.
    auto second = [](EventQueue<int> *q) -> QCoro::Task<bool> {
        try {
            co_await q->next();
        } catch (const std::logic_error &) {
            co_return true;
        }
        co_return false;
    }(&queue);
    EXPECT_TRUE(run(std::move(second)));
    (void)queue.push(3);
    EXPECT_EQ(run(std::move(first)), 3);
}

TEST(EventQueue, PushFromAnotherThreadReachesReader)
{
    EventQueue<int> queue;
    auto reader = [](EventQueue<int> *q) -> QCoro::Task<int> {
        int sum = 0;
        while (auto event = co_await q->next())
            sum += *event;
        co_return sum;
    }(&queue);
    // All 100 pushes and the close happen before the loop runs. The reader then sums 1 through
    // 100, which is 100·101/2 = 5050.
    std::thread producer([&queue]() {
        for (int i = 1; i <= 100; ++i)
            (void)queue.push(i);
        queue.close();
    });
    producer.join();
    EXPECT_EQ(run(std::move(reader)), 5050);
}

namespace {

using Turn = std::optional<SharedComputation::Turn>;

// A caller of `work`: what it got, once it got it.
[[nodiscard]] QCoro::Task<> takeTurn(SharedComputation work, Turn *turn, bool *answered)
{
    // Calling turn() here starts the task eagerly, so this caller is queued as a waiter before
    // takeTurn first suspends.
    QCoro::Task<Turn> waiting = work.turn();
    *turn = co_await std::move(waiting);
    *answered = true;
}

} // namespace

// The callers that come while a try runs go on once it ended, done or not,
// and take no turn of their own; only where it was not done does a later
// caller try again.
TEST(SharedComputation, CallersThatCameDuringATryGoOnOnceItEnded)
{
    for (const bool done : {true, false}) {
        SCOPED_TRACE(done ? "done" : "not done");
        SharedComputation work;
        // The first caller gets a turn straight away because no try is running.
        Turn first = run(work.turn());
        ASSERT_TRUE(first);
        Turn second;
        Turn third;
        bool secondAnswered = false;
        bool thirdAnswered = false;
        auto secondCaller = takeTurn(work, &second, &secondAnswered);
        auto thirdCaller = takeTurn(work, &third, &thirdAnswered);
        // While the first turn is held, both waiters stay suspended even with the loop running.
        run(delay(20ms));
        EXPECT_FALSE(secondAnswered || thirdAnswered);
        first->end(done);
        run(std::move(secondCaller));
        run(std::move(thirdCaller));
        // Whether the try ended done or not, the waiters get an empty Turn and do not try
        // themselves.
        EXPECT_FALSE(second || third);
        EXPECT_EQ(work.isDone(), done);
        // A new caller gets a turn only when the try ended not done.
        Turn later = run(work.turn());
        EXPECT_EQ(later.has_value(), !done);
    }
}

// A try whose task was destroyed midway never ends: one of the callers
// that waited takes its own turn, the other waits for that one.
TEST(SharedComputation, AnAbandonedTryPassesToOneOfItsWaiters)
{
    SharedComputation work;
    Turn first = run(work.turn());
    ASSERT_TRUE(first);
    Turn second;
    Turn third;
    bool secondAnswered = false;
    bool thirdAnswered = false;
    auto secondCaller = takeTurn(work, &second, &secondAnswered);
    auto thirdCaller = takeTurn(work, &third, &thirdAnswered);
    // Dropping the Turn without calling end() abandons the try. The earlier waiter is then handed
    // a turn of its own.
    first.reset();
    run(std::move(secondCaller));
    EXPECT_TRUE(second);
    run(delay(20ms));
    EXPECT_FALSE(thirdAnswered);
    // end() with no argument leaves isDone() true, as the check below shows. The third caller
    // therefore gets no turn.
    second->end();
    run(std::move(thirdCaller));
    EXPECT_FALSE(third);
    EXPECT_TRUE(work.isDone());
}

TEST(CancelFlag, SleepElapsesWhenNotCancelled)
{
    CancelFlag flag;
    EXPECT_EQ(run(flag.sleep(5ms)), SleepOutcome::Elapsed);
}

TEST(CancelFlag, CancelEndsALongSleepEarly)
{
    CancelFlag flag;
    QElapsedTimer clock;
    clock.start();
    auto sleeper = flag.sleep(60s);
    // The copy of the flag captured by the lambda shares state with the flag the sleep waits on.
    QTimer::singleShot(5ms, [flag]() { flag.cancel(); });
    EXPECT_EQ(run(std::move(sleeper)), SleepOutcome::Cancelled);
    // Under 5 s against a 60 s sleep shows the cancel cut the sleep short.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(flag.isCancelled());
}

TEST(CancelFlag, SleepOnRaisedFlagReturnsAtOnce)
{
    CancelFlag flag;
    flag.cancel();
    auto sleeper = flag.sleep(60s);
    EXPECT_EQ(run(std::move(sleeper)), SleepOutcome::Cancelled);
}

TEST(CancelFlag, SleepOutlivesTheFlagObject)
{
    auto flag = std::make_unique<CancelFlag>();
    CancelFlag copy = *flag;
    // The sleep is started on the heap object, which is then destroyed. Cancelling through the
    // earlier copy still wakes it.
    auto sleeper = flag->sleep(60s);
    flag.reset();
    copy.cancel();
    EXPECT_EQ(run(std::move(sleeper)), SleepOutcome::Cancelled);
}

TEST(CancelFlag, CallbacksRunOnceAndCanBeRemoved)
{
    CancelFlag flag;
    int kept = 0;
    int removed = 0;
    flag.onCancel([&kept]() { ++kept; });
    const auto id = flag.onCancel([&removed]() { ++removed; });
    // The removed callback never runs, and the second cancel runs no callback again.
    flag.removeOnCancel(id);
    flag.cancel();
    flag.cancel();
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(removed, 0);

    int late = 0;
    // Registering on an already cancelled flag runs the callback at once and returns 0 as its id.
    EXPECT_EQ(flag.onCancel([&late]() { ++late; }), 0u);
    EXPECT_EQ(late, 1);
}

namespace {

[[nodiscard]] QCoro::Task<int> answerAfter(std::chrono::milliseconds wait, int value)
{
    co_await delay(wait);
    co_return value;
}

[[nodiscard]] QCoro::Task<int> failAfter(std::chrono::milliseconds wait)
{
    co_await delay(wait);
    // The throw comes after resuming from the delay, so it reaches the waiter through the task.
    throw std::runtime_error("task failed");
}

} // namespace

TEST(TimeLimit, TaskWithinTheLimitGivesItsValue)
{
    EXPECT_EQ(run(withTimeLimit(answerAfter(1ms, 4), 10s)), 4);
}

TEST(TimeLimit, SlowTaskGivesNothingAndItsLateResultIsDropped)
{
    OneShot<int> gate;
    bool finished = false;
    auto slow = [](OneShot<int> g, bool *done) -> QCoro::Task<int> {
        const int value = co_await g.wait();
        *done = true;
        co_return value;
    }(gate, &finished);
    // The limit gives nullopt while the task stays suspended on the gate. The task is not
    // destroyed, as the lines below show.
    EXPECT_EQ(run(withTimeLimit(std::move(slow), 5ms)), std::nullopt);
    EXPECT_FALSE(finished);

    // The task runs on unobserved and ends on its own.
    gate.resolve(4);
    run(delay(5ms));
    EXPECT_TRUE(finished);
}

TEST(TimeLimit, TaskErrorReachesTheWaiterInsteadOfATimeout)
{
    auto waiter = []() -> QCoro::Task<std::string> {
        try {
            // The exception comes out of the co_await, and the 10 s limit is not waited out.
            co_await withTimeLimit(failAfter(1ms), 10s);
        } catch (const std::runtime_error &error) {
            co_return error.what();
        }
        co_return "no error";
    }();
    EXPECT_EQ(run(std::move(waiter)), "task failed");
}

TEST(TimeLimit, VoidTaskReportsWhetherItFinished)
{
    // For a Task<> the result is a bool: true when the task finished in time, false when the limit
    // came first.
    EXPECT_TRUE(run(withTimeLimit(delay(1ms), 10s)));
    EXPECT_FALSE(run(withTimeLimit(delay(50ms), 1ms)));
    run(delay(60ms)); // let the late task end before the next test
}

namespace {

// The warnings logged while it lives.
class LogCapture
{
public:
    // The handler is a captureless lambda converted to a QtMessageHandler, so it reaches the list
    // through the static pointer. That is why only one LogCapture can collect at a time. Only
    // warnings are kept, as "category: text".
    LogCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (type == QtWarningMsg && s_lines)
                s_lines->push_back(QString::fromUtf8(context.category) + ": " + text);
        });
    }
    // Restoring the previous handler before clearing the pointer stops the handler from running
    // once this object's list is gone.
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList &lines() const { return m_lines; }

private:
    static inline QStringList *s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

[[nodiscard]] QCoro::Task<> failLater(OneShot<int> go, bool *reached)
{
    co_await go.wait();
    *reached = true;
    throw std::runtime_error("boom after resuming");
}

// The co_return makes this a coroutine, so the throw lands in the returned task instead of
// escaping the call.
[[nodiscard]] QCoro::Task<int> failAtOnce()
{
    throw std::runtime_error("boom before suspending");
    co_return 0;
}

} // namespace

// A task nobody awaits runs to its end, and the exception it ends with is
// logged (a dropped QCoro task would lose it); the program goes on.
TEST(StartDetached, RunsTheTaskToItsEndAndLogsItsFailure)
{
    LogCapture log;
    OneShot<int> go;
    bool reached = false;
    startDetached(failLater(go, &reached), "later work");
    startDetached(failAtOnce(), "quick work");
    EXPECT_FALSE(reached);
    // The quick task fails during its eager start, so its warning is logged inside startDetached
    // before any loop runs.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_EQ(log.lines().at(0), "lintrel.async: quick work failed: boom before suspending");

    // The later task fails only after this resolve and the loop pass that follows it.
    go.resolve(1);
    run(delay(20ms));
    EXPECT_TRUE(reached);
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines().at(1), "lintrel.async: later work failed: boom after resuming");
}

TEST(StartDetached, LogsNothingForATaskThatSucceeds)
{
    LogCapture log;
    OneShot<int> go;
    int seen = 0;
    startDetached(
        [](OneShot<int> g, int *out) -> QCoro::Task<int> {
            *out = co_await g.wait();
            co_return *out;
        }(go, &seen),
        "quiet work");
    go.resolve(3);
    run(delay(20ms));
    EXPECT_EQ(seen, 3);
    // A task that ends normally logs nothing.
    EXPECT_TRUE(log.lines().isEmpty());
}
