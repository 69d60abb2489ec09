/*
 * Builds the fixed table of camera models that devices are made from. One full camera is
 * described, and each other model is a fresh copy of it with a few fields changed, so a change to
 * the full camera reaches them all. FindModel builds the table at its first call and hands out
 * pointers into it; WithVideoInfo2 makes a separate, altered copy and leaves the table alone.
 */
#include "device_model.h"

#include "platform.h"

#include <cwctype>
#include <string>

#include "uvccam_ids.h"
#include "vcam_control.h"

namespace vcam {

namespace {

// Frame intervals in units of 100 ns, as DirectShow counts them: 10000000 / 333333 is 30 frames a
// second, and 10000000 / 333667 is 29.97.
constexpr LONGLONG k30 = 333333;
constexpr LONGLONG k2997 = 333667;
constexpr LONGLONG k15 = 666666;
constexpr LONGLONG k10 = 1000000;
constexpr LONGLONG k5 = 2000000;

// {DFF229E1-...} video streaming, {DFF229E5-...} processing: from ksmedia.h. The camera
// terminal's node type, which ksmedia.h of MinGW-w64 lacks.
constexpr GUID kNodeCameraTerminal = {
    0xDFF229E3, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
constexpr GUID kNodeProcessing = {
    0xDFF229E5, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
constexpr GUID kNodeStreaming = {
    0xDFF229E1, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};
constexpr GUID kNodeDevSpecific = {
    0x941C7AC0, 0xC559, 0x11D0, {0x8A, 0x2B, 0x00, 0xA0, 0xC9, 0x25, 0x5A, 0xC1}};

std::wstring Lower(const wchar_t *text)
{
    std::wstring lower(text);
    for (auto &c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    return lower;
}

// The text is static because the models keep only a pointer to its characters, which must stay
// valid as long as any model or copy does. It is lowered because the device path is written in
// lower case.
const std::wstring &SupportedVendor()
{
    static const std::wstring id = Lower(UVCCAM_VENDOR_ID_TEXT);
    return id;
}

const std::wstring &SupportedProduct()
{
    static const std::wstring id = Lower(UVCCAM_PRODUCT_ID_TEXT);
    return id;
}

// The camera: MJPG up to 1080p, the raw formats at the sizes USB 2.0 carries, RGB32 because
// Wine's video renderer draws nothing else. RGB32 640x480 at 30 is the current format at power-up.
DeviceModel SupportedCamera()
{
    DeviceModel model;
    model.id = VCAM_MODEL_SUPPORTED;
    model.vendorId = SupportedVendor().c_str();
    model.productId = SupportedProduct().c_str();
    model.defaultName = L"uvccam Virtual Camera";
    model.hasStillPin = true;
    model.xu = XuPresence::Present;
    model.captureFormats = {
        {PixelFormat::Mjpg, 1920, 1080, {k30, k15}},
        {PixelFormat::Mjpg, 1280, 720, {k30, k2997, k15}},
        {PixelFormat::Mjpg, 640, 480, {k30, k15}},
        {PixelFormat::Yuy2, 640, 480, {k30, k15}},
        {PixelFormat::Yuy2, 1280, 720, {k10, k5}},
        {PixelFormat::Yuy2, 320, 240, {k30, k15}},
        {PixelFormat::Uyvy, 640, 480, {k30, k15}},
        {PixelFormat::Rgb32, 640, 480, {k30, k15}},
        {PixelFormat::Rgb32, 320, 240, {k30, k15}},
    };
    // An index into the list above, counted from 0: entry 7 is RGB32 640x480. A format inserted
    // before it moves the default unless this number moves too.
    model.defaultCapture = 7;
    model.stillFormats = {
        {PixelFormat::Mjpg, 1280, 720, {k15}}, {PixelFormat::Mjpg, 1920, 1080, {k15}},
        {PixelFormat::Mjpg, 640, 480, {k15}},  {PixelFormat::Yuy2, 640, 480, {k15}},
        {PixelFormat::Yuy2, 1280, 720, {k5}},
    };
    // Entry 0 of the still list, MJPG 1280x720.
    model.defaultStill = 0;
    constexpr long kAuto = VideoProcAmp_Flags_Auto;
    constexpr long kManual = VideoProcAmp_Flags_Manual;
    // Each row holds the property, minimum, maximum, step, default, the flags it supports and the
    // flags at the start. White balance runs from 2800 to 6500 in steps of 10 and starts at 4600,
    // set to automatic.
    model.procAmp = {
        {VideoProcAmp_Brightness, -64, 64, 1, 0, kManual, kManual},
        {VideoProcAmp_Contrast, 0, 95, 1, 32, kManual, kManual},
        {VideoProcAmp_Hue, -2000, 2000, 1, 0, kManual, kManual},
        {VideoProcAmp_Saturation, 0, 100, 1, 64, kManual, kManual},
        {VideoProcAmp_Sharpness, 0, 7, 1, 2, kManual, kManual},
        {VideoProcAmp_Gamma, 100, 300, 1, 100, kManual, kManual},
        {VideoProcAmp_WhiteBalance, 2800, 6500, 10, 4600, kAuto | kManual, kAuto},
        {VideoProcAmp_BacklightCompensation, 0, 2, 1, 1, kManual, kManual},
        {VideoProcAmp_Gain, 0, 100, 1, 0, kManual, kManual},
        // Power-line frequency: 0 off, 1 50 Hz, 2 60 Hz.
        {KSPROPERTY_VIDEOPROCAMP_POWERLINE_FREQUENCY, 0, 2, 1, 1, kManual, kManual},
    };
    // Same columns as above. Pan has 21 positions, from -36000 to 36000 in steps of 3600, and the
    // default exposure of -6 means 1/64 second.
    model.cameraControl = {
        {CameraControl_Pan, -36000, 36000, 3600, 0, kManual, kManual},
        {CameraControl_Tilt, -36000, 36000, 3600, 0, kManual, kManual},
        {CameraControl_Zoom, 100, 500, 1, 100, kManual, kManual},
        // Exposure as a power of two of seconds, as UVC drivers report it.
        {CameraControl_Exposure, -11, -2, 1, -6, kAuto | kManual, kAuto},
        {CameraControl_Focus, 0, 1023, 1, 68, kAuto | kManual, kAuto},
    };
    model.nodes = {
        {kNodeCameraTerminal, L"Camera Terminal"},
        {kNodeProcessing, L"Processing Unit"},
        {kNodeDevSpecific, L"Extension Unit"},
        {kNodeStreaming, L"Video Streaming"},
    };
    // The index of the extension unit in the nodes above; it has to follow any change of their
    // order.
    model.xuNode = 2;
    return model;
}

// Each variant gets an id of its own, which is what FindModel searches by.
std::vector<DeviceModel> BuildModels()
{
    std::vector<DeviceModel> models;
    models.push_back(SupportedCamera());

    DeviceModel noStill = SupportedCamera();
    noStill.id = VCAM_MODEL_NO_STILL_PIN;
    noStill.hasStillPin = false;
    // The default still index stays 0 but now points at nothing, so hasStillPin must be looked at
    // before it is used.
    noStill.stillFormats.clear();
    models.push_back(noStill);

    DeviceModel noXu = SupportedCamera();
    noXu.id = VCAM_MODEL_NO_XU_NODE;
    noXu.xu = XuPresence::Absent;
    // Erasing moves the streaming node from index 3 to 2, the place of the extension unit. xuNode
    // is therefore needed for the erase first and set to -1 only afterwards.
    noXu.nodes.erase(noXu.nodes.begin() + noXu.xuNode);
    noXu.xuNode = -1;
    models.push_back(noXu);

    DeviceModel noInstance = SupportedCamera();
    noInstance.id = VCAM_MODEL_XU_NO_NODE_INSTANCE;
    // The node stays in the list here, unlike in the model before: it can be found, and only the
    // step after that differs.
    noInstance.xu = XuPresence::NoInstance;
    models.push_back(noInstance);

    DeviceModel noKsControl = SupportedCamera();
    noKsControl.id = VCAM_MODEL_XU_NO_KSCONTROL;
    noKsControl.xu = XuPresence::NoKsControl;
    models.push_back(noKsControl);

    // Another maker's webcam: same formats, no extension unit of ours.
    DeviceModel other = SupportedCamera();
    other.id = VCAM_MODEL_OTHER_VENDOR;
    other.vendorId = L"1a2b";
    other.productId = L"7c01";
    other.defaultName = L"Generic USB Video Device";
    other.xu = XuPresence::Absent;
    other.nodes.erase(other.nodes.begin() + other.xuNode);
    other.xuNode = -1;
    models.push_back(other);
    return models;
}

} // namespace

// Null for an unknown id. The table is built once, even with several threads calling, and never
// changed afterwards, so the pointers stay valid while the program runs.
const DeviceModel *FindModel(int model)
{
    static const std::vector<DeviceModel> models = BuildModels();
    for (const auto &m : models)
        if (m.id == model)
            return &m;
    return nullptr;
}

// Lists every format twice, first as it was and then marked videoInfo2, so entry i becomes entries
// 2i and 2i + 1.
DeviceModel WithVideoInfo2(const DeviceModel &model)
{
    DeviceModel doubled = model;
    for (auto *formats : {&doubled.captureFormats, &doubled.stillFormats}) {
        std::vector<FormatEntry> both;
        for (const FormatEntry &entry : *formats) {
            both.push_back(entry);
            both.push_back(entry);
            both.back().videoInfo2 = true;
        }
        *formats = both;
    }
    // The defaults move with their entries: capture format 7 is now at 14, still the plain one of
    // its pair, and 0 stays 0.
    doubled.defaultCapture *= 2;
    doubled.defaultStill *= 2;
    return doubled;
}

} // namespace vcam
