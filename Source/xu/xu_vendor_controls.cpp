// The vendor controls by identifier, for the camera handle API: the same table rows the flat
// exports run, with the flat exports' argument counts and widths.
#include <array>
#include <cstdint>

#include "camera.h"
#include "failure_record.h"
#include "uvccam.h"
#include "xu_command_table.h"
#include "xu_transaction.h"

namespace {

// Mirrors the parameter types of the flat exports: U8 and U16 drop the higher bits, while I32
// keeps all 32, so a negative value survives the trip through uint32_t.
enum class Width { U8, U16, I32 };

struct VendorControl {
    XuControlId set;
    XuControlId get; // unused where reads is 0
    uint8_t reads;   // values the getter writes (0: an action, set only)
    uint8_t takes;   // values the setter takes
    Width width;
};

using Id = XuControlId;

// In UVCCAM_VENDOR_* order.
constexpr VendorControl kVendorControls[] = {
    {Id::SetBrightness, Id::GetBrightness, 5, 1, Width::U8},
    {Id::SetContrast, Id::GetContrast, 5, 1, Width::U8},
    {Id::SetSaturation, Id::GetSaturation, 5, 1, Width::U8},
    {Id::SetSharpness, Id::GetSharpness, 5, 1, Width::U8},
    {Id::SetGain, Id::GetGain, 5, 1, Width::U8},
    {Id::SetGamma, Id::GetGamma, 5, 1, Width::U16},
    {Id::SetWhiteBalance, Id::GetWhiteBalance, 5, 1, Width::U16},
    {Id::SetExposure, Id::GetExposure, 5, 1, Width::I32},
    {Id::SetAutoExposure, Id::GetAutoExposure, 1, 1, Width::U8},
    {Id::SetAutoWhiteBalance, Id::GetAutoWhiteBalance, 1, 1, Width::U8},
    {Id::SetLEDBrightness, Id::GetLEDBrightness, 1, 1, Width::U8},
    {Id::SetLEDCurrentState, Id::GetLEDCurrentState, 1, 1, Width::U8},
    {Id::SetGameMode, Id::GetGameMode, 1, 1, Width::U8},
    {Id::SetOrlaCamSceneMode, Id::GetOrlaCamSceneMode, 1, 1, Width::U8},
    {Id::SetOrlaCamEffectsMode, Id::GetOrlaCamEffectsMode, 1, 1, Width::U8},
    {Id::SetOrlaCamDenoiseValue, Id::GetOrlaCamDenoiseValue, 1, 1, Width::U8},
    {Id::SetOrlaCamFlipMode, Id::GetOrlaCamFlipMode, 1, 1, Width::U8},
    {Id::SetOrlaCamExpRoiMode, Id::GetOrlaCamExpRoiMode, 4, 4, Width::U8},
    {Id::SetOrlaCamExposureCompensation, Id::GetOrlaCamExposureCompensation, 1, 1, Width::I32},
    {Id::SetOrlaCamFrameRateControlVal, Id::GetOrlaCamFrameRateControlVal, 2, 1, Width::U8},
    {Id::SetOrlaAntiFlickerMode, Id::GetOrlaAntiFlickerMode, 1, 1, Width::U8},
    {Id::SetOrlaCamBurstLength, Id::GetOrlaCamBurstLength, 1, 1, Width::U8},
    {Id::SetSaveCameraSettings, Id::SetSaveCameraSettings, 0, 0, Width::U8},
    {Id::RestoreDefault, Id::RestoreDefault, 0, 0, Width::U8},
};
// The identifier is the index into the table, so a new one needs its row at the same position.
// This checks the number of rows, not their order.
static_assert(std::size(kVendorControls) == UVCCAM_VENDOR_RESTORE_DEFAULT + 1);

const VendorControl *Find(int32_t control)
{
    if (control < 0 || control >= static_cast<int32_t>(std::size(kVendorControls)))
        return nullptr;
    return &kVendorControls[control];
}

// A value as the flat export's parameter type holds it.
uint32_t CutToWidth(uint32_t value, Width width)
{
    // Out-of-range values wrap instead of failing: 300 becomes 44 as U8, and -1 (0xFFFFFFFF)
    // becomes 255 as U8 or 65535 as U16. As I32 it stays whole and reads as -1 again once cast
    // back.
    switch (width) {
    case Width::U8:
        return static_cast<uint8_t>(value);
    case Width::U16:
        return static_cast<uint16_t>(value);
    case Width::I32:
        break;
    }
    return value;
}

} // namespace

int32_t GetVendorControl(Camera &camera, int32_t control, int32_t *values)
{
    const VendorControl *row = Find(control);
    // Action rows repeat their set identifier in get, so this test must come before get is used:
    // without it, reading such a control would run the action's row as a getter.
    if (row == nullptr || row->reads == 0)
        return Failed(UVCCAM_FAILED, "CameraGetVendorControl", Failure::BadControl);
    if (values == nullptr)
        return Failed(UVCCAM_FAILED, XuControlRow(row->get).exportName, Failure::NullArgument,
                      E_POINTER);
    // Five is the largest reads in the table; a row that reads more needs a larger array here. The
    // span below narrows it to the row's own count.
    std::array<uint32_t, 5> read = {};
    bool written = false;
    const int32_t result = RunGetterRow(camera, XuControlRow(row->get),
                                        std::span<uint32_t>(read.data(), row->reads), written);
    // The copy depends on written, not on result, because the row's output rule decides whether
    // the caller's array is touched.
    if (written) {
        for (int i = 0; i < row->reads; ++i)
            values[i] = static_cast<int32_t>(CutToWidth(read[i], row->width));
    }
    // Rows that get here read at least one value, so a positive answer is a count and a negative
    // one a failure.
    return result == UVCCAM_OK ? row->reads : result;
}

int32_t SetVendorControl(Camera &camera, int32_t control, const int32_t *values, int32_t count)
{
    const VendorControl *row = Find(control);
    // The exact match also bounds the loop below, since no row takes more than the four values
    // sent can hold. A null pointer is accepted only with a count of 0.
    if (row == nullptr || count != row->takes || (count > 0 && values == nullptr))
        return Failed(UVCCAM_FAILED, "CameraSetVendorControl", Failure::BadControl);
    std::array<uint32_t, 4> sent = {};
    for (int i = 0; i < count; ++i)
        sent[i] = CutToWidth(static_cast<uint32_t>(values[i]), row->width);
    std::span<const uint32_t> request(sent.data(), static_cast<size_t>(count));
    // The caller passes a count of 0 here, which leaves request empty, yet this row is sent one
    // value. The other action, saving the settings, goes out with the empty span.
    if (control == UVCCAM_VENDOR_RESTORE_DEFAULT) {
        sent[0] = kRestoreDefaultsArgument; // the flat export's fixed argument
        request = std::span<const uint32_t>(sent.data(), 1);
    }
    return RunSetterRow(camera, XuControlRow(row->set), request);
}
