// A host of uvccam.dll for the vendor-control tests: one window, the library initialised on it,
// the virtual camera's supported model added, and helpers to open devices and read the wire log.
// One per test program (the devices of a VcamDevices are the prefix's only ones).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host_window.h"
#include "log_capture.h"
#include "uvccam_dll.h"
#include "vcam_fixture.h"

// {A8E5782B-36E6-4FA1-87F8-83E32B323124}: the camera's extension-unit property set.
inline constexpr GUID kCameraXuSet = {
    0xA8E5782B, 0x36E6, 0x4FA1, {0x87, 0xF8, 0x83, 0xE3, 0x2B, 0x32, 0x31, 0x24}};

inline std::string Narrow(const std::wstring &text) { return {text.begin(), text.end()}; }

inline std::vector<VcamWireRecord> WireLog(int device)
{
    std::vector<VcamWireRecord> records(static_cast<size_t>(VcamWireLogCount(device)));
    for (size_t i = 0; i < records.size(); ++i)
        VcamWireLogGet(device, static_cast<int>(i), &records[i]);
    return records;
}

inline std::vector<BYTE> Request(const VcamWireRecord &r) { return {r.request, r.request + 32}; }
inline std::vector<BYTE> Reply(const VcamWireRecord &r) { return {r.reply, r.reply + 32}; }

class XuHost {
public:
    XuHost()
    {
        if (UVCCAM_FN(dll, InitializeDShow)(window.Handle(), IgnoreStatus, IgnoreFrame) != 0)
            throw std::runtime_error("InitializeDShow failed");
        camera = devices.Add(VCAM_MODEL_SUPPORTED);
    }
    ~XuHost() { Close(); }

    // Opens a device as a host does: by the path its entry in the device list carries.
    int32_t Open(const VcamDevice &device)
    {
        int32_t count = 0;
        DeviceListEntry *list = UVCCAM_FN(dll, GetAvailableDevices)(&count);
        std::string path;
        const std::string wanted = Narrow(device.path).substr(0, UVCCAM_TEXT_FIELD - 1);
        for (int32_t i = 0; list != nullptr && i < count; ++i)
            if (wanted == list[i].devicePath)
                path = list[i].devicePath;
        std::free(list);
        if (path.empty()) {
            ADD_FAILURE() << "not in the device list: " << wanted;
            return 0;
        }
        LogCapture log;
        const int32_t result = UVCCAM_FN(dll, InitializeDevice)(path.c_str());
        openId_ = result == -1 ? device.id : -1;
        lastOpenLog = log.Text();
        return result;
    }

    int32_t Close()
    {
        openId_ = -1;
        return UVCCAM_FN(dll, DeinitializeDevice)();
    }

    // Makes sure the supported camera is the open device.
    void OpenCamera()
    {
        if (openId_ == camera.id)
            return;
        Close();
        ASSERT_EQ(Open(camera), -1) << Narrow(lastOpenLog);
    }

    void *Export(const char *name) const
    {
        return reinterpret_cast<void *>(GetProcAddress(dll.Module(), name));
    }

    UvccamDll dll;
    HostWindow window;
    VcamDevices devices;
    VcamDevice camera;
    std::wstring lastOpenLog; // the debugger output of the last open, for failure messages

private:
    static void __cdecl IgnoreStatus(int32_t *) {}
    static void __cdecl IgnoreFrame(unsigned char *, int32_t *) {}
    int openId_ = -1;
};

// The program's host, made on first use and closed when the tests end.
XuHost &Host();
