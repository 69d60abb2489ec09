// SetImageProperty and GetCurrentImageProperty: choosing and reading a pin's stream format.
// A pin takes a new format only while unconnected, so a change stops the preview, takes the
// graph down to the capture filter, sets the format and builds the graph again.
#include <windows.h>
#include <dshow.h>

#include "com_holders.h"
#include "debug_log.h"
#include "format_text.h"
#include "graph.h"
#include "graph_objects.h"
#include "guarded_call.h"
#include "camera_stream.h"
#include "preview.h"
#include "library_state.h"
#include "video_capabilities.h"

#include <optional>

namespace {

// What differs between the two pins: their stream configuration and their log texts.
struct PinFormats {
    ComPtr<IAMStreamConfig> Camera::*config;
    const wchar_t *missingLine;
    const wchar_t *countLine;
    const wchar_t *capabilityLine;
    const wchar_t *setFormatLine;
    const wchar_t *acceptedLine;
    const wchar_t *currentSizeLine;
    bool widthFirst; // the current-size line: width then height, or height then width

    IAMStreamConfig *Config(const Camera &camera) const { return (camera.*config).Get(); }
};

const PinFormats kPinFormats[] = {
    {&Camera::pVSC, L"SetImageProperty...g_pVSC == NULL...", L"Video Preview iCount ,  iSize. ... %d  %d",
     L"Video iFormat pvi->bmiHeader. ...%d %d  %d", L"Video SetFormat 1...",
     L"Video SetFormat 2...", L"GetCurrentImageProperty Video pvi . ... %d  %d  \r\n", true},
    {&Camera::pSSC, L"SetResolution...g_pSSC == NULL...", L"Still iCount ,  iSize. ... %d  %d",
     L"Still iFormat pvi->bmiHeader. ...%d %d  %d", L"Still SetFormat 1...",
     L"Still SetFormat 2...", L"GetCurrentImageProperty Still pvi . ... %d  %d  \r\n", false},
};

// 0 is the video pin, any other value the still pin.
const PinFormats &PinOf(int32_t stillPin) { return kPinFormats[stillPin == 0 ? 0 : 1]; }

// Stops the preview and takes the graph down to the capture filter; answers the graph's state
// before the call, State_Stopped when it cannot be read.
OAFilterState StopAndTakeDown(Camera &camera)
{
    OAFilterState state = State_Stopped;
    ComPtr<IMediaControl> control;
    if (!camera.pGraph || FAILED(camera.pGraph.As(&control)))
        return state;
    control->GetState(kStateWaitMs, &state);
    if (state == State_Paused || state == State_Running) {
        StopCameraPreview(camera);
        // StopPreview leaves a paused graph paused, and a graph it did not start alone: no pin
        // may stream while the graph comes apart. Stopping a stopped graph changes nothing.
        control->Stop();
    }
    TearDownGraph(camera);
    return state;
}

// Offers the record's size to every capability of that size, in capability order, with the
// record's subtype (when its text names one) and rate, until the pin accepts one.
bool SetMatchingFormat(Camera &camera, const PinFormats &pin, const ImageProperty &record, REFERENCE_TIME interval)
{
    const CapabilityCount capabilities = CountCapabilities(pin.Config(camera));
    if (FAILED(capabilities.result))
        return false;
    DebugLog(1, pin.countLine, capabilities.count, capabilities.size);

    const GUID *requested = SubtypeForText(record.format);
    bool accepted = false;
    ForEachVideoCapability(pin.Config(camera), capabilities, [&](const VideoCapability &capability) {
        VIDEOINFOHEADER *info = capability.info;
        if (info == nullptr)
            return true;
        DebugLog(1, pin.capabilityLine, capability.index, info->bmiHeader.biHeight,
                 info->bmiHeader.biWidth);
        if (info->bmiHeader.biWidth != record.width || info->bmiHeader.biHeight != record.height)
            return true;
        // Only the subtype changes: the header keeps the capability's compression and image size.
        if (requested != nullptr)
            capability.type->subtype = *requested;
        info->AvgTimePerFrame = interval;
        DebugLog(1, pin.setFormatLine);
        if (pin.Config(camera)->SetFormat(capability.type) != S_OK)
            return true;
        DebugLog(1, pin.acceptedLine);
        accepted = true;
        return false;
    });
    return accepted;
}

} // namespace

