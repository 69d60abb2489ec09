// GetImageProperty: the formats the open camera offers on its video pin (one record per format,
// size and listed frame rate) or its still pin (one record per format and size).
#include <windows.h>
#include <dshow.h>

#include "com_holders.h"
#include "debug_log.h"
#include "format_text.h"
#include "graph_objects.h"
#include "guarded_call.h"
#include "library_state.h"

namespace {

constexpr int kCapsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
static_assert(kCapsSize == 128, "capability entries are read as 128-byte records");

// Counting (records null) or filling (records non-null) pass over one pin's capabilities.
struct Listing {
    ImageProperty *records;
    int32_t written = 0; // records filled, or counted
    bool Counting() const { return records == nullptr; }
};

// One capability: its media type, or nothing when it cannot be read or is no FORMAT_VideoInfo.
VIDEOINFOHEADER *ReadCapability(IAMStreamConfig *config, int index, MediaTypePtr &type)
{
    VIDEO_STREAM_CONFIG_CAPS caps = {};
    if (FAILED(config->GetStreamCaps(index, type.Put(), reinterpret_cast<BYTE *>(&caps))) || !type)
        return nullptr;
    return VideoInfoOf(*type.Get());
}

// The video pin lists every frame rate of every capability, as the camera's frame-rate list for
// that capability's size gives them.
void ListVideoPin(IAMVideoControl *videoControl, Listing &listing)
{
    int count = 0;
    int size = 0;
    // A count that cannot be read is no error here: the pin then lists nothing.
    if (FAILED(g_pVSC->GetNumberOfCapabilities(&count, &size)))
        count = size = 0;
    DebugLog(1, L"GetImageProperty Video iCount : %d,iSize : %d\r\n", count, size);
    if (size != kCapsSize)
        return;

    for (int i = 0; i < count; ++i) {
        MediaTypePtr type;
        const VIDEOINFOHEADER *info = ReadCapability(g_pVSC.Get(), i, type);
        if (info == nullptr || videoControl == nullptr || !g_pCameraCapturePin)
            continue;

        const SIZE dimensions = {info->bmiHeader.biWidth, info->bmiHeader.biHeight};
        LONG rates = 0;
        TaskMemPtr<LONGLONG> intervals;
        // A list that cannot be read counts as empty.
        if (FAILED(videoControl->GetFrameRateList(g_pCameraCapturePin.Get(), i, dimensions, &rates,
                                                  intervals.Put())) ||
            intervals.Get() == nullptr || rates < 0)
            rates = 0;

        if (listing.Counting()) {
            listing.written += rates;
            continue;
        }
        for (LONG j = 0; j < rates; ++j)
            FillImageProperty(listing.records[listing.written++], *type.Get(), *info,
                              intervals[static_cast<size_t>(j)]);
        DebugLog(1, L"\r\t Get Frame rate list success \r\n");
    }
}

// The still pin lists each capability once, at its default interval. Counting answers the pin's
// whole capability count once one FORMAT_VideoInfo capability exists, so a host always supplies
// room for at least what filling writes.
int32_t ListStillPin(Listing &listing)
{
    if (!g_pSSC)
        return 0;
    int count = 0;
    int size = 0;
    HRESULT hr = g_pSSC->GetNumberOfCapabilities(&count, &size);
    if (FAILED(hr)) {
        DebugLog(1, L"CGetResolutionsList Still:: GetNumberOfCapabilities STILL failed 0x%x %d....",
                 static_cast<unsigned>(hr), static_cast<int>(GetLastError()));
        return UVCCAM_FAILED;
    }
    DebugLog(1, L"GetImageProperty Still iCount : %d,iSize : %d", count, size);
    if (size != kCapsSize)
        return 0;

    for (int i = 0; i < count; ++i) {
        MediaTypePtr type;
        const VIDEOINFOHEADER *info = ReadCapability(g_pSSC.Get(), i, type);
        if (info == nullptr)
            continue;
        if (listing.Counting()) {
            listing.written = count;
            return 0;
        }
        FillImageProperty(listing.records[listing.written++], *type.Get(), *info,
                          info->AvgTimePerFrame);
    }
    return 0;
}

int32_t ListFormats(int32_t stillPin, ImageProperty *records)
{
    if (!g_bDeviceOpen.load())
        return UVCCAM_NO_DEVICE;

    // Asked for either pin, although only the video listing uses it: a capture filter without it
    // is not the camera this library drives.
    ComPtr<IAMVideoControl> videoControl;
    if (g_pCaptureFilter && FAILED(g_pCaptureFilter.As(&videoControl))) {
        WriteDirect(L"Error IID_IAMVideoControl....\r\n");
        return UVCCAM_FAILED;
    }

    Listing listing{records};
    if (stillPin == 0) {
        if (!g_pVSC)
            return UVCCAM_FAILED;
        ListVideoPin(videoControl.Get(), listing);
    } else if (ListStillPin(listing) != 0) {
        return UVCCAM_FAILED;
    }
    return listing.Counting() ? listing.written : UVCCAM_OK;
}

} // namespace

extern "C" int32_t __cdecl GetImageProperty(int32_t stillPin, ImageProperty *records)
{
    return GuardedCall(L"Exception GetImageProperty...\r\n", UVCCAM_FAILED,
                       [&] { return ListFormats(stillPin, records); });
}
