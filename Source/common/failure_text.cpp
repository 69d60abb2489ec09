/*
 * Turns a failure record or a return code into English text by searching constant tables.
 * FailureText gets the core of its sentence from TextOf, which prefers the platform code's text to
 * that of the failed step, and then adds the export's name and the code where the record has them.
 * ReturnCodeText searches a table of its own and never looks at a record. Nothing here keeps
 * state, so threads can call in at the same time without a lock.
 */
#include "failure_text.h"

#include <strsafe.h>

#include <iterator>

#include "uvccam.h"

namespace {

// Rows are found by value, not by position, so their order is free. A Failure added to the enum
// needs a row here, or its text falls back to "failed".
struct WhatText {
    Failure what;
    const wchar_t *text;
};

// What each failure says, in the words of a host's developer.
constexpr WhatText kWhatTexts[] = {
    {Failure::None, L""},
    {Failure::NullArgument, L"a required argument is null"},
    {Failure::NoDevice, L"no camera is open"},
    {Failure::NoStatusCallback, L"no status callback is stored (InitializeDShow stores it)"},
    {Failure::ComApartment,
     L"COM cannot enter the single-threaded apartment on this thread (it is in the "
     L"multithreaded one)"},
    {Failure::HostWindow, L"the host window cannot be subclassed (a window of another process?)"},
    {Failure::NoVideoDevice, L"no video input device is attached"},
    {Failure::DeviceListUnreadable, L"the properties of a video input device cannot be read"},
    {Failure::NoSuchCamera, L"no supported camera has that device path"},
    {Failure::CameraOpen, L"the camera could not be opened"},
    {Failure::CameraFilter, L"the camera's capture filter could not be set up"},
    {Failure::PreviewGraph, L"the preview graph could not be built"},
    {Failure::MediaFoundation,
     L"Media Foundation is not available (Windows N editions need the Media Feature Pack)"},
    {Failure::VendorChannelUnreachable,
     L"the camera is open, but its vendor channel (extension unit) cannot be reached"},
    {Failure::PreviewRun, L"the preview would not run"},
    {Failure::PreviewStop, L"the preview would not stop"},
    {Failure::PreviewNotRunning, L"the preview is not running"},
    {Failure::NoStillCapture, L"the camera has no still capture"},
    {Failure::ControlUnits, L"the camera answers no standard controls"},
    {Failure::ControlRefused, L"the camera refused the control"},
    {Failure::FrameRateZero, L"a frame rate of 0 names no format"},
    {Failure::NoSuchFormat, L"the pin has no format of that size (the preview stays stopped)"},
    {Failure::FormatSetPreviewStopped,
     L"the format is set, but the preview was not running before (it stays stopped)"},
    {Failure::FormatUnreadable, L"the pin's formats cannot be read"},
    {Failure::VendorChannelClosed, L"the camera's vendor channel (extension unit) is not open"},
    {Failure::VendorCallFailed, L"the vendor command could not be sent to the camera"},
    {Failure::VendorRefused, L"the camera refused the vendor command"},
    {Failure::CameraHeld, L"the camera is open in this process already (a camera handle holds it)"},
    {Failure::BadHandle, L"the camera handle is not one of an open camera"},
    {Failure::BadControl, L"no such vendor control, or not that many values for it"},
};

// A matching row replaces the text of the failed step, so a code belongs here only if its text
// holds true whichever step met it.
struct CodeText {
    HRESULT code;
    const wchar_t *text;
};

// Platform codes that say more than the step that met them. A camera that another application
// holds answers its second client with one of the first five, depending on its driver.
constexpr CodeText kCodeTexts[] = {
    {HRESULT_FROM_WIN32(ERROR_NO_SYSTEM_RESOURCES), L"the camera is in use by another application"},
    {HRESULT_FROM_WIN32(ERROR_BUSY), L"the camera is in use by another application"},
    {HRESULT_FROM_WIN32(ERROR_DEVICE_IN_USE), L"the camera is in use by another application"},
    {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), L"the camera is in use by another application"},
    {static_cast<HRESULT>(0xC00D3704), // MF_E_HW_MFT_FAILED_START_STREAMING
     L"the camera is in use by another application"},
    {HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED), L"the camera is no longer connected"},
    {HRESULT_FROM_WIN32(ERROR_DEVICE_REMOVED), L"the camera is no longer connected"},
    {E_ACCESSDENIED, L"access to the camera is denied (see the camera privacy settings)"},
};

struct ReturnText {
    int32_t code;
    const wchar_t *text;
};

constexpr ReturnText kReturnTexts[] = {
    {UVCCAM_OK, L"success"},
    {UVCCAM_FAILED, L"failed"},
    {UVCCAM_NO_DEVICE, L"no camera is open"},
    {UVCCAM_NOT_RUNNING, L"the preview is not running"},
    {UVCCAM_MISSING, L"a required argument or the status callback is missing"},
    {UVCCAM_NO_FRAME, L"no preview frame has come yet"},
};

// CameraOpen with 0x800705AA gives "the camera is in use by another application":
// ERROR_NO_SYSTEM_RESOURCES is 1450, or 0x5AA, and HRESULT_FROM_WIN32 puts 0x8007 in front.
// CameraOpen with E_FAIL matches no code row and gives "the camera could not be opened".
const wchar_t *TextOf(const FailureRecord &record)
{
    // A null argument is what the host passed, whatever code goes with it.
    if (record.what != Failure::NullArgument)
        for (const CodeText &entry : kCodeTexts)
            if (entry.code == record.code)
                return entry.text;
    // Reached for a null argument, for a code without a row, and for S_OK, which has no row
    // either.
    for (const WhatText &entry : kWhatTexts)
        if (entry.what == record.what)
            return entry.text;
    // Only a Failure without a row gets here. The result is never null, so FailureText can format
    // it unchecked.
    return L"failed";
}

} // namespace

void FailureText(const FailureRecord &record, wchar_t (&text)[kFailureTextChars])
{
    // Set before the early return, so the caller gets a terminated string even when there is no
    // failure.
    text[0] = L'\0';
    if (record.what == Failure::None)
        return;
    const wchar_t *what = TextOf(record);
    // Counted in characters, not bytes, as the StringCch functions expect. They cut a text that is
    // too long and still terminate it, which is why their results can be ignored below.
    const size_t chars = std::size(text);
    // %S: the export's name is a narrow literal.
    if (record.exportName != nullptr && record.code != S_OK)
        (void)StringCchPrintfW(text, chars, L"%S: %s (0x%08X)", record.exportName, what,
                               static_cast<unsigned>(record.code));
    else if (record.exportName != nullptr)
        (void)StringCchPrintfW(text, chars, L"%S: %s", record.exportName, what);
    else if (record.code != S_OK)
        (void)StringCchPrintfW(text, chars, L"%s (0x%08X)", what,
                               static_cast<unsigned>(record.code));
    else
        (void)StringCchCopyW(text, chars, what);
}

const wchar_t *ReturnCodeText(int32_t code)
{
    for (const ReturnText &entry : kReturnTexts)
        if (entry.code == code)
            return entry.text;
    // An unknown code gets a text as well, so CopyText can measure the result without a null
    // check.
    return L"not a return code of the library";
}
