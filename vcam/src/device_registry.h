// The process-wide table of virtual devices and their registrations.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "device.h"

namespace vcam {

// At most this many devices are registered at once.
constexpr int kMaxDevices = 25;

struct AddResult {
    int id = -1; // negative: failure
    std::wstring path;
};

// Registers a new device. path or name null: the model's generated path or default name.
AddResult AddDevice(int model, const wchar_t *path, const wchar_t *name);
// The device of an id (also an unplugged one, until it is removed), or null.
std::shared_ptr<Device> FindDevice(int id);
// The registered device whose entry carries token, or null.
std::shared_ptr<Device> FindDeviceByToken(const std::wstring &token);

// A standing device: an entry that any process's vcam serves, as a real camera is there for every
// process. Its token names only the model; the first filter of a process that binds it creates
// the device's state in that process (default firmware and controls). False when the model is
// unknown or the entry cannot be written.
bool AddStandingDevice(int model, const wchar_t *path, const wchar_t *name, std::wstring &pathOut);
// The device of a standing entry in this process, created on first use; null when token is not
// a standing token.
std::shared_ptr<Device> AdoptStandingDevice(const std::wstring &token, const std::wstring &path,
                                            const std::wstring &name);
// Unplugs the standing device registered with path (letter case aside), as a removal shows to
// every process: deletes its entry and, when this process serves the device, marks it removed and
// stops it. The registered path, or an empty text when no standing entry has that path.
std::wstring UnplugStandingDevice(const std::wstring &path);
// Removes the registration, stops the device and forgets it. False for an unknown id.
bool RemoveDevice(int id);
void RemoveAllDevices();
// Unplug: removes the registration and stops the device, but keeps it for observation.
std::shared_ptr<Device> UnplugDevice(int id);

} // namespace vcam
