#include "errors.h"

#include "text.h"
#include "uvccam.h"

namespace cli {

namespace {

// The header's meaning of each return code.
const char *Meaning(int32_t code)
{
    switch (code) {
    case UVCCAM_FAILED:
        return "failed; --log shows why";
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

} // namespace

void LibraryFailed(const char *exportName, int32_t code, const char *meaning)
{
    throw Failure(Format("%s answered %d (%s)", exportName, static_cast<int>(code),
                         meaning != nullptr ? meaning : Meaning(code)));
}

void Check(const char *exportName, int32_t code)
{
    if (code != UVCCAM_OK)
        LibraryFailed(exportName, code);
}

} // namespace cli
