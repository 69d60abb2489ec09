/*
 * Holds a constant table with one row per vendor control and two accessors that hand it out. A row
 * joins the wire layout of a command to the exception handling of its routine and the log lines of
 * its export; it takes the layout from one of the four generic builders or spells out the fields
 * that differ. Position is the key: a control's enum value is its index, so a lookup is plain
 * array access. Two compile-time checks guard the row order and count and the placement of values
 * and status in the command buffer. Nothing here changes at run time, so the table itself needs no
 * lock and no set-up call.
 */
#include "xu_command_table.h"

namespace {

// Selector for the rows that carry an operation at byte 2, which moves their first value to byte
// 3; save-settings is the exception, with neither operation nor values. Set and get of one control
// share a command id and differ only in the operation on the wire: gamma is 0x05 both ways.
constexpr XuSelector kCamera = XU_SELECTOR_CAMERA_CONTROLS;
// Rows under this selector leave the operation out, so their values start at byte 2, and their
// status is at byte 6 whatever the values' size. Reading and writing have ids of their own, such
// as 0x07 and 0x08 for ExpRoiMode. An id has meaning only together with its selector: 0x14 is
// SetGameMode under kCamera but SetOrlaCamExposureCompensation here.
constexpr XuSelector kOrla = XU_SELECTOR_ORLA_CONTROLS;

// Status bytes under selector 7: after five values of 1, 2 or 4 bytes, or after a single state
// byte. A set command reads its status where the get command of the same control does.
[[maybe_unused]] constexpr uint8_t kStatusAfterBytes = 8;
// Five 2-byte values starting at byte 3 occupy bytes 3 to 12, and 3 + 5 * 2 = 13 is the next byte.
// The gamma and white balance setters send a single value in bytes 3 and 4 and still take their
// status from 13; working it out from the setter's own request would give 5, a byte inside the
// value area of the get reply.
constexpr uint8_t kStatusAfterWords = 13;
// The same sum with 4-byte values: 3 + 5 * 4 = 23. This is the highest byte that a row of the
// table names, so the exposure commands span 24 of the 32 bytes. The exposure setter fills only
// bytes 3 to 6 of that span.
constexpr uint8_t kStatusAfterLongs = 23;
// A single byte at 3 puts the status at 4 in both directions. The size of a setter's request does
// not decide between this and 8: SetBrightness also sends one byte at 3, but GetBrightness returns
// five, so both of them use 8. Look at the reply of the get when adding a pair.
constexpr uint8_t kStatusAfterState = 4;
// Save-settings has no operation byte; its status comes back in that place.
constexpr uint8_t kStatusOfSave = 2;

// One value, one byte wide, at byte 3, just behind the operation. The on/off style rows use it as
// request when setting and as reply when getting, which keeps both directions on the same byte; a
// change here moves both at once, and kStatusAfterState would have to follow.
constexpr XuValues kOneByteAt3 = {1, 1, 3};
// The row of GetOrlaCamFrameRateControlVal stores the address of this object, so it needs static
// storage and has to be declared ahead of kRows. The two %d take reply bytes 0 and 1, in that
// order. Unlike the generic line, the second number is read from the buffer and is not the command
// id of the row.
constexpr XuReplyTrace kFrameRateReplyTrace = {L"GetFrameRateValueOrla %d , %d \n",
                                               XuTraceArg::ReplyHead, XuTraceArg::ReplyByte1};

// Fields a row leaves out take their defaults, and two of those matter: clear defaults to All, so
// a row that must keep old bytes has to say None or First8, and operation defaults to XU_OP_NONE,
// which the selector 6 rows rely on. With None, SetGamma writes its value to bytes 3 and 4 while
// bytes 5 to 31 go out unchanged from the last reply. Values are big-endian, so a gamma of 0x1234
// travels as 0x12 at byte 3 and 0x34 at byte 4. A new control needs its enum entry and its row at
// the same position.
constexpr XuControl kRows[] = {
    // ---- image quality, selector 7 ----
    {XuControlId::SetBrightness, "SetBrightness", SetCameraControlByteCommand(0x01),
     {XuCatch::Text, L"Exception SetBrightnessValue...\r\n"},
     {.passed = L"SetBrightnessValue passed...\r\n", .failed = L"SetBrightnessValue failed...\r\n",
      .exception = L"Exception SetBrightness...\r\n"}},
    {XuControlId::GetBrightness, "GetBrightness", GetCameraControlBytesCommand(0x01),
     {XuCatch::Text, L"HID Exception GetBrightnessValue...\r\n"},
     {.passed = L" GetBrightnessValue passed...\n", .failed = L" GetBrightnessValue failed...\r\n",
      .exception = L" Exception GetBrightness...\r\n"}},

    {XuControlId::SetContrast, "SetContrast", SetCameraControlByteCommand(0x02),
     {XuCatch::Text, L"Exception SetContrastValue...\r\n"},
     {.result = L"SetContrastValue result...%d\r\n", .passed = L"SetContrastValue passed...\r\n",
      .failed = L"SetContrastValue failed...\r\n", .exception = L"Exception SetContrast...\r\n"}},
    {XuControlId::GetContrast, "GetContrast", GetCameraControlBytesCommand(0x02),
     {XuCatch::Text, L"Exception GetContrastvalue...\r\n"},
     {.passed = L"GetContrastValue passed...\r\n", .failed = L"GetContrastValue failed...\r\n",
      .exception = L"Exception GetContrast...\r\n"}},

    {XuControlId::SetSaturation, "SetSaturation", SetCameraControlByteCommand(0x03),
     {XuCatch::Text, L"Exception SetSaturationValue...\r\n"},
     {.passed = L"SetSaturationValue passed...\r\n", .failed = L"SetSaturationValue failed...\r\n",
      .exception = L"Exception SetSaturation...\r\n"}},
    {XuControlId::GetSaturation, "GetSaturation", GetCameraControlBytesCommand(0x03),
     {XuCatch::Text, L"Exception GetSaturationValue...\r\n"},
     {.passed = L"GetSaturationValue passed...\r\n", .failed = L"GetSaturationValue failed...\r\n",
      .exception = L"Exception GetSaturation...\r\n"}},

    {XuControlId::SetSharpness, "SetSharpness", SetCameraControlByteCommand(0x04),
     {XuCatch::Text, L"Exception SetSharpnessValue...\r\n"},
     {.passed = L"SetSharpnessValue passed...\r\n", .failed = L"SetSharpnessValue failed...\r\n",
      .exception = L"Exception SetSharpness...\r\n"}},
    {XuControlId::GetSharpness, "GetSharpness", GetCameraControlBytesCommand(0x04),
     {XuCatch::Text, L"Exception GetSharpnessValue...\r\n"},
     {.passed = L"GetSharpnessValue passed...\r\n", .failed = L"GetSharpnessValue failed...\r\n",
      .exception = L"Exception GetSharpness...\r\n"}},

    {XuControlId::SetGain, "SetGain", SetCameraControlByteCommand(0x08),
     {XuCatch::Text, L"Exception SetGainValue...\r\n"},
     {.passed = L"SetGainValue passed...\r\n", .failed = L"SetGainValue failed...\r\n",
      .exception = L"Exception SetGain...\r\n"}},
    {XuControlId::GetGain, "GetGain", GetCameraControlBytesCommand(0x08),
     {XuCatch::Text, L"Exception GetGainValue...\r\n"},
     {.passed = L"GetGainValue passed...\r\n", .failed = L"GetGainValue failed...\r\n",
      .exception = L"Exception GetGain...\r\n"}},

    {XuControlId::SetGamma, "SetGamma",
     {.selector = kCamera, .commandId = 0x05, .operation = XU_OP_SET, .clear = XuClear::None,
      .request = {1, 2, 3}, .statusByte = kStatusAfterWords},
     {XuCatch::Text, L"Exception SetGammaValue...\r\n"},
     {.passed = L"SetGammaValue passed...\r\n", .failed = L"SetGammaValue failed...\r\n",
      .exception = L"Exception SetGamma...\r\n"}},
    {XuControlId::GetGamma, "GetGamma",
     {.selector = kCamera, .commandId = 0x05, .operation = XU_OP_GET, .clear = XuClear::All,
      .reply = {5, 2, 3}, .statusByte = kStatusAfterWords},
     {XuCatch::Text, L"Exception GetGammaValue...\r\n"},
     {.passed = L"GetGammaValue passed...\r\n", .failed = L"GetGammaValue failed...\r\n",
      .exception = L"Exception GetGamma...\r\n"}},

    {XuControlId::SetWhiteBalance, "SetWhiteBalance",
     {.selector = kCamera, .commandId = 0x06, .operation = XU_OP_SET, .clear = XuClear::None,
      .request = {1, 2, 3}, .statusByte = kStatusAfterWords},
     {XuCatch::Text, L"Exception SetWhiteBalanceValue...\r\n"},
     {.passed = L"SetWhiteBalanceValue passed...\r\n",
      .failed = L"SetWhiteBalanceValue failed...\r\n",
      .exception = L"Exception SetWhiteBalance...\r\n"}},
    {XuControlId::GetWhiteBalance, "GetWhiteBalance",
     {.selector = kCamera, .commandId = 0x06, .operation = XU_OP_GET, .clear = XuClear::First8,
      .reply = {5, 2, 3}, .statusByte = kStatusAfterWords},
     {XuCatch::Text, L"Exception GetWhiteBalanceValue...\r\n"},
     {.passed = L"GetWhiteBalanceValue passed...\r\n",
      .failed = L"GetWhiteBalanceValue failed...\r\n",
      .exception = L"Exception GetWhiteBalance...\r\n"}},

    {XuControlId::SetExposure, "SetExposure",
     {.selector = kCamera, .commandId = 0x0B, .operation = XU_OP_SET, .clear = XuClear::None,
      .request = {1, 4, 3}, .statusByte = kStatusAfterLongs},
     {XuCatch::Text, L"Exception SetExposureValue...\r\n"},
     {.passed = L"SetExposureValue passed...\r\n", .failed = L"SetExposureValue failed...\r\n",
      .exception = L"Exception SetExposure...\r\n"}},
    {XuControlId::GetExposure, "GetExposure",
     {.selector = kCamera, .commandId = 0x0B, .operation = XU_OP_GET, .clear = XuClear::All,
      .reply = {5, 4, 3}, .statusByte = kStatusAfterLongs},
     {XuCatch::Text, L"Exception GetExposureValue...\r\n"},
     {.passed = L"GetExposureValue passed...\r\n", .failed = L"GetExposureValue failed...\r\n",
      .exception = L"Exception GetExposure...\r\n"}},

    {XuControlId::SetAutoExposure, "SetAutoExposure",
     {.selector = kCamera, .commandId = 0x0C, .operation = XU_OP_SET, .clear = XuClear::None,
      .request = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Text, L"Exception SetAutoExposureState...\r\n"},
     {.passed = L"SetAutoExposureState passed...\r\n",
      .failed = L"SetAutoExposureState failed...\r\n",
      .exception = L"Exception SetAutoExposure...\r\n"}},
    {XuControlId::GetAutoExposure, "GetAutoExposure",
     {.selector = kCamera, .commandId = 0x0C, .operation = XU_OP_GET, .clear = XuClear::All,
      .reply = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Text, L"Exception GetAutoExposureState...\r\n"},
     {.passed = L"GetAutoExposureState passed...\r\n",
      .failed = L"GetAutoExposureState failed...\r\n",
      .exception = L"Exception GetAutoExposure...\r\n"}},

    {XuControlId::SetAutoWhiteBalance, "SetAutoWhiteBalance",
     {.selector = kCamera, .commandId = 0x07, .operation = XU_OP_SET, .clear = XuClear::None,
      .request = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Text, L"Exception SetAutoWhiteBalanceState...\r\n"},
     {.passed = L"SetAutoWhiteBalanceState passed...\r\n",
      .failed = L"SetAutoWhiteBalanceState failed...\r\n",
      .exception = L"Exception SetAutoWhiteBalance...\r\n"}},
    {XuControlId::GetAutoWhiteBalance, "GetAutoWhiteBalance",
     {.selector = kCamera, .commandId = 0x07, .operation = XU_OP_GET, .clear = XuClear::First8,
      .reply = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Text, L"Exception GetAutoWhiteBalanceState...\r\n"},
     {.passed = L"GetAutoWhiteBalanceState passed...\r\n",
      .failed = L"GetAutoWhiteBalanceState failed...\r\n",
      .exception = L"Exception GetAutoWhiteBalance...\r\n"}},

    // ---- device features, selector 7 (restore-default under selector 6) ----
    {XuControlId::SetLEDBrightness, "SetLEDBrightness",
     {.selector = kCamera, .commandId = 0x0E, .operation = XU_OP_SET, .clear = XuClear::None,
      .request = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Text, L"Exception SetLEDBrightness...\r\n"},
     {.passed = L"SetLEDBrightness passed...\r\n", .failed = L"SetLEDBrightness failed...\r\n",
      .exception = L"Exception SetLEDBrightness...\r\n"}},
    {XuControlId::GetLEDBrightness, "GetLEDBrightness",
     {.selector = kCamera, .commandId = 0x0E, .operation = XU_OP_GET, .clear = XuClear::All,
      .reply = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Text, L"Exception GetLEDBrightness...\r\n"},
     {.passed = L"GetLEDBrightness passed...\r\n", .failed = L"GetLEDBrightness failed...\r\n",
      .exception = L"Exception GetLEDBrightness...\r\n"}},

    {XuControlId::SetLEDCurrentState, "SetLEDCurrentState",
     {.selector = kCamera, .commandId = 0x0D, .operation = XU_OP_SET, .clear = XuClear::None,
      .request = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Quietly},
     {.passed = L"SetLEDState passed...\r\n", .failed = L"SetLEDState failed...\r\n",
      .exception = L"Exception SetLEDState...\r\n"}},
    {XuControlId::GetLEDCurrentState, "GetLEDCurrentState",
     {.selector = kCamera, .commandId = 0x0D, .operation = XU_OP_GET, .clear = XuClear::All,
      .reply = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Text, L"Exception GetLEDState...\r\n"},
     {.passed = L"GetLEDState passed...\r\n", .failed = L"GetLEDState failed...\r\n",
      .exception = L"Exception GetLEDState...\r\n"}},

    {XuControlId::SetGameMode, "SetGameMode",
     {.selector = kCamera, .commandId = 0x14, .operation = XU_OP_SET, .clear = XuClear::None,
      .request = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Text, L"Exception SetGameControlMode...\r\n"},
     {.passed = L"SetGameMode passed...\r\n", .failed = L"SetGameMode failed...\r\n",
      .exception = L"Exception SetGameMode...\r\n"}},
    {XuControlId::GetGameMode, "GetGameMode",
     {.selector = kCamera, .commandId = 0x14, .operation = XU_OP_GET, .clear = XuClear::All,
      .reply = kOneByteAt3, .statusByte = kStatusAfterState},
     {XuCatch::Text, L"Exception GetGameControlMode...\r\n"},
     {.passed = L"GetGameMode passed...\r\n", .failed = L"GetGameMode failed...\r\n",
      .exception = L"Exception GetGameMode...\r\n"}},

    // Sends only its command: bytes 0 and 2 onward go out as the previous reply left them.
    {XuControlId::SetSaveCameraSettings, "SetSaveCameraSettings",
     {.selector = kCamera, .commandId = 0x0F, .operation = XU_OP_NONE, .clear = XuClear::None,
      .statusByte = kStatusOfSave},
     {XuCatch::Text, L"Exception SaveCameraSettings...\r\n"},
     {.passed = L"SaveCameraSettings passed...\r\n",
      .exception = L"Exception SetCameraSettings...\r\n"}},
    {XuControlId::RestoreDefault, "RestoreDefault", SetOrlaControlByteCommand(0xFF),
     {XuCatch::Text, L"Exception RestoreDefaultOrla...\r\n"},
     {.passed = L"RestoreDefault passed...\r\n", .failed = L"RestoreDefault failed...\r\n",
      .exception = L"Exception RestoreDefault...\r\n"}},

    // ---- model-specific controls, selector 6: each read command is followed by its write ----
    {XuControlId::SetOrlaCamSceneMode, "SetOrlaCamSceneMode", SetOrlaControlByteCommand(0x02),
     {XuCatch::Text, L"Exception SetSceneModeOrla...\r\n"},
     {.passed = L"SetOrlaCamSceneMode passed...\r\n",
      .failed = L"SetOrlaCamSceneMode failed...\r\n",
      .exception = L"Exception SetOrlaCamSceneMode...\r\n"}},
    {XuControlId::GetOrlaCamSceneMode, "GetOrlaCamSceneMode", GetOrlaControlByteCommand(0x01),
     {XuCatch::Text, L"Exception GetSceneModeOrla...\r\n"},
     {.passed = L"GetOrlaCamSceneMode passed...\r\n",
      .failed = L"GetOrlaCamSceneMode failed...\r\n",
      .exception = L"Exception GetOrlaCamSceneMode...\r\n"}},

    {XuControlId::SetOrlaCamEffectsMode, "SetOrlaCamEffectsMode", SetOrlaControlByteCommand(0x04),
     {XuCatch::Text, L"Exception SetSpecialEffectsOrla...\r\n"},
     {.passed = L"SetOrlaCamEffectsMode passed...\r\n",
      .failed = L"SetOrlaCamEffectsMode failed...\r\n",
      .exception = L"Exception SetOrlaCamEffectsMode...\r\n"}},
    {XuControlId::GetOrlaCamEffectsMode, "GetOrlaCamEffectsMode", GetOrlaControlByteCommand(0x03),
     {XuCatch::Text, L"Exception GetSpecialEffectsOrla...\r\n"},
     {.passed = L"GetOrlaCamEffectsMode passed...\r\n",
      .failed = L"GetOrlaCamEffectsMode failed...\r\n",
      .exception = L"Exception GetOrlaCamEffectsMode...\r\n"}},

    {XuControlId::SetOrlaCamDenoiseValue, "SetOrlaCamDenoiseValue",
     SetOrlaControlByteCommand(0x06),
     {XuCatch::Text, L"Exception SetDenoiseValueOrla...\r\n"},
     {.passed = L"SetOrlaCamDenoiseValue passed...\r\n",
      .failed = L"SetOrlaCamDenoiseValue failed...\r\n",
      .exception = L"Exception SetOrlaCamDenoiseValue...\r\n"}},
    {XuControlId::GetOrlaCamDenoiseValue, "GetOrlaCamDenoiseValue",
     GetOrlaControlByteCommand(0x05),
     {XuCatch::Text, L"Exception GetDenoiseValueOrla...\r\n"},
     {.passed = L"GetOrlaCamDenoiseValue passed...\r\n",
      .failed = L"GetOrlaCamDenoiseValue failed...\r\n",
      .exception = L"Exception GetOrlaCamDenoiseValue...\r\n"}},

    {XuControlId::SetOrlaCamFlipMode, "SetOrlaCamFlipMode", SetOrlaControlByteCommand(0x0E),
     {XuCatch::Text, L"Exception SetFlipModeOrla...\r\n"},
     {.before = L"SetOrlaCamFlipMode uFlipMode...%d\r\n",
      .passed = L"Lumora::SetOrlaCamFlipMode passed uFlipMode...%d\r\n",
      .failed = L"SetOrlaCamFlipMode failed...\r\n", .exception = nullptr}},
    {XuControlId::GetOrlaCamFlipMode, "GetOrlaCamFlipMode", GetOrlaControlByteCommand(0x0D),
     {XuCatch::Text, L"Exception GetFlipModeOrla...\r\n"},
     {.passed = L"GetOrlaCamFlipMode passed...\r\n", .failed = L"GetOrlaCamFlipMode failed...\r\n",
      .exception = L"Exception GetOrlaCamFlipMode...\r\n"}},

    {XuControlId::SetOrlaCamExpRoiMode, "SetOrlaCamExpRoiMode",
     {.selector = kOrla, .commandId = 0x08, .clear = XuClear::None, .request = {4, 1, 2},
      .statusByte = 6},
     {XuCatch::Quietly},
     {.passed = L"SetOrlaCamExpRoiMode passed...\r\n",
      .failed = L"SetOrlaCamExpRoiMode failed...\r\n",
      .exception = L"Exception SetOrlaCamExpRoiMode...\r\n"}},
    {XuControlId::GetOrlaCamExpRoiMode, "GetOrlaCamExpRoiMode",
     {.selector = kOrla, .commandId = 0x07, .clear = XuClear::None, .reply = {4, 1, 2},
      .statusByte = 6, .valueTrace = L"GetExpRoiModeOrla %d \n"},
     {XuCatch::Nothing},
     {.passed = L"GetOrlaCamExpRoiMode passed...\r\n",
      .failed = L"GetOrlaCamExpRoiMode failed...\r\n",
      .exception = L"Exception GetOrlaCamExpRoiMode...\r\n"}},

    {XuControlId::SetOrlaCamExposureCompensation, "SetOrlaCamExposureCompensation",
     {.selector = kOrla, .commandId = 0x14, .clear = XuClear::None, .request = {1, 4, 2},
      .statusByte = 6},
     {XuCatch::Text, L"Exception SetExposureCompensationOrla...\r\n"},
     {.passed = L"SetOrlaCamExposureCompensation passed...\r\n",
      .failed = L"SetOrlaCamExposureCompensation failed...\r\n",
      .exception = L"Exception SetOrlaCamExposureCompensation...\r\n"}},
    {XuControlId::GetOrlaCamExposureCompensation, "GetOrlaCamExposureCompensation",
     {.selector = kOrla, .commandId = 0x13, .clear = XuClear::None, .reply = {1, 4, 2},
      .statusByte = 6, .valueTrace = L"GetExposureCompensationOrla %d \n"},
     {XuCatch::Nothing},
     {.passed = L"GetOrlaCamExposureCompensation passed...\r\n",
      .failed = L"GetOrlaCamExposureCompensation failed...\r\n",
      .exception = L"Exception GetOrlaCamExposureCompensation...\r\n"}},

    // The write is the generic command and catches nothing; the read is written out and
    // hands its two bytes to the host only on success.
    {XuControlId::SetOrlaCamFrameRateControlVal, "SetOrlaCamFrameRateControlVal",
     SetOrlaControlByteCommand(0x16), {XuCatch::Nothing},
     {.passed = L"SetOrlaCamFrameRateControlVal passed...\r\n",
      .failed = L"SetOrlaCamFrameRateControlVal failed...\r\n",
      .exception = L"Exception SetOrlaCamFrameRateControlVal...\r\n"}},
    {XuControlId::GetOrlaCamFrameRateControlVal, "GetOrlaCamFrameRateControlVal",
     {.selector = kOrla, .commandId = 0x15, .clear = XuClear::None, .reply = {2, 1, 2},
      .statusByte = 6, .replyTrace = &kFrameRateReplyTrace},
     {XuCatch::Text, L"Exception GetFrameRateValueOrla...\r\n"},
     {.passed = L"GetOrlaCamFrameRateControlVal passed...%d\r\n",
      .failed = L"GetOrlaCamFrameRateControlVal failed...\r\n",
      .exception = L"Exception GetOrlaCamFrameRateControlVal...\r\n"},
     XuOutputs::OnSuccess},

    {XuControlId::SetOrlaAntiFlickerMode, "SetOrlaAntiFlickerMode",
     SetOrlaControlByteCommand(0x1B),
     {XuCatch::Text, L"Exception SetAntiFlickerModeOrla...\r\n"},
     {.passed = L"SetOrlaAntiFlickerMode passed...\r\n",
      .failed = L"SetOrlaAntiFlickerMode failed...\r\n",
      .exception = L"Exception SetOrlaAntiFlickerMode...\r\n"}},
    {XuControlId::GetOrlaAntiFlickerMode, "GetOrlaAntiFlickerMode",
     GetOrlaControlByteCommand(0x1A),
     {XuCatch::Text, L"Exception GetAntiFlickerModeOrla...\r\n"},
     {.passed = L"GetOrlaAntiFlickerMode passed...\r\n",
      .failed = L"GetOrlaAntiFlickerMode failed...\r\n",
      .exception = L"Exception GetOrlaAntiFlickerMode...\r\n"}},

    {XuControlId::SetOrlaCamBurstLength, "SetOrlaCamBurstLength", SetOrlaControlByteCommand(0x0A),
     {XuCatch::Text, L"Exception SetBurstLengthOrla...\r\n"},
     {.passed = L"SetOrlaCamBurstLength passed...\r\n",
      .failed = L"SetOrlaCamBurstLength failed...\r\n",
      .exception = L"Exception SetOrlaCamBurstLength...\r\n"}},
    {XuControlId::GetOrlaCamBurstLength, "GetOrlaCamBurstLength", GetOrlaControlByteCommand(0x09),
     {XuCatch::Text, L"Exception GetBurstLengthOrla...\r\n"},
     {.passed = L"GetOrlaCamBurstLength passed...\r\n",
      .failed = L"GetOrlaCamBurstLength failed...\r\n",
      .exception = L"Exception GetOrlaCamBurstLength...\r\n"}},
};

// Evaluated by the compiler, which is possible because kRows is constexpr. It needs both of its
// tests: the loop finds rows that are swapped, doubled or missing in the middle, and the final
// comparison finds a table that is too short or too long at its end.
constexpr bool RowsFollowTheirIds()
{
    // Each id is compared with its own index. If the two contrast rows changed places, index 2
    // would hold GetContrast, whose value is 3, and the check would fail; a row dropped from the
    // middle shifts all later ones and fails at the gap.
    for (size_t i = 0; i < std::size(kRows); ++i)
        if (static_cast<size_t>(kRows[i].id) != i)
            return false;
    // Without the last row, all the remaining ids would still match their indexes, so the loop
    // alone would pass. Count stands behind the last control and therefore equals the number of
    // rows required; it must stay the final enumerator.
    return std::size(kRows) == static_cast<size_t>(XuControlId::Count);
}
// XuControlRow turns an id straight into an index, so a table out of step with the enum would
// silently send one control's command for another. Stopping the build here keeps that from
// reaching a camera.
static_assert(RowsFollowTheirIds(), "one row per control, in XuControlId order");

// A value or status byte past the buffer would read or write beyond the 32 bytes.
constexpr bool FitsTheBuffer(const XuValues &values)
{
    // The sum is the index just past the last value, hence <= and not <. For exposure, {5, 4, 3}
    // gives 3 + 20 = 23, which fits; {5, 4, 12} would give exactly 32 and still fit, using bytes
    // 12 to 31. The operands are promoted to int, so large uint8_t fields cannot wrap round to a
    // small sum. An empty {} gives 0 and passes.
    return values.count <= kXuMaxValues &&
           static_cast<size_t>(values.first + values.count * values.width) <= kXuBufferBytes;
}
// Covers both directions of each row in one pass: a setter has an empty reply and a getter an
// empty request, and an empty layout passes, so no test for the kind of row is needed.
constexpr bool RowsFitTheBuffer()
{
    // The status is a single index and must be below 32, whereas the values are tested by their
    // end, which may equal 32. The width limit is separate because the buffer test alone would
    // accept one 8-byte value at byte 3, ending at 11.
    for (const XuControl &row : kRows)
        if (!FitsTheBuffer(row.command.request) || !FitsTheBuffer(row.command.reply) ||
            row.command.statusByte >= kXuBufferBytes ||
            (row.command.request.width > 4 || row.command.reply.width > 4))
            return false;
    // Only bounds and widths are proven at this point. Overlaps are not looked at: a reply of {5,
    // 2, 3} with its status at 8 would pass as well, although byte 8 is the low half of the third
    // value. The status position of a new row has to be worked out by hand.
    return true;
}
// Settles the bounds for the whole table at build time. Rows that come from the generic builders
// are checked like the written-out ones, so a changed layout in a builder is tested here too.
static_assert(RowsFitTheBuffer(), "every row stays inside the 32-byte command buffer");

} // namespace

// The span views the static array without copying it, so it and pointers to its rows stay valid
// for the life of the program. The table is constant-initialized, which makes the call usable even
// from the initializers of other static objects.
std::span<const XuControl> XuControls() { return kRows; }

// Returns a reference into the table, valid for the life of the program. GetBrightness has the
// value 1 and so yields kRows[1], command 0x01 with the get operation. The index is not checked at
// run time: id must name a real control, and Count, being one past the last row, must not be
// passed.
const XuControl &XuControlRow(XuControlId id) { return kRows[static_cast<size_t>(id)]; }
