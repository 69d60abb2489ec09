/*
 * Measures what the current process holds: open handles by object type, threads and private
 * memory. A handle census probes the handle values one by one and sorts each live one by its type
 * name; subtracting an earlier census from a later one gives the growth between them. The thread
 * and memory readings are independent of the census and return -1 when the system refuses them.
 */
#include "handle_census.h"

#include <winternl.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cwchar>

namespace {

using NtQueryObjectFn = NTSTATUS(NTAPI *)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);

// Handle values are multiples of 4; a process of the tests stays far below this.
constexpr ULONG_PTR kLastHandleValue = 0x10000;

NtQueryObjectFn QueryObject()
{
    static const auto query = reinterpret_cast<NtQueryObjectFn>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    return query;
}

} // namespace

std::string HandleCensus::Text() const
{
    char text[160];
    std::snprintf(text, sizeof(text), "total %ld (keys %ld, events %ld, files %ld, threads %ld, other %ld)",
                  Total(), keys, events, files, threads, other);
    return text;
}

// If NtQueryObject cannot be found, the census comes back as constructed, with nothing counted.
// Handles that other threads open or close during the walk may or may not be counted.
HandleCensus TakeHandleCensus()
{
    HandleCensus census;
    NtQueryObjectFn query = QueryObject();
    if (query == nullptr)
        return census;
    alignas(8) BYTE buffer[1024];
    for (ULONG_PTR value = 4; value <= kLastHandleValue; value += 4) {
        HANDLE handle = reinterpret_cast<HANDLE>(value);
        ULONG length = 0;
        // A negative NTSTATUS is a failure, as for a value with no open handle behind it, so gaps
        // in the table are skipped.
        if (query(handle, ObjectTypeInformation, buffer, sizeof(buffer), &length) < 0)
            continue;
        const auto *type = reinterpret_cast<const PUBLIC_OBJECT_TYPE_INFORMATION *>(buffer);
        // Length is in bytes, not characters: "Key" has 6, which gives 3 wide characters.
        const std::wstring name(type->TypeName.Buffer, type->TypeName.Length / sizeof(wchar_t));
        if (name == L"Key")
            ++census.keys;
        else if (name == L"Event")
            ++census.events;
        else if (name == L"File")
            ++census.files;
        else if (name == L"Thread")
            ++census.threads;
        else
            ++census.other;
    }
    return census;
}

// A negative field means that more handles of that type were closed than opened.
HandleCensus operator-(const HandleCensus &after, const HandleCensus &before)
{
    HandleCensus growth;
    growth.keys = after.keys - before.keys;
    growth.events = after.events - before.events;
    growth.files = after.files - before.files;
    growth.threads = after.threads - before.threads;
    growth.other = after.other - before.other;
    return growth;
}

// Counts threads that exist, whereas the census counts open handles to threads; the two can
// differ.
long ThreadsOfThisProcess()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    long threads = 0;
    THREADENTRY32 entry = {};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    // The snapshot covers the threads of the whole system, hence the check of the owner.
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        threads += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    // Left open, the snapshot would itself show up in a later census.
    CloseHandle(snapshot);
    return threads;
}

int64_t PrivateBytesOfThisProcess()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return -1;
    return static_cast<int64_t>(counters.PagefileUsage);
}
