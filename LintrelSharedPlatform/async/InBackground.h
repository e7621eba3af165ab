#pragma once

#include "LintrelSharedPlatform/async/Delay.h"
#include "LintrelSharedPlatform/async/OneShot.h"

#include <qcoro/qcorotask.h>

#include <QThreadPool>

#include <chrono>
#include <utility>

// Runs `work` on the thread pool and resumes with its result on the caller's
// thread, always from the event loop: work that ends before the caller
// awaits it would otherwise carry on at once, and a caller's check that its
// owner is still there would see the world before anything else could run.
template<typename F>
[[nodiscard]] auto inBackground(F work) -> QCoro::Task<decltype(work())>
{
    OneShot<decltype(work())> done;
    QThreadPool::globalInstance()->start([done, work = std::move(work)]() mutable { done.resolve(work()); });
    auto result = co_await done.wait();
    co_await delay(std::chrono::milliseconds(0));
    co_return result;
}
