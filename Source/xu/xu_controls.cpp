// The vendor-control exports: each one hands its arguments to the engine with its table row.
#include <array>

#include "camera.h"
#include "failure_record.h"
#include "uvccam.h"
#include "xu_command_table.h"
#include "xu_transaction.h"

namespace {

// The parameter pack becomes the engine's list of values, so one template serves setters with any
// number of arguments. With none, as in SetSaveCameraSettings, the array is empty and the request
// carries only what the row itself writes.
template <typename... Value>
int32_t Set(Camera &camera, XuControlId id, Value... values)
{
    // Everything travels as 32 bits. A negative argument keeps its two's complement pattern (-2
    // becomes 0xFFFFFFFE), and the engine later sends only the low bytes that the row's request
    // width covers.
    const std::array<uint32_t, sizeof...(Value)> sent = {static_cast<uint32_t>(values)...};
    return RunSetterRow(camera, XuControlRow(id), sent);
}

// The outputs are checked before anything else, also before the device; they receive the
// reply's values in reply order, cut to their width.
template <typename... Out>
int32_t Get(Camera &camera, XuControlId id, Out *...outputs)
{
    // One null pointer among several refuses the whole call, so the host never gets a partly
    // filled set of outputs. The engine is not entered: the null-argument failure is reported even
    // with no device open.
    if ((!outputs || ...))
        return Failed(UVCCAM_FAILED, XuControlRow(id).exportName, Failure::NullArgument, E_POINTER);
    // One slot per output pointer. The engine reads no more values than there are slots, and a
    // slot that the row's reply does not cover stays 0.
    std::array<uint32_t, sizeof...(Out)> read = {};
    // Kept apart from the result because a failed call can still deliver values: a refused reply
    // does so when its row says XuOutputs::AsReplied.
    bool written = false;
    const int32_t result = RunGetterRow(camera, XuControlRow(id), read, written);
    // Without a device, or when no reply arrived, the host's variables keep what they held before
    // the call.
    if (written) {
        // A fold over the comma operator runs left to right, so the first pointer takes read[0],
        // the second read[1], and so on. The cast drops high bytes: 0x0134 stored through a
        // uint8_t pointer arrives as 0x34.
        size_t i = 0;
        ((*outputs = static_cast<Out>(read[i++])), ...);
    }
    return result;
}

} // namespace

using Id = XuControlId;

// ---- image quality ----
int32_t SetBrightness(uint8_t value) { return Set(DefaultCamera(), Id::SetBrightness, value); }
// All five pointers are required, and v1 to v5 follow the order of the values in the reply. With a
// row of the generic camera-control form they come from reply bytes 3 to 7.
int32_t GetBrightness(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4, uint8_t *v5)
{
    return Get(DefaultCamera(), Id::GetBrightness, v1, v2, v3, v4, v5);
}
int32_t SetContrast(uint8_t value) { return Set(DefaultCamera(), Id::SetContrast, value); }
int32_t GetContrast(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4, uint8_t *v5)
{
    return Get(DefaultCamera(), Id::GetContrast, v1, v2, v3, v4, v5);
}
int32_t SetSaturation(uint8_t value) { return Set(DefaultCamera(), Id::SetSaturation, value); }
int32_t GetSaturation(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4, uint8_t *v5)
{
    return Get(DefaultCamera(), Id::GetSaturation, v1, v2, v3, v4, v5);
}
int32_t SetSharpness(uint8_t value) { return Set(DefaultCamera(), Id::SetSharpness, value); }
int32_t GetSharpness(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4, uint8_t *v5)
{
    return Get(DefaultCamera(), Id::GetSharpness, v1, v2, v3, v4, v5);
}
int32_t SetGain(uint8_t value) { return Set(DefaultCamera(), Id::SetGain, value); }
int32_t GetGain(uint8_t *v1, uint8_t *v2, uint8_t *v3, uint8_t *v4, uint8_t *v5)
{
    return Get(DefaultCamera(), Id::GetGain, v1, v2, v3, v4, v5);
}
// The C++ type only limits what the host can pass. How many bytes go out is the row's request
// width, so a change of range needs both to agree.
int32_t SetGamma(uint16_t value) { return Set(DefaultCamera(), Id::SetGamma, value); }
// The pointer type and the row's reply width are separate settings: a reply value wider than 16
// bits would lose its high bytes here without an error.
int32_t GetGamma(uint16_t *v1, uint16_t *v2, uint16_t *v3, uint16_t *v4, uint16_t *v5)
{
    return Get(DefaultCamera(), Id::GetGamma, v1, v2, v3, v4, v5);
}
int32_t SetWhiteBalance(uint16_t value) { return Set(DefaultCamera(), Id::SetWhiteBalance, value); }
int32_t GetWhiteBalance(uint16_t *v1, uint16_t *v2, uint16_t *v3, uint16_t *v4, uint16_t *v5)
{
    return Get(DefaultCamera(), Id::GetWhiteBalance, v1, v2, v3, v4, v5);
}
// A signed value survives the trip through uint32_t unchanged, and the engine turns it back into
// int32_t for its log lines, so -5 is also logged as -5.
int32_t SetExposure(int32_t value) { return Set(DefaultCamera(), Id::SetExposure, value); }
int32_t GetExposure(int32_t *v1, int32_t *v2, int32_t *v3, int32_t *v4, int32_t *v5)
{
    return Get(DefaultCamera(), Id::GetExposure, v1, v2, v3, v4, v5);
}
int32_t SetAutoExposure(uint8_t state) { return Set(DefaultCamera(), Id::SetAutoExposure, state); }
// With a single pointer only the first reply value is read, even if the row describes five.
int32_t GetAutoExposure(uint8_t *state) { return Get(DefaultCamera(), Id::GetAutoExposure, state); }
int32_t SetAutoWhiteBalance(uint8_t state) { return Set(DefaultCamera(), Id::SetAutoWhiteBalance, state); }
int32_t GetAutoWhiteBalance(uint8_t *state) { return Get(DefaultCamera(), Id::GetAutoWhiteBalance, state); }

