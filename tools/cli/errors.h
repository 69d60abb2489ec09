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
    using std::runtime_error::runtime_error;
};

// A library export answered a failure: "NAME answered CODE (meaning)".
[[noreturn]] void LibraryFailed(const char *exportName, int32_t code, const char *meaning = nullptr);

// The export's answer when it is 0 (UVCCAM_OK); otherwise LibraryFailed with the header's meaning
// of the code.
void Check(const char *exportName, int32_t code);

} // namespace cli
