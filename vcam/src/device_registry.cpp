#include "device_registry.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "registry.h"

namespace vcam {

namespace {

struct Entry {
    std::shared_ptr<Device> device;
    bool registered;
};

std::mutex g_mutex;
std::map<int, Entry> g_devices;
int g_nextId = 0;

std::wstring Format(const wchar_t *format, ...)
{
    wchar_t text[128];
    va_list args;
    va_start(args, format);
    _vsnwprintf(text, 127, format, args);
    va_end(args);
    text[127] = L'\0';
    return text;
}

// A path like the one Windows gives a USB camera's capture interface.
std::wstring GeneratedPath(const DeviceModel &model, int id)
{
    return Format(L"\\\\?\\usb#vid_%ls&pid_%ls&mi_00#7&%08x&0&%04x#"
                  L"{65e8773d-8f56-11d0-a3b9-00a0c9223196}\\global",
                  model.vendorId, model.productId, 0x1a2b3c00u + static_cast<unsigned>(id),
                  static_cast<unsigned>(id));
}

// The entry's subkey name sorts by id, so the enumerator lists devices in the order added.
std::wstring KeyName(int id)
{
    return Format(L"{5643414D-%04X-4000-8000-%04X%08X}", static_cast<unsigned>(id),
                  static_cast<unsigned>(GetCurrentProcessId() & 0xFFFF),
                  static_cast<unsigned>(GetTickCount()));
}

std::wstring Token(int id)
{
    return Format(L"%u-%u-%d", static_cast<unsigned>(GetCurrentProcessId()),
                  static_cast<unsigned>(GetTickCount()), id);
}

constexpr wchar_t kStandingTokenPrefix[] = L"standing:";

std::wstring StandingToken(int model) { return Format(L"%ls%d", kStandingTokenPrefix, model); }

// The model a standing token names, or -1.
int StandingModel(const std::wstring &token)
{
    const std::wstring prefix = kStandingTokenPrefix;
    if (token.compare(0, prefix.size(), prefix) != 0)
        return -1;
    return _wtoi(token.c_str() + prefix.size());
}

int RegisteredCount()
{
    return static_cast<int>(std::count_if(g_devices.begin(), g_devices.end(),
                                          [](const auto &e) { return e.second.registered; }));
}

} // namespace

AddResult AddDevice(int modelId, const wchar_t *path, const wchar_t *name)
{
    const DeviceModel *model = FindModel(modelId);
    if (model == nullptr)
        return {};
    std::lock_guard<std::mutex> lock(g_mutex);
    if (RegisteredCount() >= kMaxDevices)
        return {};
    int id = g_nextId++;
    auto device = std::make_shared<Device>(
        id, *model, path != nullptr ? std::wstring(path) : GeneratedPath(*model, id),
        name != nullptr ? std::wstring(name) : std::wstring(model->defaultName), KeyName(id),
        Token(id));
    if (!WriteDeviceKey({device->KeyName(), device->Name(), device->Path(), device->Token()}))
        return {};
    g_devices[id] = {device, true};
    return {id, device->Path()};
}

bool AddStandingDevice(int modelId, const wchar_t *path, const wchar_t *name, std::wstring &pathOut)
{
    const DeviceModel *model = FindModel(modelId);
    if (model == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(g_mutex);
    const int id = g_nextId++;
    pathOut = path != nullptr ? std::wstring(path) : GeneratedPath(*model, id);
    return WriteDeviceKey({KeyName(id),
                           name != nullptr ? std::wstring(name) : std::wstring(model->defaultName),
                           pathOut, StandingToken(modelId)});
}

std::shared_ptr<Device> AdoptStandingDevice(const std::wstring &token, const std::wstring &path,
                                            const std::wstring &name)
{
    const DeviceModel *model = FindModel(StandingModel(token));
    if (model == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto &[id, entry] : g_devices)
        if (entry.registered && entry.device->Token() == token && entry.device->Path() == path)
            return entry.device;
    const int id = g_nextId++;
    // The entry belongs to whoever wrote it: this process only keeps the device's state.
    auto device = std::make_shared<Device>(id, *model, path, name, std::wstring(), token);
    g_devices[id] = {device, true};
    return device;
}

std::wstring UnplugStandingDevice(const std::wstring &path)
{
    std::optional<DeviceKey> standing;
    for (const DeviceKey &key : ReadDeviceKeys())
        if (StandingModel(key.token) >= 0 && _wcsicmp(key.devicePath.c_str(), path.c_str()) == 0)
            standing = key;
    if (!standing)
        return std::wstring();
    std::vector<std::shared_ptr<Device>> served;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto &[id, entry] : g_devices)
            if (entry.registered && entry.device->Token() == standing->token &&
                entry.device->Path() == standing->devicePath) {
                entry.registered = false;
                served.push_back(entry.device);
            }
    }
    // Stop first, then drop the registration, as UnplugDevice does; outside the table's lock,
    // since stopping streams waits for the streaming threads.
    for (const auto &device : served)
        device->Remove();
    DeleteDeviceKey(standing->keyName);
    return standing->devicePath;
}

std::shared_ptr<Device> FindDevice(int id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_devices.find(id);
    return it == g_devices.end() ? nullptr : it->second.device;
}

std::shared_ptr<Device> FindDeviceByToken(const std::wstring &token)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto &[id, entry] : g_devices)
        if (entry.registered && entry.device->Token() == token)
            return entry.device;
    return nullptr;
}

bool RemoveDevice(int id)
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_devices.find(id);
        if (it == g_devices.end())
            return false;
        device = it->second.device;
        if (it->second.registered)
            DeleteDeviceKey(device->KeyName());
        g_devices.erase(it);
    }
    // Outside the table's lock: stopping streams waits for the streaming threads.
    device->Remove();
    return true;
}

void RemoveAllDevices()
{
    std::map<int, Entry> devices;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        devices.swap(g_devices);
        DeleteAllDeviceKeys();
    }
    for (auto &[id, entry] : devices)
        entry.device->Remove();
}

std::shared_ptr<Device> UnplugDevice(int id)
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_devices.find(id);
        if (it == g_devices.end() || !it->second.registered)
            return nullptr;
        device = it->second.device;
        it->second.registered = false;
    }
    // Stop first, then drop the registration: the order in which a real removal shows.
    device->Remove();
    DeleteDeviceKey(device->KeyName());
    return device;
}

} // namespace vcam