// ---- device features ----
int32_t SetLEDBrightness(uint8_t value) { return Set(DefaultCamera(), Id::SetLEDBrightness, value); }
int32_t GetLEDBrightness(uint8_t *value) { return Get(DefaultCamera(), Id::GetLEDBrightness, value); }
int32_t SetLEDCurrentState(uint8_t state) { return Set(DefaultCamera(), Id::SetLEDCurrentState, state); }
int32_t GetLEDCurrentState(uint8_t *state) { return Get(DefaultCamera(), Id::GetLEDCurrentState, state); }
int32_t SetGameMode(uint8_t mode) { return Set(DefaultCamera(), Id::SetGameMode, mode); }
int32_t GetGameMode(uint8_t *mode) { return Get(DefaultCamera(), Id::GetGameMode, mode); }
// No value is passed, so the %d in this control's log lines, where there is one, shows 0.
int32_t SetSaveCameraSettings(void) { return Set(DefaultCamera(), Id::SetSaveCameraSettings); }
// The fixed argument takes the same path as a host's value: the row's request layout places it,
// and the log lines show it as the value sent.
int32_t RestoreDefault(void) { return Set(DefaultCamera(), Id::RestoreDefault, kRestoreDefaultsArgument); }

// ---- model-specific controls ----
int32_t SetOrlaCamSceneMode(uint8_t mode) { return Set(DefaultCamera(), Id::SetOrlaCamSceneMode, mode); }
int32_t GetOrlaCamSceneMode(uint8_t *mode) { return Get(DefaultCamera(), Id::GetOrlaCamSceneMode, mode); }
int32_t SetOrlaCamEffectsMode(uint8_t mode) { return Set(DefaultCamera(), Id::SetOrlaCamEffectsMode, mode); }
int32_t GetOrlaCamEffectsMode(uint8_t *mode) { return Get(DefaultCamera(), Id::GetOrlaCamEffectsMode, mode); }
int32_t SetOrlaCamDenoiseValue(uint8_t value) { return Set(DefaultCamera(), Id::SetOrlaCamDenoiseValue, value); }
int32_t GetOrlaCamDenoiseValue(uint8_t *value) { return Get(DefaultCamera(), Id::GetOrlaCamDenoiseValue, value); }
int32_t SetOrlaCamFlipMode(uint8_t uFlipMode) { return Set(DefaultCamera(), Id::SetOrlaCamFlipMode, uFlipMode); }
int32_t GetOrlaCamFlipMode(uint8_t *mode) { return Get(DefaultCamera(), Id::GetOrlaCamFlipMode, mode); }
// The four values go out side by side in argument order, each at the row's request width. Log
// lines show p1 only, the first value sent.
int32_t SetOrlaCamExpRoiMode(uint8_t p1, uint8_t p2, uint8_t p3, uint8_t p4)
{
    return Set(DefaultCamera(), Id::SetOrlaCamExpRoiMode, p1, p2, p3, p4);
}
// p1 to p4 receive the values in the same order in which the setter sends its own, and a null in
// any of them fails the call before the camera is asked.
int32_t GetOrlaCamExpRoiMode(uint8_t *p1, uint8_t *p2, uint8_t *p3, uint8_t *p4)
{
    return Get(DefaultCamera(), Id::GetOrlaCamExpRoiMode, p1, p2, p3, p4);
}
int32_t SetOrlaCamExposureCompensation(int32_t value)
{
    return Set(DefaultCamera(), Id::SetOrlaCamExposureCompensation, value);
}
int32_t GetOrlaCamExposureCompensation(int32_t *value)
{
    return Get(DefaultCamera(), Id::GetOrlaCamExposureCompensation, value);
}
int32_t SetOrlaCamFrameRateControlVal(uint8_t value)
{
    return Set(DefaultCamera(), Id::SetOrlaCamFrameRateControlVal, value);
}
// Two values are read in one transaction, so both come from the same reply. The log line after a
// success shows v2, the last one.
int32_t GetOrlaCamFrameRateControlVal(uint8_t *v1, uint8_t *v2)
{
    return Get(DefaultCamera(), Id::GetOrlaCamFrameRateControlVal, v1, v2);
}
int32_t SetOrlaAntiFlickerMode(uint8_t mode) { return Set(DefaultCamera(), Id::SetOrlaAntiFlickerMode, mode); }
int32_t GetOrlaAntiFlickerMode(uint8_t *mode) { return Get(DefaultCamera(), Id::GetOrlaAntiFlickerMode, mode); }
int32_t SetOrlaCamBurstLength(uint8_t length) { return Set(DefaultCamera(), Id::SetOrlaCamBurstLength, length); }
int32_t GetOrlaCamBurstLength(uint8_t *length) { return Get(DefaultCamera(), Id::GetOrlaCamBurstLength, length); }
