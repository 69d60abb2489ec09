// The camera's extension-unit firmware: the 32-byte command protocol of selectors 1, 2, 6 and 7,
// with the control state behind it. Pure: no COM, no locking (the device serialises calls).
//
// A SET carries a command; the firmware runs it at once and keeps the reply, which the next GET
// of the same selector brings back (one pending reply per selector, as a UVC control holds its
// own buffer). Selector 1 (firmware version) answers a GET alone and refuses a SET.
//
// Reply layouts (multi-byte values big-endian):
//   selector 7 range controls: byte 1 command, byte 2 operation, from byte 3 five values of the
//     control's width in the order current, minimum, maximum, default, step; status at 3 + 5w.
//     A SET (operation 2) of a value outside minimum..maximum keeps the current value and
//     answers status 0.
//   selector 7 state controls: byte 3 the state, status at byte 4.
//   selector 7 save settings (0x0F): status at byte 2 (the command carries no operation byte).
//   selector 6: byte 1 command, bytes 2 to 5 values, status at byte 6.
//   selector 2: reply bytes 1..4 = identifier bytes 0..3 for command 0 (byte 1), reply bytes
//     2..5 = identifier bytes 4..7 for command 1; no status byte.
//   selector 1: reply bytes 1..6 = the six firmware version bytes; no status byte.
// Status 1 is success; an unknown command or operation answers status 0 at the position the
// selector's unknown commands use (byte 8 under selector 7, byte 6 under selector 6); an unknown
// selector answers 32 zero bytes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vcam {

constexpr std::size_t kXuDataSize = 32;
using XuData = std::array<std::uint8_t, kXuDataSize>;

enum XuSelector : unsigned long {
    kSelectorFirmwareVersion = 1,
    kSelectorUniqueId = 2,
    kSelectorModelControls = 6,
    kSelectorCameraControls = 7,
};

enum : std::uint8_t { kOpGet = 1, kOpSet = 2 };

// Selector 7 commands.
enum : std::uint8_t {
    kCmdBrightness = 0x01,
    kCmdContrast = 0x02,
    kCmdSaturation = 0x03,
    kCmdSharpness = 0x04,
    kCmdGamma = 0x05,
    kCmdWhiteBalance = 0x06,
    kCmdAutoWhiteBalance = 0x07,
    kCmdGain = 0x08,
    kCmdExposure = 0x0B,
    kCmdAutoExposure = 0x0C,
    kCmdLedState = 0x0D,
    kCmdLedBrightness = 0x0E,
    kCmdSaveSettings = 0x0F,
    kCmdGameMode = 0x14,
};

// Selector 6 commands: each control reads with an odd identifier and writes with the next.
enum : std::uint8_t {
    kCmdGetScene = 0x01,
    kCmdSetScene = 0x02,
    kCmdGetEffects = 0x03,
    kCmdSetEffects = 0x04,
    kCmdGetDenoise = 0x05,
    kCmdSetDenoise = 0x06,
    kCmdGetExposureRoi = 0x07,
    kCmdSetExposureRoi = 0x08,
    kCmdGetBurst = 0x09,
    kCmdSetBurst = 0x0A,
    kCmdGetFlip = 0x0D,
    kCmdSetFlip = 0x0E,
    kCmdGetExposureCompensation = 0x13,
    kCmdSetExposureCompensation = 0x14,
    kCmdGetFrameRate = 0x15,
    kCmdSetFrameRate = 0x16,
    kCmdGetAntiFlicker = 0x1A,
    kCmdSetAntiFlicker = 0x1B,
    kCmdRestoreDefault = 0xFF,
};

// A selector 7 control with five-value replies.
struct RangeControlDef {
    std::uint8_t command;
    int width; // bytes per value: 1, 2 or 4
    std::uint32_t minimum, maximum, defaultValue, step;
};

// A selector 7 control with a single state byte.
struct StateControlDef {
    std::uint8_t command;
    std::uint8_t defaultValue;
};

// A selector 6 control: readCommand answers readWidth bytes at 2.., readCommand + 1 writes
// writeWidth bytes from 2...
struct ModelControlDef {
    std::uint8_t readCommand;
    int readWidth;
    int writeWidth;
    std::array<std::uint8_t, 4> defaultBytes;
};

const std::vector<RangeControlDef> &RangeControls();
const std::vector<StateControlDef> &StateControls();
const std::vector<ModelControlDef> &ModelControls();

// Where the status byte of a selector 7 or 6 command lies (-1: no status byte, as selectors 1
// and 2).
int StatusPosition(unsigned long selector, std::uint8_t command);

class Firmware {
public:
    static constexpr std::array<std::uint8_t, 6> kDefaultVersion = {0x02, 0x05, 0x01,
                                                                    0x03, 0x00, 0x17};

    // uniqueId: the camera's eight identifier bytes.
    explicit Firmware(const std::array<std::uint8_t, 8> &uniqueId);

    // A SET request: false when the selector takes no SET (the firmware version).
    bool Set(unsigned long selector, const XuData &command);
    XuData Get(unsigned long selector) const;

    void SetVersionBytes(const std::array<std::uint8_t, 6> &bytes) { version_ = bytes; }
    void SetUniqueIdBytes(const std::array<std::uint8_t, 8> &bytes) { uniqueId_ = bytes; }
    // Every following reply carries this status at its status position; -1 restores normal
    // replies.
    void SetStatusOverride(int status) { statusOverride_ = status; }

    // The control state, as the camera holds it.
    std::uint32_t RangeValue(std::uint8_t command) const;
    std::uint8_t StateValue(std::uint8_t command) const;
    std::array<std::uint8_t, 4> ModelValue(std::uint8_t readCommand) const;
    bool SettingsSaved() const { return saveCount_ > 0; }

private:
    struct Pending {
        XuData reply{};
        int statusPosition = -1;
        bool present = false;
    };
    struct State {
        std::vector<std::uint32_t> range;               // by RangeControls() index
        std::vector<std::uint8_t> state;                // by StateControls() index
        std::vector<std::array<std::uint8_t, 4>> model; // by ModelControls() index
    };
    static State DefaultState();

    Pending RunCameraControl(const XuData &command);
    Pending RunModelControl(const XuData &command);
    Pending RunUniqueId(const XuData &command) const;
    Pending &PendingFor(unsigned long selector);
    const Pending *PendingFor(unsigned long selector) const;

    std::array<std::uint8_t, 6> version_ = kDefaultVersion;
    std::array<std::uint8_t, 8> uniqueId_;
    State state_;
    int saveCount_ = 0;
    int statusOverride_ = -1;
    Pending uniqueIdReply_, modelReply_, cameraReply_, otherReply_;
};

} // namespace vcam
