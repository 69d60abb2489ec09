// A session with the library and one camera, as every command that talks to a camera has it: the
// tool's window (the library's host window), InitializeDShow, the camera chosen with --camera,
// opened; and the close of all of it, also when a command ends early.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "uvccam.h"

namespace cli {

struct Camera {
    size_t index = 0;
    std::string name; // UTF-8
    std::string path; // UTF-8
    std::string ansiPath; // as listed, for InitializeDevice
};

// The attached supported cameras (GetAvailableDevices); throws Failure when the library answers
// a failure.
std::vector<Camera> ListCameras();

// A --camera value is empty, an index or the beginning of a device path; UsageError otherwise.
void CheckCameraSelector(const std::string &selector);

// The camera a --camera value names: empty for the first, digits for an index, a device path's
// beginning (letter case aside) otherwise. Throws UsageError for a malformed value and Failure when
// no attached camera fits.
const Camera &ChooseCamera(const std::vector<Camera> &cameras, const std::string &selector);

enum class CameraNeed {
    Required,    // no camera: failure
    IfAttached,  // without --camera, a session without a camera when none is attached
};

enum class WaitEnd { Done, TimedOut, Interrupted, WindowClosed };

class Session {
public:
    Session(const std::string &cameraSelector, CameraNeed need, bool showWindow);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool HasCamera() const { return hasCamera_; }
    const Camera &Opened() const { return camera_; }
    // How long InitializeDevice took.
    int64_t OpenMilliseconds() const { return openMilliseconds_; }
    // The extension unit (vendor controls) answers. InitializeDevice's "ready" only says that the
    // camera's topology could be read; whether the channel opened shows when a vendor getter
    // reads: the firmware version, a read that changes nothing (asked once, when first needed).
    bool VendorChannel();
    // The firmware version that read answered; zeros without a vendor channel.
    const FirmwareVersion &Firmware() const { return firmware_; }
    // Throws Failure when the vendor controls cannot be reached.
    void RequireVendorChannel();
    HWND Window() const { return window_; }

    // Pumps the window's messages until done() holds, timeoutMs passes (INFINITE: never), Ctrl+C
    // arrives or the window is asked to close.
    WaitEnd PumpUntil(const std::function<bool()> &done, DWORD timeoutMs);

    // Statuses the library reported (DeviceStatusCallback), oldest first, since the last call.
    std::vector<int32_t> TakeStatuses();
    bool HasStatuses() const { return !statuses_.empty(); }
    // The camera was unplugged (status 2): the library has closed it.
    bool CameraRemoved() const { return removed_; }

    // Stills the library delivered (FrameCallback), oldest first, since the last call.
    std::vector<std::vector<unsigned char>> TakeStills();
    size_t StillsWaiting() const;

private:
    static void __cdecl OnStatus(int32_t *status);
    static void __cdecl OnFrame(unsigned char *image, int32_t *length);
    void Close();

    HWND window_ = nullptr;
    bool libraryStarted_ = false;
    bool hasCamera_ = false;
    bool openedReady_ = false;
    int vendorChannel_ = -1; // not asked yet
    FirmwareVersion firmware_ = {};
    bool removed_ = false;
    int64_t openMilliseconds_ = 0;
    Camera camera_;
    std::vector<int32_t> statuses_;
};

} // namespace cli
