// How a command ends early: a usage error (exit 2) or a failure (exit 1), each with the one line
// that says what was wrong. main() prints it to stderr.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "call_lines.h"

namespace cli {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Failure : std::runtime_error {
    explicit Failure(const std::string &what, bool inUse = false)
        : std::runtime_error(what), inUse(inUse)
    {
    }
    // The camera is in use by another application: the library's lines carry the code for it.
    bool inUse;
};

// The library's text for one of its return codes ("failed", "no camera open"). The library has
// none to give at run time yet: these are the header's meanings, in the tool's own table.
std::string LibraryErrorText(int32_t code);

// A library export answered a failure: "NAME answered CODE (why)". why is meaning when given, else
// the library's text; with the lines of the call, the platform's code the library wrote, in words,
// and the camera's use by another application said as such.
[[noreturn]] void LibraryFailed(const char *exportName, int32_t code,
                                const LibraryCall *call = nullptr, const std::string &meaning = "");

// Runs call (one export, answering the library's code) and, when the answer is not 0
// (UVCCAM_OK), ends in LibraryFailed with what the library wrote meanwhile.
template <typename Call> void Check(const char *exportName, Call &&call)
{
    const LibraryCall lines;
    const int32_t code = call();
    if (code != 0)
        LibraryFailed(exportName, code, &lines);
}

} // namespace cli
