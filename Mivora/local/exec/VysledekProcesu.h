#pragma once

#include <QString>

// The outcome of one child run. A non-zero status is not a failure of the
// runner: callers interpret it. (The output fields cannot be named stdout and
// stderr: those are macros of the C library.)
struct VysledekProcesu {
    // The exit code after a normal exit, the signal's number after an
    // uncaught signal; which of the two is not recorded.
    qint32 navratovyKod = 0;
    QString stdOut; // all standard output decoded as UTF-8 (U+FFFD for invalid bytes)
    QString stdErr; // all standard error, decoded the same way
    bool zruseno = false;   // cancelled through ProcessRunner::zrus
    bool vyprselCas = false; // ended by the time limit
};
