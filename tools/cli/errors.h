// How a command ends early: a usage error (exit 2) or a failure (exit 1), each with the one line
// that says what was wrong. main() prints it to stderr.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace cli {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Failure : std::runtime_error {
    explicit Failure(const std::string &what, bool inUse = false)
        : std::runtime_error(what), inUse(inUse)
    {
    }
    // The camera is in use by another application (the platform's code, or the stream, says so).
    bool inUse;
};

// The library's text for one of its return codes ("failed", "no camera is open"): its own
// (GetReturnCodeText).
std::string LibraryErrorText(int32_t code);

// What the library recorded of the calling thread's last failed call. The record belongs to the
// thread's last call into the library, so it is read right after the call that failed, before any
// other.
struct LibraryFailure {
    // GetLastFailureText: "SetContrast: the camera refused the vendor command (0x8007048F)";
    // empty when the call recorded no failure.
    std::string text;
    // GetLastFailureCode: the platform's code behind it (an HRESULT); 0 when it has none.
    uint32_t code = 0;
};
LibraryFailure LastLibraryFailure();

// The line of a failed export: "NAME answered CODE (why)". why is meaning when given, else the
// library's text of the failure, else its text of the code; the platform's code is added in words,
// and the camera's use by another application said as such (inUse).
Failure LibraryFailureLine(const char *exportName, int32_t code, const LibraryFailure &failure,
                           const std::string &meaning = "");

// Ends the command with that line.
[[noreturn]] void LibraryFailed(const char *exportName, int32_t code,
                                const LibraryFailure &failure, const std::string &meaning = "");

// Runs call (one export, answering the library's code) and, when the answer is not 0
// (UVCCAM_OK), ends in LibraryFailed with what the library recorded of it.
template <typename Call> void Check(const char *exportName, Call &&call)
{
    const int32_t code = call();
    if (code != 0)
        LibraryFailed(exportName, code, LastLibraryFailure());
}

} // namespace cli
