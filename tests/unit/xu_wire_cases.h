// What each vendor-control export must put on the wire and hand back, written down from the
// camera's protocol independently of the library's command table, so a wrong row shows up as a
// failing case. Shared by the unit tests (fake node) and the end-to-end tests (virtual camera).
//
// Before including, define XU_EXPORT(name) to give the export's name and its address: the unit
// tests link the library and take the address; a host looks the name up in the DLL instead.
#pragma once

#include <windows.h>
#include <strsafe.h>

#include <cstdint>
#include <string>
#include <vector>

#include "uvccam.h"

#ifndef XU_EXPORT
#error "define XU_EXPORT(name) before including xu_wire_cases.h"
#endif

// What the request starts from before the control writes its bytes.
enum class XuStart {
    // SetBrightness, for example, writes bytes 1 to 3 and sends 0 in the other 29.
    Zeros,         // all 32 bytes cleared
    // SetGamma, for example, writes bytes 1 to 4; byte 0 and bytes 5 to 31 go out as the last
    // reply left them. The expected request therefore depends on what ran before.
    Previous,      // nothing cleared: the previous reply as it was left
    // GetWhiteBalance, for example, writes bytes 1 and 2 and sends 0 in byte 0 and bytes 3 to 7,
    // while bytes 8 to 31 keep their old content.
    PreviousFrom8, // bytes 0 to 7 cleared, the rest from the previous reply
};

// Where an exception inside the transaction ends up.
enum class XuCatchSeen {
    // Rows of this kind give the text in routineException. SetOrlaCamSceneMode, for example, logs
    // its routine's exception line and then its ordinary failed line; the text in exportException
    // does not appear.
    RoutineText, // the routine's text straight to the debugger output, then the failure line
    // routineException is null in these rows, SetLEDCurrentState and SetOrlaCamExpRoiMode.
    RoutineQuiet, // the failure line only
    // routineException is null here as well, and the text to look for is exportException.
    // GetOrlaCamExpRoiMode is such a row.
    Export,       // the export's exception line (or nothing, for an export without one)
};

// One request byte with its position, counted from 0. The position must stay below 32, because
// XuExpectedRequest uses it as an index without a check.
struct XuByte {
    uint8_t at;
    uint8_t value;
};

// One row of the table. The rows are filled by position and XU_EXPORT supplies the first two
// members, so the order here is fixed by the table. Several neighbours are small integers or bools
// that convert into each other, so a field added in the middle can shift values without a compile
// error; add it to all rows at the same place.
struct XuWireCase {
    const char *name;
    // Kept without its type so that exports of different signatures fit in one table. CallXuSetter
    // and CallXuGetter cast it back, guided by the counts and widths of the row.
    void *address; // null: look the name up
    bool setter;
    // Held as 32-bit patterns and narrowed at the call. A negative argument is stored in two's
    // complement: -2 stands here as 0xFFFFFFFE.
    std::vector<uint32_t> arguments; // setters
    // CallXuSetter reads this just for setters with one argument. It is 0 for getters and for
    // setters without arguments.
    uint8_t argumentWidth;           // setters: bytes per argument
    ULONG selector;
    XuStart start;
    // The first entry is the command at byte 1 in each row, and XuCommandOf relies on that. Bytes
    // not listed here follow from start.
    std::vector<XuByte> written; // the request bytes the control writes
    // On selector 7 the status of a control with outputs comes right behind them, and its setter
    // uses the same place. Five outputs from byte 3 end at byte 7, 12 or 22 for widths 1, 2 and 4,
    // which puts the status at 8, 13 or 23; a single one-byte output puts it at 4. Saving the
    // settings uses 2, and the selector 6 rows all use 6.
    uint8_t statusAt;
    // Output i starts at outputFirst + i * outputWidth. GetGamma has 5, 2 and 3, so its third
    // value (i = 2) is in bytes 7 and 8. Setters have 0 in all three.
    uint8_t outputCount, outputWidth, outputFirst; // getters: the reply values handed back
    // False just for GetOrlaCamFrameRateControlVal. Setter rows hold true, which has no effect on
    // them as they have no outputs.
    bool writesOnRefusal;                          // getters
    // The two numbers are reply byte 0 and the command. Every row with true here starts from
    // Zeros, but the reverse does not hold: GetGamma clears all bytes and has false.
    bool genericReplyLine; // logs "GetVideoControlRequestTRV %d for control %d \n"
    // Passed through XuFormat, so a text without %d comes out unchanged. Two rows use the number:
    // SetOrlaCamFlipMode and GetOrlaCamFrameRateControlVal. Spacing and line ends differ between
    // rows and are part of what is expected, such as the leading space in GetBrightness.
    const wchar_t *passed; // %d: the first argument (setters) or the last output (getters)
    // SetSaveCameraSettings is the one row with null: a refused save returns its failure without a
    // line of its own.
    const wchar_t *failed; // null: none
    XuCatchSeen catchSeen;
    // Often names the inner routine and not the export: SetOrlaCamSceneMode expects
    // SetSceneModeOrla here.
    const wchar_t *routineException; // with RoutineText
    // Null just for SetOrlaCamFlipMode.
    const wchar_t *exportException;  // null: the export ends an exception quietly
};

