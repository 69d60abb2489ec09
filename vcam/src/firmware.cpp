/*
 * Interprets 32-byte command blocks against fixed control tables and an in-memory control state.
 * Set picks a handler by selector; the handler updates state_ and builds the whole reply at once,
 * and Get later hands out a copy of that kept reply without running anything. The vectors in
 * state_ run parallel to the tables: a control's index in its table is also its index in the
 * state, so the two must keep the same order and length. A Get with no earlier Set of its selector
 * brings zeros, apart from the version.
 */
#include "firmware.h"

#include <algorithm>

namespace vcam {

namespace {

// Joins width bytes, most significant first: 0x0A, 0xF0 at width 2 give 2800. The width must be at
// most 4, or the leading bytes would be shifted out of the 32-bit value.
std::uint32_t ReadBigEndian(const XuData &data, int offset, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | data[static_cast<std::size_t>(offset + i)];
    return value;
}

// Works from the last byte back, because the low byte is the one that comes off value first.
void WriteBigEndian(XuData &data, int offset, int width, std::uint32_t value)
{
    for (int i = width - 1; i >= 0; --i) {
        data[static_cast<std::size_t>(offset + i)] = static_cast<std::uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

// Gives the position of the first match, or -1, so callers check the sign before using it as an
// index.
template <typename Def, typename Pred>
int IndexOf(const std::vector<Def> &defs, Pred pred)
{
    auto it = std::find_if(defs.begin(), defs.end(), pred);
    return it == defs.end() ? -1 : static_cast<int>(it - defs.begin());
}

int RangeIndex(std::uint8_t command)
{
    return IndexOf(RangeControls(), [&](const RangeControlDef &s) { return s.command == command; });
}

int StateIndex(std::uint8_t command)
{
    return IndexOf(StateControls(), [&](const StateControlDef &s) { return s.command == command; });
}

// For commands in none of the selector 7 tables. It is also where a one-byte range control has its
// status, 3 + 5 * 1.
constexpr int kUnknownCameraCommandStatus = 8;
constexpr int kModelStatus = 6;
constexpr int kStateStatus = 4;
constexpr int kSaveStatus = 2;

} // namespace

// Each row holds command, width, minimum, maximum, default and step, and its position is the index
// into State::range. At width 4 the five values end at byte 22 and the status lies at byte 23,
// still inside the 32-byte reply.
const std::vector<RangeControlDef> &RangeControls()
{
    // Exposure is in units of 100 microseconds, white balance in kelvin.
    static const std::vector<RangeControlDef> defs = {
        {kCmdBrightness, 1, 0, 255, 128, 1},
        {kCmdContrast, 1, 0, 100, 50, 1},
        {kCmdSaturation, 1, 0, 100, 64, 1},
        {kCmdSharpness, 1, 0, 7, 3, 1},
        {kCmdGain, 1, 0, 100, 0, 1},
        {kCmdGamma, 2, 100, 500, 300, 1},
        {kCmdWhiteBalance, 2, 2800, 6500, 4600, 10},
        {kCmdExposure, 4, 1, 10000, 312, 1},
    };
    return defs;
}

const std::vector<StateControlDef> &StateControls()
{
    static const std::vector<StateControlDef> defs = {
        {kCmdAutoWhiteBalance, 1}, {kCmdAutoExposure, 1}, {kCmdLedState, 1},
        {kCmdLedBrightness, 80},   {kCmdGameMode, 0},
    };
    return defs;
}

// Each row holds the read command, read width, write width and default bytes. Widths stay within
// 4, so the values end at byte 5, just before the status at byte 6.
const std::vector<ModelControlDef> &ModelControls()
{
    // The frame-rate control reads back the limit set (byte 2) and the sensor's own maximum
    // rate (byte 3), which a write leaves alone.
    static const std::vector<ModelControlDef> defs = {
        {kCmdGetScene, 1, 1, {0, 0, 0, 0}},
        {kCmdGetEffects, 1, 1, {0, 0, 0, 0}},
        {kCmdGetDenoise, 1, 1, {4, 0, 0, 0}},
        {kCmdGetExposureRoi, 4, 4, {1, 0, 0, 0}},
        {kCmdGetBurst, 1, 1, {1, 0, 0, 0}},
        {kCmdGetFlip, 1, 1, {0, 0, 0, 0}},
        {kCmdGetExposureCompensation, 4, 4, {0, 0, 0, 0}},
        {kCmdGetFrameRate, 2, 1, {30, 30, 0, 0}},
        {kCmdGetAntiFlicker, 1, 1, {1, 0, 0, 0}},
    };
    return defs;
}

int StatusPosition(unsigned long selector, std::uint8_t command)
{
    if (selector == kSelectorModelControls)
        return kModelStatus;
    if (selector != kSelectorCameraControls)
        return -1;
    if (command == kCmdSaveSettings)
        return kSaveStatus;
    // Three leading bytes and five values come before the status: brightness (width 1) has it at
    // 8, gamma (2) at 13, exposure (4) at 23.
    if (int i = RangeIndex(command); i >= 0)
        return 3 + 5 * RangeControls()[static_cast<std::size_t>(i)].width;
    if (StateIndex(command) >= 0)
        return kStateStatus;
    return kUnknownCameraCommandStatus;
}

Firmware::Firmware(const std::array<std::uint8_t, 8> &uniqueId)
    : uniqueId_(uniqueId), state_(DefaultState())
{
}

// Pushes in table order, which is what makes the indices match. The constructor and the restore
// command both start from this state.
Firmware::State Firmware::DefaultState()
{
    State state;
    for (const auto &def : RangeControls())
        state.range.push_back(def.defaultValue);
    for (const auto &def : StateControls())
        state.state.push_back(def.defaultValue);
    for (const auto &def : ModelControls())
        state.model.push_back(def.defaultBytes);
    return state;
}

bool Firmware::Set(unsigned long selector, const XuData &command)
{
    switch (selector) {
    case kSelectorFirmwareVersion:
        return false;
    case kSelectorUniqueId:
        uniqueIdReply_ = RunUniqueId(command);
        return true;
    case kSelectorModelControls:
        modelReply_ = RunModelControl(command);
        return true;
    case kSelectorCameraControls:
        cameraReply_ = RunCameraControl(command);
        return true;
    default:
        // A selector the unit does not have: the request goes through, its reply is empty.
        otherReply_ = Pending{};
        // One slot serves every unknown selector, since their replies are alike. Its status
        // position stays -1, so a status override leaves the zeros alone.
        otherReply_.present = true;
        return true;
    }
}

XuData Firmware::Get(unsigned long selector) const
{
    XuData reply{};
    // Read from version_ at the time of the GET, so changed version bytes show at once; the status
    // override does not reach this reply.
    if (selector == kSelectorFirmwareVersion) {
        std::copy(version_.begin(), version_.end(), reply.begin() + 1);
        return reply;
    }
    const Pending *pending = PendingFor(selector);
    if (pending == nullptr || !pending->present)
        return reply;
    reply = pending->reply;
    // The override goes into the copy, so it also affects replies already waiting, and setting it
    // back to -1 brings their real status out again. Position -1 must be excluded, as it is no
    // valid index.
    if (statusOverride_ >= 0 && pending->statusPosition >= 0)
        reply[static_cast<std::size_t>(pending->statusPosition)] =
            static_cast<std::uint8_t>(statusOverride_);
    return reply;
}

Firmware::Pending &Firmware::PendingFor(unsigned long selector)
{
    switch (selector) {
    case kSelectorUniqueId:
        return uniqueIdReply_;
    case kSelectorModelControls:
        return modelReply_;
    case kSelectorCameraControls:
        return cameraReply_;
    default:
        return otherReply_;
    }
}

// Shares the switch of the other overload; the cast holds because that one only picks a member and
// writes nothing.
const Firmware::Pending *Firmware::PendingFor(unsigned long selector) const
{
    return &const_cast<Firmware *>(this)->PendingFor(selector);
}

// Copies the identifier at the SET, so bytes changed later show only after another SET. A command
// byte other than 0 or 1 leaves the reply all zero.
Firmware::Pending Firmware::RunUniqueId(const XuData &command) const
{
    Pending pending;
    pending.present = true;
    if (command[1] == 0) {
        std::copy(uniqueId_.begin(), uniqueId_.begin() + 4, pending.reply.begin() + 1);
    } else if (command[1] == 1) {
        pending.reply[1] = 1;
        std::copy(uniqueId_.begin() + 4, uniqueId_.end(), pending.reply.begin() + 2);
    }
    return pending;
}

Firmware::Pending Firmware::RunCameraControl(const XuData &command)
{
    const std::uint8_t id = command[1];
    const std::uint8_t op = command[2];
    Pending pending;
    pending.present = true;
    // Under this selector the position is never -1, so the single status write at the end can use
    // it for every branch.
    pending.statusPosition = StatusPosition(kSelectorCameraControls, id);
    XuData &reply = pending.reply;
    reply[1] = id;
    bool ok = false;

    // Byte 2 carries the status here, so the operation is not echoed as in the other branches.
    // Saving only counts; no state is copied.
    if (id == kCmdSaveSettings) {
        ++saveCount_;
        ok = true;
    } else if (int r = RangeIndex(id); r >= 0) {
        const RangeControlDef &def = RangeControls()[static_cast<std::size_t>(r)];
        // A reference into the state, so the five values written below already show a value just
        // accepted.
        std::uint32_t &current = state_.range[static_cast<std::size_t>(r)];
        reply[2] = op;
        if (op == kOpGet) {
            ok = true;
        } else if (op == kOpSet) {
            // For gamma, bytes 0x01 0x90 are 400 and are stored; 0x02 0x58 are 600, above 500, and
            // leave the old value. The step is reported but takes no part in this check.
            std::uint32_t value = ReadBigEndian(command, 3, def.width);
            ok = value >= def.minimum && value <= def.maximum;
            if (ok)
                current = value;
        }
        // Filled in for any operation, so a refused SET still tells the caller the current value
        // and the limits.
        const std::uint32_t five[5] = {current, def.minimum, def.maximum, def.defaultValue,
                                       def.step};
        // Value k starts at 3 + k * width: gamma's default (k = 3) takes bytes 9 and 10.
        for (int k = 0; k < 5; ++k)
            WriteBigEndian(reply, 3 + k * def.width, def.width, five[k]);
    } else if (int s = StateIndex(id); s >= 0) {
        std::uint8_t &current = state_.state[static_cast<std::size_t>(s)];
        reply[2] = op;
        if (op == kOpGet) {
            ok = true;
        } else if (op == kOpSet) {
            // State controls have no limits in their table, so the byte is stored as sent.
            current = command[3];
            ok = true;
        }
        reply[3] = current;
    } else {
        reply[2] = op;
    }
    reply[static_cast<std::size_t>(pending.statusPosition)] = ok ? 1 : 0;
    return pending;
}

Firmware::Pending Firmware::RunModelControl(const XuData &command)
{
    const std::uint8_t id = command[1];
    Pending pending;
    pending.present = true;
    pending.statusPosition = kModelStatus;
    XuData &reply = pending.reply;
    reply[1] = id;
    bool ok = false;

    // Needs a 1 in byte 2. The state is replaced as a whole, so the selector 7 controls return to
    // their defaults too, while the save count and the other selectors' kept replies stay.
    if (id == kCmdRestoreDefault) {
        reply[2] = command[2];
        ok = command[2] == 1;
        if (ok)
            state_ = DefaultState();
    } else {
        const auto &defs = ModelControls();
        // No identifier is both a read and a write command in the table, so at most one of the two
        // searches succeeds: 0x15 and 0x16 find the same row, the first as read, the second as
        // write.
        int read = IndexOf(defs, [&](const ModelControlDef &s) { return s.readCommand == id; });
        int write =
            IndexOf(defs, [&](const ModelControlDef &s) { return s.readCommand + 1 == id; });
        int index = read >= 0 ? read : write;
        if (index >= 0) {
            const ModelControlDef &def = defs[static_cast<std::size_t>(index)];
            auto &value = state_.model[static_cast<std::size_t>(index)];
            // Stores before the copy out, so a write answers with the new value. Only writeWidth
            // bytes change: a frame-rate write of 15 gives 15 and 30 in reply bytes 2 and 3.
            if (write >= 0)
                std::copy(command.begin() + 2, command.begin() + 2 + def.writeWidth, value.begin());
            std::copy(value.begin(), value.begin() + def.readWidth, reply.begin() + 2);
            ok = true;
        }
    }
    reply[kModelStatus] = ok ? 1 : 0;
    return pending;
}

// An unknown command gives 0, which is also a real value (gain starts at 0), so the result alone
// does not tell them apart.
std::uint32_t Firmware::RangeValue(std::uint8_t command) const
{
    int index = RangeIndex(command);
    return index < 0 ? 0 : state_.range[static_cast<std::size_t>(index)];
}

std::uint8_t Firmware::StateValue(std::uint8_t command) const
{
    int index = StateIndex(command);
    return index < 0 ? 0 : state_.state[static_cast<std::size_t>(index)];
}

// Looks up read identifiers only; a write identifier gives four zeros.
std::array<std::uint8_t, 4> Firmware::ModelValue(std::uint8_t readCommand) const
{
    const auto &defs = ModelControls();
    int index =
        IndexOf(defs, [&](const ModelControlDef &s) { return s.readCommand == readCommand; });
    return index < 0 ? std::array<std::uint8_t, 4>{}
                     : state_.model[static_cast<std::size_t>(index)];
}

} // namespace vcam
