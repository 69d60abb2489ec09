// The vendor controls as data: one row per exported control function. A row says what goes on
// the wire (selector, command, clear mode, where the values and the status sit), what its routine
// catches and what the export logs. One engine (xu_transaction.h) runs any row; where two
// controls behave differently, the difference is a field here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "xu_protocol.h"

// What a transaction zeroes in camera.xuBuffer before it writes its request bytes. The bytes it
// neither zeroes nor writes go out as the previous reply left them.
enum class XuClear : uint8_t { All, First8, None };

// count values of width bytes each, big-endian, the first at byte first.
struct XuValues {
    uint8_t count = 0;
    uint8_t width = 0;
    uint8_t first = 0;
};
constexpr size_t kXuMaxValues = 5;

// A line logged right after the GET, whatever it returned, with two arguments.
enum class XuTraceArg : uint8_t { ReplyHead, ReplyByte1, CommandId };
struct XuReplyTrace {
    const wchar_t *format;
    XuTraceArg first;
    XuTraceArg second;
};

// What the generic forms log after every reply: reply byte 0 and the command.
inline constexpr XuReplyTrace kGenericReplyTrace = {
    L"GetVideoControlRequestTRV %d for control %d \n", XuTraceArg::ReplyHead,
    XuTraceArg::CommandId};

struct XuCommand {
    XuSelector selector = XU_SELECTOR_CAMERA_CONTROLS;
    uint8_t commandId = 0;
    XuOperation operation = XU_OP_NONE; // written at byte 2 unless XU_OP_NONE
    XuClear clear = XuClear::All;
    XuValues request{};                         // the values a setter sends
    XuValues reply{};                           // the values a getter hands back
    uint8_t statusByte = 0;                     // reply byte that must be 1
    const XuReplyTrace *replyTrace = nullptr;   // null: the transaction is written out, no line
    const wchar_t *valueTrace = nullptr;        // logged with the first value read; null: none
};

// The four generic forms: all 32 bytes cleared, the reply line logged.
constexpr XuCommand SetCameraControlByteCommand(uint8_t commandId)
{
    return {XU_SELECTOR_CAMERA_CONTROLS, commandId, XU_OP_SET, XuClear::All, {1, 1, 3}, {}, 8,
            &kGenericReplyTrace, nullptr};
}
constexpr XuCommand GetCameraControlBytesCommand(uint8_t commandId)
{
    return {XU_SELECTOR_CAMERA_CONTROLS, commandId, XU_OP_GET, XuClear::All, {}, {5, 1, 3}, 8,
            &kGenericReplyTrace, nullptr};
}
constexpr XuCommand SetOrlaControlByteCommand(uint8_t commandId)
{
    return {XU_SELECTOR_ORLA_CONTROLS, commandId, XU_OP_NONE, XuClear::All, {1, 1, 2}, {}, 6,
            &kGenericReplyTrace, nullptr};
}
constexpr XuCommand GetOrlaControlByteCommand(uint8_t commandId)
{
    return {XU_SELECTOR_ORLA_CONTROLS, commandId, XU_OP_NONE, XuClear::All, {}, {1, 1, 2}, 6,
            &kGenericReplyTrace, nullptr};
}

// Where an exception inside a control's routine ends.
enum class XuCatch : uint8_t {
    Text,    // the routine writes its exception text to the debugger output and fails
    Quietly, // the routine fails without a text
    Nothing, // the routine catches nothing: the export's own catch takes it
};

struct XuRoutine {
    XuCatch catches = XuCatch::Text;
    const wchar_t *exceptionText = nullptr; // with XuCatch::Text, straight to the debugger output
};

// The export's lines, all through DebugLog. A %d in before or passed takes the value sent
// (setters) or the last value read (getters); one in result takes the routine's result, 1 or 0.
struct XuLines {
    const wchar_t *before = nullptr; // ahead of everything, also of the device check
    const wchar_t *result = nullptr; // after the routine, ahead of passed or failed
    const wchar_t *passed = nullptr;
    const wchar_t *failed = nullptr;    // null: the export fails without a line
    const wchar_t *exception = nullptr; // null: an exception ends the call without a line
};

// When a getter's outputs receive the reply's values.
enum class XuOutputs : uint8_t {
    AsReplied, // as soon as the reply arrived, also when its status refuses
    OnSuccess, // only when the status byte says success
};

enum class XuControlId : uint8_t {
    SetBrightness, GetBrightness, SetContrast, GetContrast, SetSaturation, GetSaturation,
    SetSharpness, GetSharpness, SetGain, GetGain, SetGamma, GetGamma,
    SetWhiteBalance, GetWhiteBalance, SetExposure, GetExposure,
    SetAutoExposure, GetAutoExposure, SetAutoWhiteBalance, GetAutoWhiteBalance,
    SetLEDBrightness, GetLEDBrightness, SetLEDCurrentState, GetLEDCurrentState,
    SetGameMode, GetGameMode, SetSaveCameraSettings, RestoreDefault,
    SetOrlaCamSceneMode, GetOrlaCamSceneMode, SetOrlaCamEffectsMode, GetOrlaCamEffectsMode,
    SetOrlaCamDenoiseValue, GetOrlaCamDenoiseValue, SetOrlaCamFlipMode, GetOrlaCamFlipMode,
    SetOrlaCamExpRoiMode, GetOrlaCamExpRoiMode,
    SetOrlaCamExposureCompensation, GetOrlaCamExposureCompensation,
    SetOrlaCamFrameRateControlVal, GetOrlaCamFrameRateControlVal,
    SetOrlaAntiFlickerMode, GetOrlaAntiFlickerMode, SetOrlaCamBurstLength, GetOrlaCamBurstLength,
    Count
};

struct XuControl {
    XuControlId id;
    const char *exportName;
    XuCommand command;
    XuRoutine routine;
    XuLines lines;
    XuOutputs outputs = XuOutputs::AsReplied;
};

// RestoreDefault sends this at byte 2 under its command 0xFF.
constexpr uint8_t kRestoreDefaultsArgument = 1;

// Every row, in XuControlId order.
std::span<const XuControl> XuControls();

const XuControl &XuControlRow(XuControlId id);
