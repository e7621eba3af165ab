#pragma once

#include <QByteArray>
#include <QFile>

// The process's peak resident memory, for tests that bound what hostile
// input may cost.
namespace mivoratest {

// Under AddressSanitizer every allocation carries redzones and freed memory
// waits in its quarantine (256 MiB by default) before reuse, so bounds on
// resident memory measure the sanitizer, not the code.
#ifdef __SANITIZE_ADDRESS__
inline constexpr bool residentBoundsHold = false;
#else
inline constexpr bool residentBoundsHold = true;
#endif

// Starts a new peak at the current resident size.
inline void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The peak resident size in bytes since the last reset (or the start).
inline qint64 peakMemory()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    }
    return 0;
}

} // namespace mivoratest