inline std::string XuCaseName(const XuWireCase &c) { return c.name; }

// Fills in the one number a log line may carry. Formats without %d ignore the argument, so callers
// need not tell the two kinds apart.
inline std::wstring XuFormat(const wchar_t *format, int value)
{
    // StringCchPrintfW cuts a text that does not fit and still terminates it, so ignoring its
    // result leaves a valid string of at most 511 characters.
    wchar_t text[512] = {};
    (void)StringCchPrintfW(text, 512, format, value);
    return text;
}

namespace xu_cases {

// Requests on this selector share one command between reading and writing. Byte 2 tells them
// apart, 1 for get and 2 for set, and the value follows from byte 3. Saving the settings is the
// exception: it sends the command alone.
constexpr ULONG kCamera = 7;
// Here reading and writing have commands of their own, the getter's one below the setter's: scene
// mode is read with 0x01 and written with 0x02. Values start at byte 2, as no byte is spent on the
// direction. RestoreDefault has no getter and sends 0xFF with 0x01.
constexpr ULONG kOrla = 6;

} // namespace xu_cases

// One case per vendor export that runs through the command buffer (all but the firmware
// version and the unique identifier, which have cases of their own). The setters' values lie
// inside the virtual camera's ranges, so its firmware accepts them.
inline std::vector<XuWireCase> XuWireCases()
{
    using namespace xu_cases;
    const XuCatchSeen text = XuCatchSeen::RoutineText;
    const XuCatchSeen quiet = XuCatchSeen::RoutineQuiet;
    const XuCatchSeen exportLevel = XuCatchSeen::Export;
    // How to read a row, with GetGamma: no arguments and width 0, selector 7, all bytes cleared,
    // command 0x05 with 1 for get, status at byte 13, five outputs of two bytes from byte 3,
    // outputs written on refusal, no generic reply line, and then the log texts around the place
    // where an exception is caught.
    return {
        // image quality: 8-bit range controls, the generic forms
        {XU_EXPORT(SetBrightness), true, {0xA5}, 1, kCamera, XuStart::Zeros,
         {{1, 0x01}, {2, 2}, {3, 0xA5}}, 8, 0, 0, 0, true, true,
         L"SetBrightnessValue passed...\r\n", L"SetBrightnessValue failed...\r\n", text,
         L"Exception SetBrightnessValue...\r\n", L"Exception SetBrightness...\r\n"},
        {XU_EXPORT(GetBrightness), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x01}, {2, 1}}, 8,
         5, 1, 3, true, true, L" GetBrightnessValue passed...\n",
         L" GetBrightnessValue failed...\r\n", text, L"HID Exception GetBrightnessValue...\r\n",
         L" Exception GetBrightness...\r\n"},
        {XU_EXPORT(SetContrast), true, {0x3C}, 1, kCamera, XuStart::Zeros,
         {{1, 0x02}, {2, 2}, {3, 0x3C}}, 8, 0, 0, 0, true, true,
         L"SetContrastValue passed...\r\n", L"SetContrastValue failed...\r\n", text,
         L"Exception SetContrastValue...\r\n", L"Exception SetContrast...\r\n"},
        {XU_EXPORT(GetContrast), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x02}, {2, 1}}, 8, 5,
         1, 3, true, true, L"GetContrastValue passed...\r\n", L"GetContrastValue failed...\r\n",
         text, L"Exception GetContrastvalue...\r\n", L"Exception GetContrast...\r\n"},
        {XU_EXPORT(SetSaturation), true, {0x40}, 1, kCamera, XuStart::Zeros,
         {{1, 0x03}, {2, 2}, {3, 0x40}}, 8, 0, 0, 0, true, true,
         L"SetSaturationValue passed...\r\n", L"SetSaturationValue failed...\r\n", text,
         L"Exception SetSaturationValue...\r\n", L"Exception SetSaturation...\r\n"},
        {XU_EXPORT(GetSaturation), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x03}, {2, 1}}, 8,
         5, 1, 3, true, true, L"GetSaturationValue passed...\r\n",
         L"GetSaturationValue failed...\r\n", text, L"Exception GetSaturationValue...\r\n",
         L"Exception GetSaturation...\r\n"},
        {XU_EXPORT(SetSharpness), true, {0x05}, 1, kCamera, XuStart::Zeros,
         {{1, 0x04}, {2, 2}, {3, 0x05}}, 8, 0, 0, 0, true, true,
         L"SetSharpnessValue passed...\r\n", L"SetSharpnessValue failed...\r\n", text,
         L"Exception SetSharpnessValue...\r\n", L"Exception SetSharpness...\r\n"},
        {XU_EXPORT(GetSharpness), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x04}, {2, 1}}, 8,
         5, 1, 3, true, true, L"GetSharpnessValue passed...\r\n",
         L"GetSharpnessValue failed...\r\n", text, L"Exception GetSharpnessValue...\r\n",
         L"Exception GetSharpness...\r\n"},
        {XU_EXPORT(SetGain), true, {0x21}, 1, kCamera, XuStart::Zeros,
         {{1, 0x08}, {2, 2}, {3, 0x21}}, 8, 0, 0, 0, true, true, L"SetGainValue passed...\r\n",
         L"SetGainValue failed...\r\n", text, L"Exception SetGainValue...\r\n",
         L"Exception SetGain...\r\n"},
        {XU_EXPORT(GetGain), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x08}, {2, 1}}, 8, 5, 1,
         3, true, true, L"GetGainValue passed...\r\n", L"GetGainValue failed...\r\n", text,
         L"Exception GetGainValue...\r\n", L"Exception GetGain...\r\n"},

        // image quality: 16- and 32-bit range controls and the two automatic modes, written out
        {XU_EXPORT(SetGamma), true, {0x012C}, 2, kCamera, XuStart::Previous,
         {{1, 0x05}, {2, 2}, {3, 0x01}, {4, 0x2C}}, 13, 0, 0, 0, true, false,
         L"SetGammaValue passed...\r\n", L"SetGammaValue failed...\r\n", text,
         L"Exception SetGammaValue...\r\n", L"Exception SetGamma...\r\n"},
        {XU_EXPORT(GetGamma), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x05}, {2, 1}}, 13, 5,
         2, 3, true, false, L"GetGammaValue passed...\r\n", L"GetGammaValue failed...\r\n", text,
         L"Exception GetGammaValue...\r\n", L"Exception GetGamma...\r\n"},
        {XU_EXPORT(SetWhiteBalance), true, {0x0FA0}, 2, kCamera, XuStart::Previous,
         {{1, 0x06}, {2, 2}, {3, 0x0F}, {4, 0xA0}}, 13, 0, 0, 0, true, false,
         L"SetWhiteBalanceValue passed...\r\n", L"SetWhiteBalanceValue failed...\r\n", text,
         L"Exception SetWhiteBalanceValue...\r\n", L"Exception SetWhiteBalance...\r\n"},
        {XU_EXPORT(GetWhiteBalance), false, {}, 0, kCamera, XuStart::PreviousFrom8,
         {{1, 0x06}, {2, 1}}, 13, 5, 2, 3, true, false, L"GetWhiteBalanceValue passed...\r\n",
         L"GetWhiteBalanceValue failed...\r\n", text, L"Exception GetWhiteBalanceValue...\r\n",
         L"Exception GetWhiteBalance...\r\n"},
        {XU_EXPORT(SetExposure), true, {0x00001388}, 4, kCamera, XuStart::Previous,
         {{1, 0x0B}, {2, 2}, {3, 0x00}, {4, 0x00}, {5, 0x13}, {6, 0x88}}, 23, 0, 0, 0, true,
         false, L"SetExposureValue passed...\r\n", L"SetExposureValue failed...\r\n", text,
         L"Exception SetExposureValue...\r\n", L"Exception SetExposure...\r\n"},
        {XU_EXPORT(GetExposure), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x0B}, {2, 1}}, 23,
         5, 4, 3, true, false, L"GetExposureValue passed...\r\n",
         L"GetExposureValue failed...\r\n", text, L"Exception GetExposureValue...\r\n",
         L"Exception GetExposure...\r\n"},
        {XU_EXPORT(SetAutoExposure), true, {0x01}, 1, kCamera, XuStart::Previous,
         {{1, 0x0C}, {2, 2}, {3, 0x01}}, 4, 0, 0, 0, true, false,
         L"SetAutoExposureState passed...\r\n", L"SetAutoExposureState failed...\r\n", text,
         L"Exception SetAutoExposureState...\r\n", L"Exception SetAutoExposure...\r\n"},
        {XU_EXPORT(GetAutoExposure), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x0C}, {2, 1}},
         4, 1, 1, 3, true, false, L"GetAutoExposureState passed...\r\n",
         L"GetAutoExposureState failed...\r\n", text, L"Exception GetAutoExposureState...\r\n",
         L"Exception GetAutoExposure...\r\n"},
        {XU_EXPORT(SetAutoWhiteBalance), true, {0x00}, 1, kCamera, XuStart::Previous,
         {{1, 0x07}, {2, 2}, {3, 0x00}}, 4, 0, 0, 0, true, false,
         L"SetAutoWhiteBalanceState passed...\r\n", L"SetAutoWhiteBalanceState failed...\r\n",
         text, L"Exception SetAutoWhiteBalanceState...\r\n",
         L"Exception SetAutoWhiteBalance...\r\n"},
        {XU_EXPORT(GetAutoWhiteBalance), false, {}, 0, kCamera, XuStart::PreviousFrom8,
         {{1, 0x07}, {2, 1}}, 4, 1, 1, 3, true, false, L"GetAutoWhiteBalanceState passed...\r\n",
         L"GetAutoWhiteBalanceState failed...\r\n", text,
         L"Exception GetAutoWhiteBalanceState...\r\n", L"Exception GetAutoWhiteBalance...\r\n"},

        // device features
        {XU_EXPORT(SetLEDBrightness), true, {0x40}, 1, kCamera, XuStart::Previous,
         {{1, 0x0E}, {2, 2}, {3, 0x40}}, 4, 0, 0, 0, true, false,
         L"SetLEDBrightness passed...\r\n", L"SetLEDBrightness failed...\r\n", text,
         L"Exception SetLEDBrightness...\r\n", L"Exception SetLEDBrightness...\r\n"},
        {XU_EXPORT(GetLEDBrightness), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x0E}, {2, 1}},
         4, 1, 1, 3, true, false, L"GetLEDBrightness passed...\r\n",
         L"GetLEDBrightness failed...\r\n", text, L"Exception GetLEDBrightness...\r\n",
         L"Exception GetLEDBrightness...\r\n"},
        {XU_EXPORT(SetLEDCurrentState), true, {0x02}, 1, kCamera, XuStart::Previous,
         {{1, 0x0D}, {2, 2}, {3, 0x02}}, 4, 0, 0, 0, true, false, L"SetLEDState passed...\r\n",
         L"SetLEDState failed...\r\n", quiet, nullptr, L"Exception SetLEDState...\r\n"},
        {XU_EXPORT(GetLEDCurrentState), false, {}, 0, kCamera, XuStart::Zeros,
         {{1, 0x0D}, {2, 1}}, 4, 1, 1, 3, true, false, L"GetLEDState passed...\r\n",
         L"GetLEDState failed...\r\n", text, L"Exception GetLEDState...\r\n",
         L"Exception GetLEDState...\r\n"},
        {XU_EXPORT(SetGameMode), true, {0x01}, 1, kCamera, XuStart::Previous,
         {{1, 0x14}, {2, 2}, {3, 0x01}}, 4, 0, 0, 0, true, false, L"SetGameMode passed...\r\n",
         L"SetGameMode failed...\r\n", text, L"Exception SetGameControlMode...\r\n",
         L"Exception SetGameMode...\r\n"},
        {XU_EXPORT(GetGameMode), false, {}, 0, kCamera, XuStart::Zeros, {{1, 0x14}, {2, 1}}, 4, 1,
         1, 3, true, false, L"GetGameMode passed...\r\n", L"GetGameMode failed...\r\n", text,
         L"Exception GetGameControlMode...\r\n", L"Exception GetGameMode...\r\n"},
        {XU_EXPORT(SetSaveCameraSettings), true, {}, 0, kCamera, XuStart::Previous, {{1, 0x0F}},
         2, 0, 0, 0, true, false, L"SaveCameraSettings passed...\r\n", nullptr, text,
         L"Exception SaveCameraSettings...\r\n", L"Exception SetCameraSettings...\r\n"},
        {XU_EXPORT(RestoreDefault), true, {}, 0, kOrla, XuStart::Zeros, {{1, 0xFF}, {2, 0x01}},
         6, 0, 0, 0, true, true, L"RestoreDefault passed...\r\n", L"RestoreDefault failed...\r\n",
         text, L"Exception RestoreDefaultOrla...\r\n", L"Exception RestoreDefault...\r\n"},

        // model-specific controls
        {XU_EXPORT(SetOrlaCamSceneMode), true, {0x03}, 1, kOrla, XuStart::Zeros,
         {{1, 0x02}, {2, 0x03}}, 6, 0, 0, 0, true, true, L"SetOrlaCamSceneMode passed...\r\n",
         L"SetOrlaCamSceneMode failed...\r\n", text, L"Exception SetSceneModeOrla...\r\n",
         L"Exception SetOrlaCamSceneMode...\r\n"},
        {XU_EXPORT(GetOrlaCamSceneMode), false, {}, 0, kOrla, XuStart::Zeros, {{1, 0x01}}, 6, 1,
         1, 2, true, true, L"GetOrlaCamSceneMode passed...\r\n",
         L"GetOrlaCamSceneMode failed...\r\n", text, L"Exception GetSceneModeOrla...\r\n",
         L"Exception GetOrlaCamSceneMode...\r\n"},
        {XU_EXPORT(SetOrlaCamEffectsMode), true, {0x04}, 1, kOrla, XuStart::Zeros,
         {{1, 0x04}, {2, 0x04}}, 6, 0, 0, 0, true, true, L"SetOrlaCamEffectsMode passed...\r\n",
         L"SetOrlaCamEffectsMode failed...\r\n", text, L"Exception SetSpecialEffectsOrla...\r\n",
         L"Exception SetOrlaCamEffectsMode...\r\n"},
        {XU_EXPORT(GetOrlaCamEffectsMode), false, {}, 0, kOrla, XuStart::Zeros, {{1, 0x03}}, 6, 1,
         1, 2, true, true, L"GetOrlaCamEffectsMode passed...\r\n",
         L"GetOrlaCamEffectsMode failed...\r\n", text, L"Exception GetSpecialEffectsOrla...\r\n",
         L"Exception GetOrlaCamEffectsMode...\r\n"},
        {XU_EXPORT(SetOrlaCamDenoiseValue), true, {0x09}, 1, kOrla, XuStart::Zeros,
         {{1, 0x06}, {2, 0x09}}, 6, 0, 0, 0, true, true, L"SetOrlaCamDenoiseValue passed...\r\n",
         L"SetOrlaCamDenoiseValue failed...\r\n", text, L"Exception SetDenoiseValueOrla...\r\n",
         L"Exception SetOrlaCamDenoiseValue...\r\n"},
        {XU_EXPORT(GetOrlaCamDenoiseValue), false, {}, 0, kOrla, XuStart::Zeros, {{1, 0x05}}, 6,
         1, 1, 2, true, true, L"GetOrlaCamDenoiseValue passed...\r\n",
         L"GetOrlaCamDenoiseValue failed...\r\n", text, L"Exception GetDenoiseValueOrla...\r\n",
         L"Exception GetOrlaCamDenoiseValue...\r\n"},
        {XU_EXPORT(SetOrlaCamFlipMode), true, {0x02}, 1, kOrla, XuStart::Zeros,
         {{1, 0x0E}, {2, 0x02}}, 6, 0, 0, 0, true, true,
         L"Lumora::SetOrlaCamFlipMode passed uFlipMode...%d\r\n",
         L"SetOrlaCamFlipMode failed...\r\n", text, L"Exception SetFlipModeOrla...\r\n", nullptr},
        {XU_EXPORT(GetOrlaCamFlipMode), false, {}, 0, kOrla, XuStart::Zeros, {{1, 0x0D}}, 6, 1, 1,
         2, true, true, L"GetOrlaCamFlipMode passed...\r\n", L"GetOrlaCamFlipMode failed...\r\n",
         text, L"Exception GetFlipModeOrla...\r\n", L"Exception GetOrlaCamFlipMode...\r\n"},
        {XU_EXPORT(SetOrlaCamExpRoiMode), true, {0x11, 0x22, 0x33, 0x44}, 1, kOrla,
         XuStart::Previous, {{1, 0x08}, {2, 0x11}, {3, 0x22}, {4, 0x33}, {5, 0x44}}, 6, 0, 0, 0,
         true, false, L"SetOrlaCamExpRoiMode passed...\r\n", L"SetOrlaCamExpRoiMode failed...\r\n",
         quiet, nullptr, L"Exception SetOrlaCamExpRoiMode...\r\n"},
        {XU_EXPORT(GetOrlaCamExpRoiMode), false, {}, 0, kOrla, XuStart::Previous, {{1, 0x07}}, 6,
         4, 1, 2, true, false, L"GetOrlaCamExpRoiMode passed...\r\n",
         L"GetOrlaCamExpRoiMode failed...\r\n", exportLevel, nullptr,
         L"Exception GetOrlaCamExpRoiMode...\r\n"},
        {XU_EXPORT(SetOrlaCamExposureCompensation), true, {static_cast<uint32_t>(-2)}, 4, kOrla,
         XuStart::Previous, {{1, 0x14}, {2, 0xFF}, {3, 0xFF}, {4, 0xFF}, {5, 0xFE}}, 6, 0, 0, 0,
         true, false, L"SetOrlaCamExposureCompensation passed...\r\n",
         L"SetOrlaCamExposureCompensation failed...\r\n", text,
         L"Exception SetExposureCompensationOrla...\r\n",
         L"Exception SetOrlaCamExposureCompensation...\r\n"},
        {XU_EXPORT(GetOrlaCamExposureCompensation), false, {}, 0, kOrla, XuStart::Previous,
         {{1, 0x13}}, 6, 1, 4, 2, true, false, L"GetOrlaCamExposureCompensation passed...\r\n",
         L"GetOrlaCamExposureCompensation failed...\r\n", exportLevel, nullptr,
         L"Exception GetOrlaCamExposureCompensation...\r\n"},
        {XU_EXPORT(SetOrlaCamFrameRateControlVal), true, {0x1E}, 1, kOrla, XuStart::Zeros,
         {{1, 0x16}, {2, 0x1E}}, 6, 0, 0, 0, true, true,
         L"SetOrlaCamFrameRateControlVal passed...\r\n",
         L"SetOrlaCamFrameRateControlVal failed...\r\n", exportLevel, nullptr,
         L"Exception SetOrlaCamFrameRateControlVal...\r\n"},
        {XU_EXPORT(GetOrlaCamFrameRateControlVal), false, {}, 0, kOrla, XuStart::Previous,
         {{1, 0x15}}, 6, 2, 1, 2, false, false,
         L"GetOrlaCamFrameRateControlVal passed...%d\r\n",
         L"GetOrlaCamFrameRateControlVal failed...\r\n", text,
         L"Exception GetFrameRateValueOrla...\r\n",
         L"Exception GetOrlaCamFrameRateControlVal...\r\n"},
        {XU_EXPORT(SetOrlaAntiFlickerMode), true, {0x02}, 1, kOrla, XuStart::Zeros,
         {{1, 0x1B}, {2, 0x02}}, 6, 0, 0, 0, true, true, L"SetOrlaAntiFlickerMode passed...\r\n",
         L"SetOrlaAntiFlickerMode failed...\r\n", text, L"Exception SetAntiFlickerModeOrla...\r\n",
         L"Exception SetOrlaAntiFlickerMode...\r\n"},
        {XU_EXPORT(GetOrlaAntiFlickerMode), false, {}, 0, kOrla, XuStart::Zeros, {{1, 0x1A}}, 6,
         1, 1, 2, true, true, L"GetOrlaAntiFlickerMode passed...\r\n",
         L"GetOrlaAntiFlickerMode failed...\r\n", text, L"Exception GetAntiFlickerModeOrla...\r\n",
         L"Exception GetOrlaAntiFlickerMode...\r\n"},
        {XU_EXPORT(SetOrlaCamBurstLength), true, {0x08}, 1, kOrla, XuStart::Zeros,
         {{1, 0x0A}, {2, 0x08}}, 6, 0, 0, 0, true, true, L"SetOrlaCamBurstLength passed...\r\n",
         L"SetOrlaCamBurstLength failed...\r\n", text, L"Exception SetBurstLengthOrla...\r\n",
         L"Exception SetOrlaCamBurstLength...\r\n"},
        {XU_EXPORT(GetOrlaCamBurstLength), false, {}, 0, kOrla, XuStart::Zeros, {{1, 0x09}}, 6, 1,
         1, 2, true, true, L"GetOrlaCamBurstLength passed...\r\n",
         L"GetOrlaCamBurstLength failed...\r\n", text, L"Exception GetBurstLengthOrla...\r\n",
         L"Exception GetOrlaCamBurstLength...\r\n"},
    };
}

