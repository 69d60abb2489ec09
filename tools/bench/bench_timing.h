// Timing helpers the benchmarks share. Everything is integer arithmetic on performance-counter
// ticks: the platform may change the calling thread's x87 precision (a Direct3D device made
// without preserving it leaves 24 bits), and a double-based clock then ticks in coarse steps.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

inline int64_t TickFrequency()
{
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    return frequency;
}

inline int64_t NowTicks()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<int64_t>(now.QuadPart);
}

// Whole microseconds in a span of ticks.
inline int64_t TicksToUs(int64_t ticks) { return ticks * 1000000 / TickFrequency(); }

inline int64_t MsSince(int64_t startTicks) { return TicksToUs(NowTicks() - startTicks) / 1000; }

inline int64_t Median(std::vector<int64_t> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A quotient in hundredths: 123 prints as 1.23.
inline int64_t RatioHundredths(int64_t numerator, int64_t denominator)
{
    return denominator > 0 ? numerator * 100 / denominator : 0;
}

// "12.345 ms" from microseconds; "1.23x" from hundredths.
struct MsText {
    char text[32];
    explicit MsText(int64_t us)
    {
        std::snprintf(text, sizeof(text), "%" PRId64 ".%03" PRId64 " ms", us / 1000, us % 1000);
    }
};
struct RatioText {
    char text[32];
    explicit RatioText(int64_t hundredths)
    {
        std::snprintf(text, sizeof(text), "%" PRId64 ".%02" PRId64 "x", hundredths / 100,
                      hundredths % 100);
    }
};
