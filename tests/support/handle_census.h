// The process's open kernel handles, counted by kind. GetProcessHandleCount cannot be used for
// this: Wine 8 answers 0 for it. Every handle value is probed instead.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct HandleCensus {
    long keys = 0;   // registry keys
    long events = 0;
    long files = 0;
    long threads = 0;
    long other = 0;
    long Total() const { return keys + events + files + threads + other; }
    // "total N (keys N, events N, files N, threads N, other N)"
    std::string Text() const;
};

// Probes the handle values of this process and sorts the open ones by their object type.
HandleCensus TakeHandleCensus();

// after - before, kind by kind.
HandleCensus operator-(const HandleCensus &after, const HandleCensus &before);

// The threads this process runs now: a count of threads, not of handles to them.
long ThreadsOfThisProcess();

// The private memory this process has committed (its commit charge), in bytes. PrivateUsage is
// documented as the same value, but Wine 8 answers 0 for it and fills PagefileUsage.
int64_t PrivateBytesOfThisProcess();