// ---- calling a case's export with the signature its arguments and outputs imply ----

inline int32_t CallXuSetter(const XuWireCase &c, void *address)
{
    const auto &a = c.arguments;
    // The count is looked at before the width: four arguments are all single bytes, and the width
    // then matters just for one argument. A row with two or three arguments would need a case of
    // its own, since the code below passes a[0] alone.
    switch (a.size()) {
    case 0:
        // Each cast must name the export's real parameters and calling convention. Calling through
        // a pointer of another function type is undefined behaviour, and the compiler cannot check
        // it because the address has lost its type.
        return reinterpret_cast<int32_t(UVCCAM_CALL *)()>(address)();
    case 4:
        return reinterpret_cast<int32_t(UVCCAM_CALL *)(uint8_t, uint8_t, uint8_t, uint8_t)>(
            address)(static_cast<uint8_t>(a[0]), static_cast<uint8_t>(a[1]),
                     static_cast<uint8_t>(a[2]), static_cast<uint8_t>(a[3]));
    default:
        break;
    }
    switch (c.argumentWidth) {
    case 1:
        return reinterpret_cast<int32_t(UVCCAM_CALL *)(uint8_t)>(address)(
            static_cast<uint8_t>(a[0]));
    case 2:
        return reinterpret_cast<int32_t(UVCCAM_CALL *)(uint16_t)>(address)(
            static_cast<uint16_t>(a[0]));
    // Width 4 is passed signed, so the stored 0xFFFFFFFE reaches SetOrlaCamExposureCompensation as
    // -2.
    default:
        return reinterpret_cast<int32_t(UVCCAM_CALL *)(int32_t)>(address)(
            static_cast<int32_t>(a[0]));
    }
}

