#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

class Companion;

/// Pairing from a terminal while the application has no windows: prints the
/// QR text for the phone and the code drawn in text, then the six-digit code, and confirms when the
/// user presses Enter; any other answer means the codes differ, which drops
/// the pairing like the window does. True once the phone is stored; a
/// failure is printed.
[[nodiscard]] QCoro::Task<bool> pairFromConsole(QPointer<Companion> self);
