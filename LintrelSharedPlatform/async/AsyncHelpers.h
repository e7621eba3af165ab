#pragma once

// The small async vocabulary every coroutine in the app builds on.
//
//   EventQueue<T>  a closable stream with one reader: `co_await q.next()`
//                  yields std::optional<T>, std::nullopt once closed; an
//                  optional byte bound for queues fed by the network.
//   OneShot<T>     a continuation resumed exactly once: the first resolve()
//                  wins, the waiter resumes through a posted event; wait(limit)
//                  races a timer against the resolver.
//   withTimeLimit  races any task against a timer; the task runs on unobserved
//                  after a time-out.
//   delay(d)       a plain timer wait.
//   inBackground   runs blocking work on the thread pool; the caller resumes
//                  on its own thread, always from the event loop.
//   CancelFlag     an explicit cancellation flag with a sleep that ends early.
//   startDetached  runs a task nobody awaits to its end and logs its failure.
//
// Rules for coroutines in this code base:
//
// * Every function returning a task is [[nodiscard]]: a task is awaited, or
//   handed to startDetached, never dropped.
//
// * QCoro tasks start eagerly: calling a coroutine runs it up to its first
//   suspension before the call returns. Whoever needs to start work later
//   exposes an explicit `QCoro::Task<> start()` instead of a zero-timer hack.
//
// * QCoro tasks cannot be cancelled, and destroying a Task does not stop its
//   coroutine. Long-running work takes a CancelFlag, checks `isCancelled()`
//   after every co_await, and sleeps with `CancelFlag::sleep`. Stopping a
//   reader loop means closing its EventQueue or raising its flag.
//
// * An object may die while its coroutine is suspended. Take a QPointer to
//   `this` before the first co_await and check it after each one:
//
//       QCoro::Task<> Link::run()
//       {
//           QPointer self(this);
//           while (auto event = co_await m_events.next()) {
//               if (!self)
//                   co_return;
//               handle(*event);
//           }
//       }
//
//   Coroutine parameters are taken by value, never by reference, view or
//   span, and a coroutine lambda captures nothing: what it needs comes in
//   as a parameter. scripts/lint.sh checks both. clang-tidy 16 reads more
//   as a reference parameter than there is: any reference parameter inside
//   a function that holds a coroutine, lambdas' included, and the copy
//   constructor of a lambda that captures an object. Build such lambdas
//   outside the coroutine, or take their arguments by value; where neither
//   fits, the line carries NOLINTNEXTLINE with the reason.
//
// * No nested event loops in product code: no QEventLoop::exec, no
//   processEvents, no QCoro::waitFor (tests only).
//
// * A dropped task loses the exception it ends with (QCoro 0.8 stores it in
//   the promise, which dies with the frame), and so does QCoro::connect.
//   Work nobody awaits starts with startDetached(task, "what"), which logs
//   the failure.
//
// Pitfalls of the toolchain in use (QCoro 0.8, GCC 12):
//
// * `co_return m_field;` MOVES out of the member (QCoro 0.8's return_value
//   takes any lvalue as a forwarding reference and std::moves it). Return a
//   copy made in a local: `auto copy = m_field; co_return copy;`.
//
// * No co_await inside a braced initializer (`co_return T{co_await f(), x};`):
//   GCC 12 destroys the temporaries twice. Await into a local first.
//
// * QCoro::waitFor (tests only) never returns when the awaited task throws;
//   catch inside a wrapping coroutine and rethrow after the wait.
//
// * Assigning an awaited value to an existing variable (`x = co_await f();`),
//   or a lambda or braced temporary inside the co_await expression, can hand
//   back a corrupted value (nlohmann::json results came back null).
//   Initialise a new local instead: `T v = co_await f();`.
//
// * moc cannot parse concepts: a header with Q_OBJECT that includes these
//   helpers or the QCoro headers wraps those includes in #ifndef Q_MOC_RUN.

#include "LintrelSharedPlatform/async/CancelFlag.h"
#include "LintrelSharedPlatform/async/Delay.h"
#include "LintrelSharedPlatform/async/EventQueue.h"
#include "LintrelSharedPlatform/async/OneShot.h"
#include "LintrelSharedPlatform/async/StartDetached.h"
#include "LintrelSharedPlatform/async/TimeLimit.h"
