// GetCameraControlProperty and SetCameraControlProperty: the camera's standard UVC controls, one
// identifier space over the processing unit (IAMVideoProcAmp) and the camera terminal
// (IAMCameraControl).
#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>

#include <array>
#include <cstdint>

#include "debug_log.h"
#include "graph_objects.h"
#include "camera_stream.h"
#include "guarded_call.h"
#include "library_state.h"

namespace {

// Both interfaces share the flag values.
constexpr long kFlagsAuto = VideoProcAmp_Flags_Auto;
constexpr long kFlagsManual = VideoProcAmp_Flags_Manual;
static_assert(kFlagsAuto == CameraControl_Flags_Auto && kFlagsManual == CameraControl_Flags_Manual);

enum class ControlUnit { ProcAmp, Camera };

// Identifiers routed to the processing unit, with the property number unchanged. Every other
// identifier, 10 to 12 included, goes to the camera terminal as identifier - 14.
struct IdRange {
    int32_t first;
    int32_t last;
};
constexpr std::array<IdRange, 2> kProcAmpIds = {{
    {0, 9},   // brightness ... gain
    {13, 13}, // power-line frequency
}};
constexpr uint32_t kCameraIdBase = 14; // pan

// The header's names agree with the platform's numbering on both units.
constexpr long Number(auto id) { return static_cast<long>(id); }
static_assert(Number(UVCCAM_CONTROL_BRIGHTNESS) == Number(VideoProcAmp_Brightness) &&
              Number(UVCCAM_CONTROL_GAIN) == Number(VideoProcAmp_Gain) &&
              Number(UVCCAM_CONTROL_POWERLINE_FREQUENCY) ==
                  Number(KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY));
static_assert(Number(UVCCAM_CONTROL_PAN) - kCameraIdBase == Number(CameraControl_Pan) &&
              Number(UVCCAM_CONTROL_EXPOSURE) - kCameraIdBase == Number(CameraControl_Exposure) &&
              Number(UVCCAM_CONTROL_FOCUS) - kCameraIdBase == Number(CameraControl_Focus) &&
              Number(UVCCAM_CONTROL_SCAN_MODE) - kCameraIdBase ==
                  Number(KSPROPERTY_CAMERACONTROL_SCANMODE) &&
              Number(UVCCAM_CONTROL_PRIVACY) - kCameraIdBase ==
                  Number(KSPROPERTY_CAMERACONTROL_PRIVACY));

struct ControlRoute {
    ControlUnit unit;
    long property;
};

ControlRoute RouteControl(int32_t propertyId)
{
    for (const auto &range : kProcAmpIds)
        if (propertyId >= range.first && propertyId <= range.last)
            return {ControlUnit::ProcAmp, propertyId};
    // Modular, so the lowest identifiers wrap instead of overflowing.
    return {ControlUnit::Camera,
            static_cast<long>(static_cast<uint32_t>(propertyId) - kCameraIdBase)};
}

struct UnitTexts {
    const wchar_t *rangeFailed;
    const wchar_t *getFailed;
};
constexpr UnitTexts kProcAmpTexts = {L"GetCameraControlProperty VideoProcAmp GetRange 0x%x %d\r\n",
                                     L"GetCameraControlProperty VideoProcAmp Get 0x%x %d\r\n"};
constexpr UnitTexts kCameraTexts = {L"GetCameraControlProperty GetRange 0x%x %d\r\n",
                                    L"GetCameraControlProperty Get 0x%x %d\r\n"};

void LogFailure(const wchar_t *line, HRESULT hr)
{
    DebugLog(1, line, static_cast<unsigned>(hr), static_cast<int>(GetLastError()));
}

// IAMVideoProcAmp and IAMCameraControl have the same GetRange, Get and Set.
template <typename Unit>
int32_t ReadControl(Unit &unit, long property, const UnitTexts &texts, CameraControlInfo &info)
{
    long minimum = 0, maximum = 0, step = 0, defaultValue = 0;
    long capsFlags = kFlagsManual; // a failed range query reports a manual-only control
    HRESULT hr = unit.GetRange(property, &minimum, &maximum, &step, &defaultValue, &capsFlags);
    if (FAILED(hr))
        LogFailure(texts.rangeFailed, hr);
    info.autoSupported = capsFlags == kFlagsManual ? 0 : 1;

    long value = 0;
    long flags = 0;
    hr = unit.Get(property, &value, &flags);
    if (FAILED(hr)) {
        LogFailure(texts.getFailed, hr);
        // The code tells a host why: E_PROP_ID_UNSUPPORTED for a control the camera lacks.
        return Failed(UVCCAM_FAILED, "GetCameraControlProperty", Failure::ControlRefused, hr);
    }
    info.maximum = maximum;
    info.minimum = minimum;
    info.defaultValue = defaultValue;
    info.currentValue = value;
    info.step = step;
    info.autoEnabled = flags == kFlagsManual ? 0 : 1;
    return UVCCAM_OK;
}

// Both interfaces are required whichever one the identifier selects: the camera has both.
bool HasBothUnits(Camera &camera) { return camera.pVideoProcAmp && camera.pCameraControl; }

} // namespace

