// The tool's clock for durations and rates: the performance counter in whole microseconds. Integer
// ticks, because the video renderer changes the x87 precision of the thread that makes it, after
// which a clock in doubles ticks coarsely there.
#pragma once

#include <windows.h>

#include <cstdint>

namespace cli {

inline int64_t NowMicroseconds()
{
    LARGE_INTEGER frequency = {}, now = {};
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return now.QuadPart / frequency.QuadPart * 1000000 +
           now.QuadPart % frequency.QuadPart * 1000000 / frequency.QuadPart;
}

// Whole milliseconds since start (a NowMicroseconds value).
inline int64_t MillisecondsSince(int64_t start)
{
    return (NowMicroseconds() - start) / 1000;
}

} // namespace cli
