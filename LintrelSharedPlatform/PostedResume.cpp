#include "PostedResume.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>

namespace PostedResume {

QObject *currentTarget()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app != nullptr && app->thread() == QThread::currentThread())
        return app;
    // Worker threads with their own event loop get a private anchor; it dies
    // with the thread, as does any coroutine still waiting on it.
    thread_local std::unique_ptr<QObject> s_anchor;
    if (!s_anchor)
        s_anchor = std::make_unique<QObject>();
    return s_anchor.get();
}

void post(QObject *target, std::coroutine_handle<> waiter)
{
    QMetaObject::invokeMethod(target, [waiter]() { waiter.resume(); }, Qt::QueuedConnection);
}

} // namespace PostedResume
