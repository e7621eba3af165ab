#pragma once

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QTimer>

#include <chrono>

// `co_await delay(250ms);` suspends for a while without blocking the event
// loop. For waits that must end early on request use CancelFlag::sleep.
[[nodiscard]] inline QCoro::Task<> delay(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}