// Calls a getter; outputs[i] receive what the export wrote, widened. Outputs hold sentinel
// before the call, and the output at nullAt (if any) is passed as a null pointer.
template <typename T>
int32_t CallXuGetterAs(const XuWireCase &c, void *address, uint32_t *outputs, T sentinel,
                       int nullAt)
{
    // Five is the largest output count in the table. Elements beyond the row's own count are
    // neither passed nor copied out, except in the default case, which passes all five.
    T values[5] = {sentinel, sentinel, sentinel, sentinel, sentinel};
    T *p[5];
    // With nullAt at -1 no index matches, and every output gets a real address.
    for (int i = 0; i < 5; ++i)
        p[i] = i == nullAt ? nullptr : &values[i];
    int32_t result = 0;
    switch (c.outputCount) {
    case 1:
        result = reinterpret_cast<int32_t(UVCCAM_CALL *)(T *)>(address)(p[0]);
        break;
    case 2:
        result = reinterpret_cast<int32_t(UVCCAM_CALL *)(T *, T *)>(address)(p[0], p[1]);
        break;
    case 4:
        result = reinterpret_cast<int32_t(UVCCAM_CALL *)(T *, T *, T *, T *)>(address)(
            p[0], p[1], p[2], p[3]);
        break;
    // Stands for five outputs. A row with three would land here and call its export with too many
    // pointers, so another count needs its own case.
    default:
        result = reinterpret_cast<int32_t(UVCCAM_CALL *)(T *, T *, T *, T *, T *)>(address)(
            p[0], p[1], p[2], p[3], p[4]);
        break;
    }
    // The output passed as null is copied too: its slot was never reachable for the export, so it
    // reports the sentinel. The caller's array needs room for outputCount values. A negative
    // 32-bit value keeps its bits, -2 becoming 0xFFFFFFFE, which is the form XuExpectedOutputs
    // produces.
    for (int i = 0; i < c.outputCount; ++i)
        outputs[i] = static_cast<uint32_t>(values[i]);
    return result;
}

