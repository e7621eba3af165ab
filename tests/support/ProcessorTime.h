#pragma once

#include <chrono>
#include <ctime>

// Processor time, for bounds on how much work something takes: the wall
// time of the same work grows with the machine's load, its processor time
// hardly does.
namespace mivoratest {

/// The processor time the calling thread has used so far.
inline std::chrono::nanoseconds threadProcessorTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

/// The processor time every thread of this process has used so far.
inline std::chrono::nanoseconds processProcessorTime()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace mivoratest
