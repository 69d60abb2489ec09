// The process-wide table of virtual devices and their registrations.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "device.h"
#include "registry.h"

namespace vcam {

// At most this many devices are registered at once.
constexpr int kMaxDevices = 25;

// What a test asks for when it adds a camera.
struct CameraDescription {
    int model = 0;
    std::wstring serial; // empty: the next default serial free in the prefix
    std::wstring path;   // empty: the path that follows from model and serial
    std::wstring name;   // empty: the model's default name
    DeviceOptions options;
};

struct AddResult {
    int id = -1; // negative: failure
    std::wstring path;
};

// Registers a new device of this process. Fails for an unknown model, a serial that is not
// valid, a camera (model and serial) that is plugged in already, or too many devices. A device
// of this process that was unplugged with the same path hears that its camera is back.
AddResult AddDevice(const CameraDescription &description);
// The device of an id (also an unplugged one, until it is removed), or null.
std::shared_ptr<Device> FindDevice(int id);
// The registered device whose entry carries token, or null.
std::shared_ptr<Device> FindDeviceByToken(const std::wstring &token);

// A standing device: an entry that any process's vcam serves, as a real camera is there for every
// process. Its token names only the model; the first filter of a process that binds it creates
// the device's state in that process (default firmware and controls, the entry's options and
// faults). The registered path, or an empty text when the model or serial is not valid, the
// camera is plugged in already, or the entry cannot be written.
std::wstring AddStandingDevice(const CameraDescription &description);
// The device of a standing entry in this process, created on first use; null when token is not
// a standing token or no entry has that token and path.
std::shared_ptr<Device> AdoptStandingDevice(const std::wstring &token, const std::wstring &path);
// Unplugs the standing device registered with path (letter case aside), as a removal shows to
// every process: moves its entry to the unplugged ones and, when this process serves the device,
// marks it removed and stops it (the other processes that serve it notice the entry go). The
// registered path, or an empty text when no standing entry has that path.
std::wstring UnplugStandingDevice(const std::wstring &path);
// Plugs an unplugged standing camera in again: its entry goes back, as it was. The path, or an
// empty text when no unplugged standing camera has that path.
std::wstring PlugStandingDevice(const std::wstring &path);
// Removes a standing camera's entry, plugged in or not. False when none has that path.
bool RemoveStandingDevice(const std::wstring &path);
// Sets the faults of a plugged-in standing camera; false when none has that path.
bool SetStandingFaults(const std::wstring &path, DeviceFaults faults);
// Removes the registration, stops the device and forgets it. False for an unknown id.
bool RemoveDevice(int id);
void RemoveAllDevices();
// Unplug: removes the registration and stops the device, but keeps it for observation.
std::shared_ptr<Device> UnplugDevice(int id);

// The streaming threads of pin that run now in this process's filters of the camera path (letter
// case aside), over its devices plugged in or not.
LONG StreamingThreads(const std::wstring &path, int pin);

// Every camera entry of the prefix: plugged in, then unplugged (standing cameras only).
struct ListedCamera {
    DeviceKey key;
    bool plugged;
    bool standing;
};
std::vector<ListedCamera> ListCameras();

// Brings this process's standing devices in line with the entries: a device whose entry went
// is removed, a removed one whose camera came back hears so, and faults set since are applied.
// Called by the registry watch (standing_watch.cpp) whenever the entries change.
void RefreshStandingDevices();

} // namespace vcam
