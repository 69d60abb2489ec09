// GetImageProperty: the formats the open camera offers on its video pin (one record per format,
// size and listed frame rate) or its still pin (one record per format and size).
#include <windows.h>
#include <dshow.h>

#include "com_holders.h"
#include "debug_log.h"
#include "format_text.h"
#include "graph_objects.h"
#include "camera_stream.h"
#include "guarded_call.h"
#include "library_state.h"
#include "video_capabilities.h"

namespace {

// Counting (records null) or filling (records non-null) pass over one pin's capabilities.
struct Listing {
    ImageProperty *records;
    int32_t written = 0; // records filled, or counted
    bool Counting() const { return records == nullptr; }
};

// The video pin lists every frame rate of every capability, as the camera's frame-rate list for
// that capability's size gives them.
void ListVideoPin(Camera &camera, IAMVideoControl *videoControl, Listing &listing)
{
    // A count that cannot be read is no error here: the pin then lists nothing.
    const CapabilityCount capabilities = CountCapabilities(camera.pVSC.Get());
    DebugLog(1, L"GetImageProperty Video iCount : %d,iSize : %d\r\n", capabilities.count,
             capabilities.size);
    ForEachVideoCapability(camera.pVSC.Get(), capabilities, [&](const VideoCapability &capability) {
        const VIDEOINFOHEADER *info = capability.info;
        if (info == nullptr || videoControl == nullptr || !camera.pCameraCapturePin)
            return true;

        const SIZE dimensions = {info->bmiHeader.biWidth, info->bmiHeader.biHeight};
        LONG rates = 0;
        TaskMemPtr<LONGLONG> intervals;
        // A list that cannot be read counts as empty.
        if (FAILED(videoControl->GetFrameRateList(camera.pCameraCapturePin.Get(), capability.index,
                                                  dimensions, &rates, intervals.Put())) ||
            intervals.Get() == nullptr || rates < 0)
            rates = 0;

        if (listing.Counting()) {
            listing.written += rates;
            return true;
        }
        for (LONG j = 0; j < rates; ++j)
            FillImageProperty(listing.records[listing.written++], *capability.type, *info,
                              intervals[static_cast<size_t>(j)]);
        DebugLog(1, L"\r\t Get Frame rate list success \r\n");
        return true;
    });
}

// The still pin lists each capability once, at its default interval. Counting answers the pin's
// whole capability count once one FORMAT_VideoInfo capability exists, so a host always supplies
// room for at least what filling writes.
int32_t ListStillPin(Camera &camera, Listing &listing)
{
    if (!camera.pSSC)
        return 0;
    const CapabilityCount capabilities = CountCapabilities(camera.pSSC.Get());
    if (FAILED(capabilities.result)) {
        DebugLog(1, L"CGetResolutionsList Still:: GetNumberOfCapabilities STILL failed 0x%x %d....",
                 static_cast<unsigned>(capabilities.result), static_cast<int>(GetLastError()));
        return UVCCAM_FAILED;
    }
    DebugLog(1, L"GetImageProperty Still iCount : %d,iSize : %d", capabilities.count,
             capabilities.size);
    ForEachVideoCapability(camera.pSSC.Get(), capabilities, [&](const VideoCapability &capability) {
        if (capability.info == nullptr)
            return true;
        if (listing.Counting()) {
            listing.written = capabilities.count;
            return false;
        }
        FillImageProperty(listing.records[listing.written++], *capability.type, *capability.info,
                          capability.info->AvgTimePerFrame);
        return true;
    });
    return 0;
}

} // namespace

int32_t ListFormats(Camera &camera, int32_t stillPin, ImageProperty *records)
{
    if (!camera.bDeviceOpen.load())
        return Failed(UVCCAM_NO_DEVICE, "GetImageProperty", Failure::NoDevice);

    // Asked for either pin, although only the video listing uses it: a capture filter without it
    // is not the camera this library drives.
    ComPtr<IAMVideoControl> videoControl;
    if (camera.pCaptureFilter && FAILED(camera.pCaptureFilter.As(&videoControl))) {
        WriteDirect(L"Error IID_IAMVideoControl....\r\n");
        return UVCCAM_FAILED;
    }

    Listing listing{records};
    if (stillPin == 0) {
        if (!camera.pVSC)
            return UVCCAM_FAILED;
        ListVideoPin(camera, videoControl.Get(), listing);
    } else if (ListStillPin(camera, listing) != 0) {
        return UVCCAM_FAILED;
    }
    return listing.Counting() ? listing.written : UVCCAM_OK;
}

extern "C" int32_t __cdecl GetImageProperty(int32_t stillPin, ImageProperty *records)
{
    return GuardedCall(L"Exception GetImageProperty...\r\n", UVCCAM_FAILED,
                       [&] { return ListFormats(DefaultCamera(), stillPin, records); });
}
