#include "LintrelSharedPlatform/async/BootDeadline.h"

#include "LintrelSharedPlatform/async/BootClock.h"

#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <mutex>
#include <set>

namespace {

struct Registry {
    std::mutex mutex;
    std::set<BootDeadline *> running;
};

Registry &registry()
{
    static Registry s_registry;
    return s_registry;
}

void enlist(BootDeadline *deadline, bool running)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    if (running)
        r.running.insert(deadline);
    else
        r.running.erase(deadline);
}

} // namespace

BootDeadline::BootDeadline(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BootDeadline::check);
}

BootDeadline::~BootDeadline()
{
    enlist(this, false);
}

void BootDeadline::start(std::chrono::milliseconds limit)
{
    limit = std::max(limit, std::chrono::milliseconds{0});
    m_deadline = BootClock::now() + limit;
    m_active = true;
    enlist(this, true);
    // Never fires inside start(): the caller finishes its set-up first.
    m_timer.start(std::min<std::chrono::milliseconds>(limit, std::chrono::hours(24)));
}

void BootDeadline::stop()
{
    m_active = false;
    m_timer.stop();
    enlist(this, false);
}

void BootDeadline::check()
{
    if (!m_active)
        return;
    const std::chrono::milliseconds left = m_deadline - BootClock::now();
    if (left > std::chrono::milliseconds{0}) {
        // QTimer takes an int of milliseconds; a longer wait re-arms.
        m_timer.start(std::min<std::chrono::milliseconds>(left, std::chrono::hours(24)));
        return;
    }
    stop();
    Q_EMIT expired();
}

void BootDeadline::recheckAll()
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    for (BootDeadline *deadline : r.running) {
        // Queued, so a deadline's handler never runs inside this loop and a
        // deadline deleted before the call is skipped.
        QMetaObject::invokeMethod(deadline, [d = QPointer<BootDeadline>(deadline)] {
            if (d)
                d->check();
        }, Qt::QueuedConnection);
    }
}
