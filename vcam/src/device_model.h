// What a model of camera offers: identity, pins and formats, standard controls, topology.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "frame_source.h"

namespace vcam {

// One capability of a pin: a format at one size, with its frame intervals (100 ns units),
// fastest first; the first is the capability's default.
struct FormatEntry {
    PixelFormat format;
    int width;
    int height;
    std::vector<LONGLONG> intervals;
    bool videoInfo2 = false; // offered as FORMAT_VideoInfo2 rather than FORMAT_VideoInfo
};

// One standard control of IAMCameraControl or IAMVideoProcAmp.
struct StandardControlDef {
    long property;
    long minimum, maximum, step, defaultValue;
    long capsFlags;    // auto and/or manual
    long defaultFlags; // the mode at power-up
};

// What the extension unit looks like through the topology.
enum class XuPresence {
    Present,     // a KSNODETYPE_DEV_SPECIFIC node whose instance answers IKsControl
    Absent,      // no such node
    NoInstance,  // the node exists; CreateNodeInstance fails
    NoKsControl, // the node instance answers no IKsControl
};

struct TopologyNode {
    GUID type;
    const wchar_t *name;
};

struct DeviceModel {
    int id;                  // VcamModel
    const wchar_t *vendorId; // four lower-case hexadecimal digits, as a device path carries them
    const wchar_t *productId;
    const wchar_t *defaultName;
    bool hasStillPin;
    XuPresence xu;
    std::vector<FormatEntry> captureFormats;
    std::size_t defaultCapture; // index into captureFormats
    std::vector<FormatEntry> stillFormats;
    std::size_t defaultStill;
    std::vector<StandardControlDef> procAmp;
    std::vector<StandardControlDef> cameraControl;
    std::vector<TopologyNode> nodes;
    int xuNode; // index into nodes, -1 without the extension unit
};

// The model of a VcamModel value, or null.
const DeviceModel *FindModel(int model);

// The model with every format of both pins also offered as FORMAT_VideoInfo2, each right after
// its FORMAT_VideoInfo entry, as the class driver lists a camera's formats.
DeviceModel WithVideoInfo2(const DeviceModel &model);

} // namespace vcam
