/*
 * Turns the text of arguments into checked numbers and says why a number does not suit a control.
 * The optional-returning parser does the strict reading, and the two argument functions build on
 * it, turning its empty result into a UsageError that quotes the text. The limit check works on a
 * number already parsed and returns words instead of throwing, so its caller decides what a misfit
 * means. Nothing here keeps state between calls.
 */
#include "numbers.h"

#include "errors.h"
#include "text.h"

namespace cli {

std::optional<int64_t> ParseInteger(const std::string &text, int64_t minimum, int64_t maximum)
{
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        if (minimum >= 0)
            return std::nullopt; // not even "-0" where no value is negative
        at = 1;
    }
    // No digits at all: the text is empty or just "-".
    if (at == text.size())
        return std::nullopt;
    // Far beyond every range the tool asks for, and well inside int64_t.
    constexpr uint64_t kLimit = 1ull << 40;
    // Holds the digits without their sign. It is at most 2^40 before each step, so times ten plus
    // a digit stays far inside uint64_t, however long the text is.
    uint64_t magnitude = 0;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        if (magnitude > kLimit)
            return std::nullopt;
    }
    const int64_t value =
        negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

int64_t IntegerArgument(const std::string &text, const char *what, int64_t minimum,
                        int64_t maximum)
{
    const std::optional<int64_t> value = ParseInteger(text, minimum, maximum);
    if (!value)
        throw UsageError(Format("%s takes a whole number from %lld to %lld, not '%s'", what,
                                static_cast<long long>(minimum), static_cast<long long>(maximum),
                                text.c_str()));
    return *value;
}

std::string LimitProblem(const ValueLimits &limits, int64_t value)
{
    const char *whose = limits.camera ? "the camera's range" : "the range of its values";
    if (value < limits.minimum || value > limits.maximum)
        return Format("outside %s %lld to %lld", whose, static_cast<long long>(limits.minimum),
                      static_cast<long long>(limits.maximum));
    // The test for a step above 1 also keeps a step of 0 out of the remainder. Steps count from
    // the minimum, not from zero: with minimum 2800 and step 10, 4605 leaves 5, so below is 4600
    // and above is 4610.
    if (limits.step > 1 && (value - limits.minimum) % limits.step != 0) {
        const int64_t below = value - (value - limits.minimum) % limits.step;
        const int64_t above = below + limits.step;
        // The upper neighbour can lie past the maximum. From 0 to 25 in steps of 10, 23 gives 20
        // and 30, and only 20 is offered.
        return above <= limits.maximum
                   ? Format("not on the camera's steps of %lld from %lld (%lld and %lld are)",
                            static_cast<long long>(limits.step),
                            static_cast<long long>(limits.minimum), static_cast<long long>(below),
                            static_cast<long long>(above))
                   : Format("not on the camera's steps of %lld from %lld (%lld is)",
                            static_cast<long long>(limits.step),
                            static_cast<long long>(limits.minimum), static_cast<long long>(below));
    }
    return std::string();
}

FrameSize FrameSizeArgument(const std::string &text)
{
    // The split is at the first x. In "640x480x2" the second part is "480x2", which ParseInteger
    // refuses. Without an x both numbers stay empty and the same error follows.
    const size_t x = text.find_first_of("xX");
    std::optional<int64_t> width, height;
    if (x != std::string::npos) {
        width = ParseInteger(text.substr(0, x), 1, 65535);
        height = ParseInteger(text.substr(x + 1), 1, 65535);
    }
    if (!width || !height)
        throw UsageError(Format("a frame size is WIDTHxHEIGHT, for example 640x480, not '%s'",
                                text.c_str()));
    return {static_cast<int32_t>(*width), static_cast<int32_t>(*height)};
}

} // namespace cli
