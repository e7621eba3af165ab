#include "CalendarThread.h"

#include <QThreadPool>

namespace CalendarThread {

namespace {

// Destroyed at exit like Qt's own global pool, after waiting for its job.
Q_GLOBAL_STATIC(QThreadPool, s_pool)

} // namespace

QString tooSlowText()
{
    return QStringLiteral("Čtení kalendáře trvá příliš dlouho. Zkus to prosím později.");
}

void start(std::function<void()> job)
{
    QThreadPool *pool = s_pool();
    // One thread: jobs run one after another, in order.
    pool->setMaxThreadCount(1);
    pool->start(std::move(job));
}

} // namespace CalendarThread
