#pragma once

#include <coroutine>

class QObject;

// Where a suspended coroutine is resumed: always from the event loop of the
// thread it suspended on, never from inside the call that decided to wake it.
// Resuming inline would run the waiter's continuation on the resolver's stack
// (possibly on another thread, possibly while the resolver holds a lock or is
// half-way through its own state change); posting keeps both sides simple.
namespace PostedResume {

// A QObject living in the calling thread, for use as the target of posted
// resumptions: the application object on its own thread, otherwise one object
// per thread kept until that thread ends.
QObject *currentTarget();

// Queues `waiter.resume()` on `target`'s thread. Safe from any thread.
void post(QObject *target, std::coroutine_handle<> waiter);

} // namespace PostedResume
