/*
 * Turns a failed library call into the single line a command ends with. LibraryFailed joins the
 * export's name, its answer and a reason, then throws a Failure. The reason draws on the caller's
 * meaning, the platform code found in the call's lines and the table in LibraryErrorText.
 */
#include "errors.h"

#include "platform_errors.h"
#include "text.h"
#include "uvccam.h"

namespace cli {

std::string LibraryErrorText(int32_t code)
{
    switch (code) {
    case UVCCAM_OK:
        return "done";
    case UVCCAM_FAILED:
        return "failed";
    case UVCCAM_NO_DEVICE:
        return "no camera open";
    case UVCCAM_NOT_RUNNING:
        return "the preview is not running";
    case UVCCAM_MISSING:
        return "a callback or an argument is missing";
    default:
        return "an unexpected answer";
    }
}

void LibraryFailed(const char *exportName, int32_t code, const LibraryCall *call,
                   const std::string &meaning)
{
    const std::optional<uint32_t> platform =
        call != nullptr ? call->PlatformCode() : std::optional<uint32_t>();
    // The in-use test comes first, so it overrides even a meaning the caller gave. A plain
    // UVCCAM_FAILED with neither reads "failed; --log shows why".
    std::string why;
    if (platform && IsInUse(*platform))
        why = Format("the camera is in use by another application: 0x%08x", *platform);
    else if (!meaning.empty())
        why = platform ? meaning + "; " + HresultInWords(*platform) : meaning;
    else if (platform)
        why = LibraryErrorText(code) + " with " + HresultInWords(*platform) + "; --log shows more";
    else
        why = LibraryErrorText(code) + (code == UVCCAM_FAILED ? "; --log shows why" : "");
    throw Failure(Format("%s answered %d (%s)", exportName, static_cast<int>(code), why.c_str()),
                  platform && IsInUse(*platform));
}

} // namespace cli
