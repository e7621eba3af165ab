/*
 * Reads boot time from CLOCK_BOOTTIME, or from a replacement source that now and setSource share
 * through one function-local static.
 */
#include "LintrelSharedPlatform/async/BootClock.h"

#include <ctime>
#include <utility>

namespace {

BootClock::Source &source()
{
    static BootClock::Source s_source;
    return s_source;
}

} // namespace

std::chrono::milliseconds BootClock::now()
{
    if (const Source &replaced = source())
        return replaced();
    timespec ts{};
    ::clock_gettime(CLOCK_BOOTTIME, &ts);
    // 5 s and 999999999 ns give 5999 ms: the nanoseconds are truncated, not rounded.
    return std::chrono::seconds(ts.tv_sec) + std::chrono::duration_cast<std::chrono::milliseconds>(
                                                 std::chrono::nanoseconds(ts.tv_nsec));
}

void BootClock::setSource(Source replacement)
{
    source() = std::move(replacement);
}
