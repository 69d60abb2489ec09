// Timing helpers the benchmarks share.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// Microseconds on the performance counter.
inline double NowUs()
{
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1e6 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

inline double NowMs() { return NowUs() / 1000.0; }

inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
