#pragma once

#include <chrono>
#include <functional>

/// Time since boot, suspend included (CLOCK_BOOTTIME). Qt's timers and
/// steady clocks stop while the machine sleeps; a limit the user was promised
/// ("two minutes to approve") must not stretch by the length of a night.
/// Tests replace the source to let time jump.
class BootClock
{
public:
    using Source = std::function<std::chrono::milliseconds()>;

    [[nodiscard]] static std::chrono::milliseconds now();
    /// Replaces the clock; an empty source restores the system's. Tests only.
    static void setSource(Source source);
};
