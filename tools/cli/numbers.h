// Strict number parsing for arguments: decimal digits only (a leading '-' where a value may be
// negative), nothing before or after them, and the value inside the range asked for. Anything else
// is a usage error that names what the number is for.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

// The value of text when it is an integer from minimum to maximum written strictly; none otherwise.
std::optional<int64_t> ParseInteger(const std::string &text, int64_t minimum, int64_t maximum);

// As ParseInteger, or a UsageError: "WHAT takes a whole number from MIN to MAX, not 'TEXT'".
int64_t IntegerArgument(const std::string &text, const char *what, int64_t minimum,
                        int64_t maximum);

// What a control takes: the camera's own range (and step), or the range of the value's type where
// the camera reports none.
struct ValueLimits {
    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t step = 0;   // 0: every whole number between
    bool camera = true; // the camera's range; false: the type's
};

// Empty when value lies within the limits and on their step; otherwise why not ("outside the
// camera's range -64 to 64", "not on the camera's steps of 10 from 2800 (4600 and 4610 are)").
std::string LimitProblem(const ValueLimits &limits, int64_t value);

struct FrameSize {
    int32_t width = 0;
    int32_t height = 0;
};

// "WxH" (for example 640x480), both from 1 to 65535; or a UsageError.
FrameSize FrameSizeArgument(const std::string &text);

} // namespace cli
