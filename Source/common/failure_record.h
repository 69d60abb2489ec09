// The calling thread's last failure, as GetLastFailureText and GetLastFailureCode tell a host:
// which export failed, what failed in it and the platform's code. A failure site records it with
// one call; the outermost export of a thread starts each call's record afresh.
#pragma once

#include <windows.h>

#include <cstdint>

// What failed. failure_text.cpp gives each its text.
enum class Failure : uint8_t {
    None,
    NullArgument,
    NoDevice,
    NoStatusCallback,
    ComApartment,
    HostWindow,
    NoVideoDevice,
    DeviceListUnreadable,
    NoSuchCamera,
    CameraOpen,
    CameraFilter,
    PreviewGraph,
    MediaFoundation,
    VendorChannelUnreachable,
    PreviewRun,
    PreviewStop,
    PreviewNotRunning,
    NoStillCapture,
    ControlUnits,
    ControlRefused,
    FrameRateZero,
    NoSuchFormat,
    FormatSetPreviewStopped,
    FormatUnreadable,
    VendorChannelClosed,
    VendorCallFailed,
    VendorRefused,
    CameraHeld,
    BadHandle,
    BadControl,
};

struct FailureRecord {
    const char *exportName = nullptr; // null until the failing export names itself
    Failure what = Failure::None;
    HRESULT code = S_OK; // S_OK: no platform code belongs to the failure
};

// Records a failure of this thread. Inside an export the first what and code recorded stand (the
// site nearest the cause records first) and the first export name given completes them; outside
// every export (an export's checks before it enters the library) the record is replaced.
// exportName: a literal, or null where the site does not know the export (an inner routine).
void RecordFailure(const char *exportName, Failure what, HRESULT code = S_OK);

// The same, answering result, for a site that returns:
//     return Failed(UVCCAM_NO_DEVICE, "StartPreview", Failure::NoDevice);
template <typename Result>
Result Failed(Result result, const char *exportName, Failure what, HRESULT code = S_OK)
{
    RecordFailure(exportName, what, code);
    return result;
}

// An inner routine's failure with its platform code, answering that code.
inline HRESULT FailedWith(HRESULT code, Failure what)
{
    RecordFailure(nullptr, what, code);
    return code;
}

// While it lives, every failure this thread records names exportName instead of the name its site
// gives: a camera handle's export runs the flat API's routines, whose sites name the flat exports.
class FailureExportName {
public:
    explicit FailureExportName(const char *exportName);
    ~FailureExportName();
    FailureExportName(const FailureExportName &) = delete;
    FailureExportName &operator=(const FailureExportName &) = delete;

private:
    const char *const outer_;
};

// At the start of the calling thread's outermost export: the record of the call before is gone.
void StartFailureRecord();

// This thread's record as it stands.
FailureRecord LastFailure();
