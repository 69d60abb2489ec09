// The exports that tell a host about the library itself: texts for return codes and failures,
// the log callback, the version. They take no lock and touch no camera.
#include <windows.h>

#include <cwchar>

#include "failure_record.h"
#include "failure_text.h"
#include "log_hook.h"
#include "uvccam.h"

namespace {

// Copies as much of text as fits with its terminator; answers the characters the whole text
// needs with its terminator.
int32_t CopyText(const wchar_t *text, wchar_t *buffer, int32_t bufferChars)
{
    if (bufferChars < 0)
        return UVCCAM_FAILED;
    const size_t needed = std::wcslen(text) + 1;
    if (buffer != nullptr && bufferChars > 0) {
        const size_t copied = needed <= static_cast<size_t>(bufferChars)
                                  ? needed - 1
                                  : static_cast<size_t>(bufferChars) - 1;
        std::wmemcpy(buffer, text, copied);
        buffer[copied] = L'\0';
    }
    return static_cast<int32_t>(needed);
}

} // namespace

extern "C" int32_t __cdecl GetReturnCodeText(int32_t code, wchar_t *buffer, int32_t bufferChars)
{
    return CopyText(ReturnCodeText(code), buffer, bufferChars);
}

extern "C" int32_t __cdecl GetLastFailureText(wchar_t *buffer, int32_t bufferChars)
{
    wchar_t text[kFailureTextChars];
    FailureText(LastFailure(), text);
    return CopyText(text, buffer, bufferChars);
}

extern "C" int32_t __cdecl GetLastFailureCode()
{
    const FailureRecord record = LastFailure();
    return record.what == Failure::None ? 0 : static_cast<int32_t>(record.code);
}

extern "C" int32_t __cdecl SetLogCallback(LogCallback callback, void *context, int32_t level)
{
    return RegisterLogCallback(callback, context, level);
}

extern "C" int32_t __cdecl GetLibraryVersion(LibraryVersion *version)
{
    if (version == nullptr)
        return UVCCAM_FAILED;
    version->major = UVCCAM_BUILD_VERSION_MAJOR;
    version->minor = UVCCAM_BUILD_VERSION_MINOR;
    version->patch = UVCCAM_BUILD_VERSION_PATCH;
    version->flavour = sizeof(void *) == 8 ? UVCCAM_FLAVOUR_X64 : UVCCAM_FLAVOUR_X86;
    return UVCCAM_OK;
}