int32_t GetControl(Camera &camera, int32_t propertyId, CameraControlInfo *info)
{
    if (!camera.bDeviceOpen.load())
        return Failed(UVCCAM_NO_DEVICE, "GetCameraControlProperty", Failure::NoDevice);
    if (!HasBothUnits(camera) || info == nullptr)
        return Failed(UVCCAM_FAILED, "GetCameraControlProperty",
                      info == nullptr ? Failure::NullArgument : Failure::ControlUnits);
    const ControlRoute route = RouteControl(propertyId);
    return route.unit == ControlUnit::ProcAmp
               ? ReadControl(*camera.pVideoProcAmp.Get(), route.property, kProcAmpTexts, *info)
               : ReadControl(*camera.pCameraControl.Get(), route.property, kCameraTexts, *info);
}

int32_t SetControl(Camera &camera, int32_t propertyId, int32_t value, int32_t autoMode)
{
    if (!camera.bDeviceOpen.load())
        return Failed(UVCCAM_NO_DEVICE, "SetCameraControlProperty", Failure::NoDevice);
    if (!HasBothUnits(camera))
        return Failed(UVCCAM_FAILED, "SetCameraControlProperty", Failure::ControlUnits);
    // The value goes to the camera unchanged, in automatic mode too.
    const long flags = autoMode != 0 ? kFlagsAuto : kFlagsManual;
    const ControlRoute route = RouteControl(propertyId);
    const HRESULT hr = route.unit == ControlUnit::ProcAmp
                           ? camera.pVideoProcAmp->Set(route.property, value, flags)
                           : camera.pCameraControl->Set(route.property, value, flags);
    if (FAILED(hr)) {
        LogFailure(L"SetCameraControlProperty Set 0x%x %d\r\n", hr);
        return Failed(UVCCAM_FAILED, "SetCameraControlProperty", Failure::ControlRefused, hr);
    }
    return UVCCAM_OK;
}

extern "C" int32_t __cdecl GetCameraControlProperty(int32_t propertyId, CameraControlInfo *info)
{
    return GuardedCall(L"Exception GetCameraControlProperty...\r\n", UVCCAM_FAILED,
                       [&] { return GetControl(DefaultCamera(), propertyId, info); });
}

extern "C" int32_t __cdecl SetCameraControlProperty(int32_t propertyId, int32_t value,
                                                    int32_t autoMode)
{
    return GuardedCall(L"Exception SetCameraControlProperty...\r\n", UVCCAM_FAILED,
                       [&] { return SetControl(DefaultCamera(), propertyId, value, autoMode); });
}