inline int32_t CallXuGetter(const XuWireCase &c, void *address, uint32_t *outputs,
                            int nullAt = -1)
{
    // The width picks the pointer type, which has to match the export's parameters: a wider export
    // called with narrower slots would write past them. Width 4 is signed, as in the exposure
    // controls.
    switch (c.outputWidth) {
    case 1:
        return CallXuGetterAs<uint8_t>(c, address, outputs, 0x5A, nullAt);
    case 2:
        return CallXuGetterAs<uint16_t>(c, address, outputs, 0x5A5A, nullAt);
    default:
        return CallXuGetterAs<int32_t>(c, address, outputs, 0x5A5A5A5A, nullAt);
    }
}

// The sentinel CallXuGetter leaves in an output the export did not write.
inline uint32_t XuSentinel(const XuWireCase &c)
{
    // Must agree with the values CallXuGetter passes for each width. The 4-byte one is positive as
    // a signed number, so widening leaves it as it is.
    return c.outputWidth == 1 ? 0x5Au : c.outputWidth == 2 ? 0x5A5Au : 0x5A5A5A5Au;
}

// ---- what the wire must show ----

// The request a control's SET must carry, given what the buffer held before (the previous reply).
inline std::vector<BYTE> XuExpectedRequest(const XuWireCase &c, const BYTE (&previous)[32])
{
    // The parameter is a reference to an array of exactly 32 bytes, so a buffer of another size
    // does not compile and this copy stays in bounds.
    std::vector<BYTE> request(previous, previous + 32);
    // The number of leading bytes to clear. With a previous buffer of 0x40 + i, GetWhiteBalance
    // clears 8 and then writes two: the request is 0x00, 0x06, 0x01, five zeros, and 0x48 onwards
    // from the old content.
    const size_t cleared = c.start == XuStart::Zeros ? 32 : c.start == XuStart::PreviousFrom8 ? 8 : 0;
    for (size_t i = 0; i < cleared; ++i)
        request[i] = 0;
    // Written after the clearing, which would otherwise wipe the command and the values.
    for (const XuByte &b : c.written)
        request[b.at] = b.value;
    return request;
}

// The values a getter must hand back from a reply: big-endian, in reply order.
inline std::vector<uint32_t> XuExpectedOutputs(const XuWireCase &c, const BYTE *reply)
{
    std::vector<uint32_t> values;
    // The reply must reach at least to outputFirst + outputCount * outputWidth, which is 23 bytes
    // for GetExposure. A setter has no outputs and gets an empty vector.
    for (int i = 0; i < c.outputCount; ++i) {
        uint32_t v = 0;
        // Each step moves the bytes read so far up by eight bits. With the reply bytes 0x83 and
        // 0x84 at positions 3 and 4, GetGamma's first value becomes 0x83 and then 0x8384.
        for (int b = 0; b < c.outputWidth; ++b)
            v = (v << 8) | reply[c.outputFirst + i * c.outputWidth + b];
        values.push_back(v);
    }
    return values;
}

// Needs a row with at least one written byte and the command in first place, for front() on an
// empty vector is undefined. For SetOrlaCamFlipMode it gives 0x0E, which the generic reply line
// shows as 14.
inline uint8_t XuCommandOf(const XuWireCase &c) { return c.written.front().value; }
