/*
 * Finds the failure code the library logged while it handled a call. A LibraryCall notes the log
 * position and the thread when it is made; PlatformCode then takes the lines of that thread since
 * then and searches them from the last back to the first. InUse asks whether that code means a
 * camera in use.
 */
#include "call_lines.h"

#include "library_log.h"
#include "platform_errors.h"

namespace cli {

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsWordChar(char c)
{
    return IsHexDigit(c) || (c >= 'g' && c <= 'z') || (c >= 'G' && c <= 'Z') || c == '_';
}

// Characters that join an 8-digit group to a path, an instance id or a GUID.
bool Joins(char c)
{
    return c == '&' || c == '#' || c == '\\' || c == '{' || c == '}' || c == '-';
}

bool Separates(char c)
{
    return !IsWordChar(c) && !Joins(c);
}

std::optional<uint32_t> LastCodeIn(const std::string &text)
{
    std::optional<uint32_t> found;
    for (size_t at = 0; at < text.size();) {
        if (!IsHexDigit(text[at]) || (at > 0 && !Separates(text[at - 1]))) {
            ++at;
            continue;
        }
        size_t start = at;
        // The prefix does not count towards the eight digits: 0x80070005 and 80070005 give the
        // same value.
        if (text[at] == '0' && at + 1 < text.size() && (text[at + 1] == 'x' || text[at + 1] == 'X'))
            start = at + 2;
        size_t end = start;
        while (end < text.size() && IsHexDigit(text[end]))
            ++end;
        if (end - start == 8 && (end == text.size() || Separates(text[end]))) {
            const uint32_t value =
                static_cast<uint32_t>(std::stoul(text.substr(start, 8), nullptr, 16));
            // Later hits overwrite earlier ones, and 00000001 is passed over because its top bit
            // is clear.
            if ((value & 0x80000000u) != 0)
                found = value;
        }
        at = end > at ? end : at + 1;
    }
    return found;
}

} // namespace

// Has to be made before the library is called, on the thread that calls it; the range has no end,
// so later lines count too.
LibraryCall::LibraryCall() : from_(LogPosition()), thread_(GetCurrentThreadId()) {}

std::vector<std::string> LibraryCall::Texts() const
{
    std::vector<std::string> texts;
    for (LogLine &line : LogLinesSince(from_, thread_))
        texts.push_back(std::move(line.text));
    return texts;
}

std::optional<uint32_t> LibraryCall::PlatformCode() const
{
    return LastPlatformCode(Texts());
}

bool LibraryCall::InUse() const
{
    const std::optional<uint32_t> code = PlatformCode();
    return code && IsInUse(*code);
}

std::optional<uint32_t> LastPlatformCode(const std::vector<std::string> &texts)
{
    for (auto text = texts.rbegin(); text != texts.rend(); ++text)
        if (const std::optional<uint32_t> code = LastCodeIn(*text))
            return code;
    return std::nullopt;
}

} // namespace cli