int32_t SelectFormat(Camera &camera, int32_t stillPin, const ImageProperty *record)
{
    if (record == nullptr)
        return Failed(UVCCAM_FAILED, "SetImageProperty", Failure::NullArgument, E_POINTER);
    if (!camera.bDeviceOpen.load())
        return Failed(UVCCAM_NO_DEVICE, "SetImageProperty", Failure::NoDevice);
    // A rate of 0 has no frame interval: refused before the preview is disturbed.
    const auto interval = IntervalFromFrameRate(record->frameRate);
    if (!interval)
        return Failed(UVCCAM_FAILED, "SetImageProperty", Failure::FrameRateZero);

    const OAFilterState before = StopAndTakeDown(camera);
    const PinFormats &pin = PinOf(stillPin);
    if (pin.Config(camera) == nullptr) {
        DebugLog(1, pin.missingLine);
        return UVCCAM_FAILED;
    }
    // Without a match the graph stays down; a later selection that matches builds it again.
    if (!SetMatchingFormat(camera, pin, *record, *interval))
        return Failed(UVCCAM_FAILED, "SetImageProperty", Failure::NoSuchFormat);
    if (FAILED(BuildPreviewGraph(camera)))
        return Failed(UVCCAM_FAILED, "SetImageProperty", Failure::PreviewGraph);
    // A preview that was not running stays stopped, and the host hears -1 although the new
    // format is in force: hosts rely on 0 meaning "running again".
    if (before != State_Running)
        return Failed(UVCCAM_FAILED, "SetImageProperty", Failure::FormatSetPreviewStopped);
    StartCameraPreview(camera);
    return UVCCAM_OK;
}

int32_t ReadCurrentFormat(Camera &camera, int32_t stillPin, ImageProperty *record)
{
    if (record == nullptr)
        return Failed(UVCCAM_FAILED, "GetCurrentImageProperty", Failure::NullArgument, E_POINTER);
    const PinFormats &pin = PinOf(stillPin);
    if (pin.Config(camera) == nullptr)
        return UVCCAM_FAILED;
    MediaTypePtr type;
    if (FAILED(pin.Config(camera)->GetFormat(type.Put())) || !type)
        return UVCCAM_FAILED;
    const VIDEOINFOHEADER *info = VideoInfoOf(*type.Get());
    if (info == nullptr)
        return UVCCAM_FAILED;

    const LONG width = info->bmiHeader.biWidth;
    const LONG height = info->bmiHeader.biHeight;
    DebugLog(1, pin.currentSizeLine, pin.widthFirst ? width : height,
             pin.widthFirst ? height : width);
    if (const SubtypeText *text = TextForSubtype(type->subtype)) {
        DebugLog(1, text->currentLogLine);
        WriteFormatText(*record, text->text);
    }
    record->width = width;
    record->height = height;
    record->frameRate = FrameRateFromInterval(info->AvgTimePerFrame);
    return UVCCAM_OK;
}

extern "C" int32_t __cdecl SetImageProperty(int32_t stillPin, const ImageProperty *format)
{
    // The host's record is valid during the call only: work handed to another thread keeps a copy.
    std::optional<ImageProperty> record;
    if (format != nullptr)
        record = *format;
    return GraphExport(
        L"SetImageProperty", L"Exception SetResolution",
        [&record] {
            return !record                                     ? UVCCAM_FAILED
                   : !DefaultCamera().bDeviceOpen.load()       ? UVCCAM_NO_DEVICE
                   : !IntervalFromFrameRate(record->frameRate) ? UVCCAM_FAILED
                                                               : UVCCAM_OK;
        },
        [stillPin, record] { return SelectFormat(DefaultCamera(), stillPin, record ? &*record : nullptr); });
}

extern "C" int32_t __cdecl GetCurrentImageProperty(int32_t stillPin, ImageProperty *format)
{
    return GuardedCall(L"Exception GetCurrentImageProperty...\r\n", UVCCAM_FAILED,
                       [&] { return ReadCurrentFormat(DefaultCamera(), stillPin, format); });
}
