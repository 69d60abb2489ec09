// uvccam.dll, loaded at run time from the tool's own folder: so the log capture is in place before
// the library's first line (it writes some as it loads), and a missing or mismatched DLL is an
// error message, not a loader dialog.
#pragma once

#include <windows.h>

#include <string>

#include "uvccam.h"

// Every export the tool calls.
#define UVCCAM_CLI_EXPORTS(X)                                                                      \
    X(InitializeDShow)                                                                             \
    X(DeinitializeDShow)                                                                           \
    X(GetAvailableDevices)                                                                         \
    X(ReleaseDeviceList)                                                                           \
    X(InitializeDevice)                                                                            \
    X(DeinitializeDevice)                                                                          \
    X(StartPreview)                                                                                \
    X(StopPreview)                                                                                 \
    X(CaptureStillFrame)                                                                           \
    X(GetAverageFrameRate)                                                                         \
    X(GetImageProperty)                                                                            \
    X(SetImageProperty)                                                                            \
    X(GetCurrentImageProperty)                                                                     \
    X(GetCameraControlProperty)                                                                    \
    X(SetCameraControlProperty)                                                                    \
    X(SetBrightness)                                                                               \
    X(GetBrightness)                                                                               \
    X(SetContrast)                                                                                 \
    X(GetContrast)                                                                                 \
    X(SetSaturation)                                                                               \
    X(GetSaturation)                                                                               \
    X(SetSharpness)                                                                                \
    X(GetSharpness)                                                                                \
    X(SetGain)                                                                                     \
    X(GetGain)                                                                                     \
    X(SetGamma)                                                                                    \
    X(GetGamma)                                                                                    \
    X(SetWhiteBalance)                                                                             \
    X(GetWhiteBalance)                                                                             \
    X(SetExposure)                                                                                 \
    X(GetExposure)                                                                                 \
    X(SetAutoExposure)                                                                             \
    X(GetAutoExposure)                                                                             \
    X(SetAutoWhiteBalance)                                                                         \
    X(GetAutoWhiteBalance)                                                                         \
    X(SetLEDBrightness)                                                                            \
    X(GetLEDBrightness)                                                                            \
    X(SetLEDCurrentState)                                                                          \
    X(GetLEDCurrentState)                                                                          \
    X(SetGameMode)                                                                                 \
    X(GetGameMode)                                                                                 \
    X(SetSaveCameraSettings)                                                                       \
    X(RestoreDefault)                                                                              \
    X(GetFirmwareVersion)                                                                          \
    X(GetUniqueID)                                                                                 \
    X(SetOrlaCamSceneMode)                                                                         \
    X(GetOrlaCamSceneMode)                                                                         \
    X(SetOrlaCamEffectsMode)                                                                       \
    X(GetOrlaCamEffectsMode)                                                                       \
    X(SetOrlaCamDenoiseValue)                                                                      \
    X(GetOrlaCamDenoiseValue)                                                                      \
    X(SetOrlaCamFlipMode)                                                                          \
    X(GetOrlaCamFlipMode)                                                                          \
    X(SetOrlaCamExpRoiMode)                                                                        \
    X(GetOrlaCamExpRoiMode)                                                                        \
    X(SetOrlaCamExposureCompensation)                                                              \
    X(GetOrlaCamExposureCompensation)                                                              \
    X(SetOrlaCamFrameRateControlVal)                                                               \
    X(GetOrlaCamFrameRateControlVal)                                                               \
    X(SetOrlaAntiFlickerMode)                                                                      \
    X(GetOrlaAntiFlickerMode)                                                                      \
    X(SetOrlaCamBurstLength)                                                                       \
    X(GetOrlaCamBurstLength)

namespace cli {

// The exports, by the header's names and types: Uvccam().InitializeDevice(path).
struct Library {
#define UVCCAM_CLI_MEMBER(name) decltype(&::name) name = nullptr;
    UVCCAM_CLI_EXPORTS(UVCCAM_CLI_MEMBER)
#undef UVCCAM_CLI_MEMBER
    HMODULE module = nullptr;
    std::wstring path;
};

// Loads uvccam.dll from the folder of uvccam.exe and looks every export up; throws Failure naming
// what is missing. The library stays loaded for the life of the process.
void LoadUvccam();
const Library &Uvccam();

// The uvccam.dll the tool loads (or would load): the one beside it.
std::wstring UvccamPath();
// Its version and flavour (x86, x64), also before it is loaded. The library gives neither at run
// time yet: they are read from its file (its version resource and its PE header).
std::string DllVersion();
std::string DllFlavour();
// "uvccam.exe 1.0.0 x86, uvccam.dll 1.0.0 x86 (PATH)": the line the log's header carries.
std::string VersionsNote();

} // namespace cli
