#include "errors.h"

#include <vector>

#include "library.h"
#include "platform_errors.h"
#include "text.h"
#include "uvccam.h"

namespace cli {

namespace {

// A text of the library's diagnostics exports, which answer the characters the whole text needs.
template <typename Ask> std::string LibraryText(Ask ask)
{
    std::vector<wchar_t> buffer(256);
    for (;;) {
        const int32_t needed = ask(buffer.data(), static_cast<int32_t>(buffer.size()));
        if (needed <= 0)
            return std::string();
        if (static_cast<size_t>(needed) <= buffer.size())
            return Utf8(buffer.data());
        buffer.resize(static_cast<size_t>(needed));
    }
}

// The part of the library's failure text that the tool's line does not already say: without the
// export's name when it is the one the line names, and without the code, which the line puts in
// words.
std::string FailureWhat(const char *exportName, const LibraryFailure &failure)
{
    std::string what = failure.text;
    const std::string prefix = std::string(exportName) + ": ";
    if (what.compare(0, prefix.size(), prefix) == 0)
        what.erase(0, prefix.size());
    if (failure.code != 0) {
        const std::string code = Format(" (0x%08X)", failure.code);
        if (what.size() >= code.size() &&
            EqualsIgnoringCase(what.substr(what.size() - code.size()), code))
            what.erase(what.size() - code.size());
    }
    return what;
}

} // namespace

std::string LibraryErrorText(int32_t code)
{
    return LibraryText(
        [code](wchar_t *buffer, int32_t chars) { return Uvccam().GetReturnCodeText(code, buffer, chars); });
}

LibraryFailure LastLibraryFailure()
{
    LibraryFailure failure;
    failure.code = static_cast<uint32_t>(Uvccam().GetLastFailureCode());
    failure.text = LibraryText(
        [](wchar_t *buffer, int32_t chars) { return Uvccam().GetLastFailureText(buffer, chars); });
    return failure;
}

Failure LibraryFailureLine(const char *exportName, int32_t code, const LibraryFailure &failure,
                           const std::string &meaning)
{
    const uint32_t platform = failure.code;
    const bool inUse = platform != 0 && IsInUse(platform);
    const std::string inWords = platform != 0 ? "; " + HresultInWords(platform) : std::string();
    std::string why;
    if (inUse)
        why = Format("the camera is in use by another application: 0x%08x", platform);
    else if (!meaning.empty())
        why = meaning + inWords;
    else if (!failure.text.empty())
        why = FailureWhat(exportName, failure) + inWords;
    else
        why = LibraryErrorText(code) + (code == UVCCAM_FAILED ? "; --log shows why" : "");
    return Failure(Format("%s answered %d (%s)", exportName, static_cast<int>(code), why.c_str()),
                   inUse);
}

void LibraryFailed(const char *exportName, int32_t code, const LibraryFailure &failure,
                   const std::string &meaning)
{
    throw LibraryFailureLine(exportName, code, failure, meaning);
}

} // namespace cli
