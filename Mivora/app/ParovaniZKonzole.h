#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

class Companion;

/// Pairing from a terminal while the application has no windows: prints the
/// QR text for the phone, then the six-digit code, and confirms when the
/// user presses Enter (any other answer cancels). Ends when the pairing is
/// confirmed, cancelled or failed; a failure is printed.
[[nodiscard]] QCoro::Task<> parujZKonzole(QPointer<Companion> self);
