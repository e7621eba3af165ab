#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QLoggingCategory>

#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcAsync)

/// Runs `task` to its end with nobody awaiting it. QCoro tasks are eager and
/// a dropped task still runs to its end, but the exception it ends with is
/// stored in its promise and lost with it; this watcher awaits the task
/// instead and logs such a failure under "lintrel.async" as "`what` failed:"
/// and the exception's text. `what` names the work (a string literal) and,
/// like every exception text in this code, carries no secret.
///
/// The one way to start work nobody waits for: nothing else drops a task.
void startDetached(QCoro::Task<> task, const char *what);

template<typename T>
void startDetached(QCoro::Task<T> task, const char *what)
{
    startDetached([](QCoro::Task<T> t) -> QCoro::Task<> { co_await t; }(std::move(task)), what);
}
