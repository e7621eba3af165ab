#include "LintrelSharedPlatform/async/PostedResume.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <deque>
#include <memory>
#include <mutex>

namespace PostedResume {

namespace {

// The resumptions queued for one thread, run from that thread's event loop.
//
// One posted call drains the queue, including what the resumed coroutines
// queue while it runs: a frame handed from the socket to the relay link, on to
// the secure link and to its reader costs one pass of the event loop instead
// of one pass (a poll and a wake-up) per hand-off. The budget keeps a
// coroutine that re-queues itself forever from starving sockets and timers.
//
// A resumed coroutine may run a nested event loop (a modal dialog, say) that
// waits for something queued behind it. The dispatcher announces every pass
// of every loop with aboutToBlock; if that happens while a drain is under
// way with work still queued, a nested drain is posted so the inner loop can
// make progress.
class Resumer : public QObject
{
public:
    static constexpr int s_budget = 256;

    Resumer()
    {
        if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { rescueNestedLoop(); });
    }

    void add(std::coroutine_handle<> waiter)
    {
        {
            std::lock_guard lock(m_mutex);
            m_waiting.push_back(waiter);
            if (m_scheduled)
                return;
            m_scheduled = true;
        }
        schedule();
    }

private:
    void schedule()
    {
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    }

    void rescueNestedLoop()
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_draining == 0 || m_waiting.empty())
                return;
        }
        schedule();
    }

    void drain()
    {
        ++m_draining;
        for (int n = 0; n < s_budget; ++n) {
            std::coroutine_handle<> next;
            {
                std::lock_guard lock(m_mutex);
                if (m_waiting.empty()) {
                    m_scheduled = false;
                    --m_draining;
                    return;
                }
                next = m_waiting.front();
                m_waiting.pop_front();
            }
            next.resume();
        }
        --m_draining;
        // Budget spent: the rest waits for the next pass, after other events.
        schedule();
    }

    std::mutex m_mutex;
    std::deque<std::coroutine_handle<>> m_waiting;
    bool m_scheduled = false;
    int m_draining = 0; // drains under way on this thread, nested ones included
};

} // namespace

QObject *currentTarget()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app != nullptr && app->thread() == QThread::currentThread()) {
        // Owned by the application, so it lives exactly as long as the loop
        // that runs it.
        static QPointer<Resumer> s_main;
        if (!s_main || s_main->parent() != app) {
            s_main = new Resumer;
            s_main->setParent(app);
        }
        return s_main;
    }
    // Worker threads with their own event loop get a private one; it dies
    // with the thread, as does any coroutine still waiting on it.
    thread_local std::unique_ptr<Resumer> s_anchor;
    if (!s_anchor)
        s_anchor = std::make_unique<Resumer>();
    return s_anchor.get();
}

void post(QObject *target, std::coroutine_handle<> waiter)
{
    if (auto *resumer = dynamic_cast<Resumer *>(target)) {
        resumer->add(waiter);
        return;
    }
    QMetaObject::invokeMethod(target, [waiter]() { waiter.resume(); }, Qt::QueuedConnection);
}

} // namespace PostedResume
