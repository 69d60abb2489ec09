// What the library wrote on this thread while the tool asked it one thing. The exports answer bare
// codes; the platform's code behind a failure (an HRESULT) is only in the lines they write, which
// the log capture keeps (library_log.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

class LibraryCall {
public:
    // Marks the start: the lines that follow on this thread are the call's.
    LibraryCall();
    std::vector<std::string> Texts() const;
    // The failing platform code the library wrote last during the call.
    std::optional<uint32_t> PlatformCode() const;
    // The camera is used by another application (the code says so).
    bool InUse() const;

private:
    uint64_t from_;
    DWORD thread_;
};

// The failing HRESULT written last in texts. The library writes results as "0x%x" or bare "%x":
// eight hexadecimal digits whose first is 8 to F (a failure has the top bit set), standing alone
// (not part of a device path, an instance id or a GUID).
std::optional<uint32_t> LastPlatformCode(const std::vector<std::string> &texts);

} // namespace cli
