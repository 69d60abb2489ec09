#include "device_registry.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "device_identity.h"
#include "registry.h"
#include "standing_watch.h"

namespace vcam {

namespace {

// Unplugging clears registered but leaves the row, so the device can still be found by its id and
// be told when its camera returns.
struct Entry {
    std::shared_ptr<Device> device;
    bool registered;
    bool standing;
    bool toldBack = false; // a removed standing device has heard that its camera is back
};

// Guards g_devices and g_nextId. It is not recursive, so the helpers marked as running under it
// must not lock it again, nor may code that holds it call the public functions that do.
std::mutex g_mutex;
std::map<int, Entry> g_devices;
// Ids only count up, so the id of a removed device does not come to mean another one.
int g_nextId = 0;

// Formats like printf and cuts the text at 127 characters. _vsnwprintf writes no terminator when
// the text fills the count, hence the one set by hand.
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

// Joins process id, tick count and table id, as in 4321-98765-3. The table id separates devices
// made within one tick, and the tick count separates this process from an earlier one that had the
// same process id.
std::wstring Token(int id)
{
    return Format(L"%u-%u-%d", static_cast<unsigned>(GetCurrentProcessId()),
                  static_cast<unsigned>(GetTickCount()), id);
}

// Tokens made by Token begin with a digit, so this prefix is enough to tell standing entries from
// the others.
constexpr wchar_t kStandingTokenPrefix[] = L"standing:";

// Model 3 gives standing:3. Two standing cameras of one model share a token, so a lookup by token
// has to compare the path as well.
std::wstring StandingToken(int model) { return Format(L"%ls%d", kStandingTokenPrefix, model); }

// The model a standing token names, or -1.
int StandingModel(const std::wstring &token)
{
    const std::wstring prefix = kStandingTokenPrefix;
    if (token.compare(0, prefix.size(), prefix) != 0)
        return -1;
    // Nine characters are skipped, so standing:3 gives 3. Callers test for a result of at least 0
    // to learn whether an entry is a standing one.
    return _wtoi(token.c_str() + prefix.size());
}

bool SamePath(const std::wstring &a, const std::wstring &b)
{
    return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// Unplugged rows and standing devices take none of the kMaxDevices places. Call with g_mutex held.
int RegisteredCount()
{
    return static_cast<int>(std::count_if(g_devices.begin(), g_devices.end(), [](const auto &e) {
        return e.second.registered && !e.second.standing;
    }));
}

// The serial for a camera added without one: one past every default serial in use, in the
// prefix or by this process's devices (unplugged ones too), so every such camera is a new one.
// Under g_mutex.
std::wstring NextDefaultSerial()
{
    // Numbers 1, 2 and 5 in use give 6: gaps are not filled. When no number above 0 is found, the
    // result is number 1.
    unsigned highest = 0;
    for (KeyPlace place : {KeyPlace::Plugged, KeyPlace::Unplugged})
        for (const DeviceKey &key : ReadDeviceKeys(place))
            highest = std::max(highest, DefaultSerialNumber(key.serial));
    for (const auto &[id, entry] : g_devices)
        highest = std::max(highest, DefaultSerialNumber(entry.device->Serial()));
    return DefaultSerial(highest + 1);
}

// Everything an entry is written from; nothing when the description is not valid or its camera
// is plugged in already. Under g_mutex.
std::optional<DeviceKey> KeyFor(const CameraDescription &description, const std::wstring &token)
{
    const DeviceModel *model = FindModel(description.model);
    if (model == nullptr)
        return std::nullopt;
    const std::wstring serial =
        description.serial.empty() ? NextDefaultSerial() : description.serial;
    if (!ValidSerial(serial))
        return std::nullopt;
    const DeviceIdentity identity = IdentityOf(*model, serial);
    for (const DeviceKey &key : ReadDeviceKeys(KeyPlace::Plugged))
        if (_wcsicmp(key.keyName.c_str(), identity.keyName.c_str()) == 0)
            return std::nullopt;
    DeviceKey key;
    key.keyName = identity.keyName;
    key.friendlyName =
        description.name.empty() ? std::wstring(model->defaultName) : description.name;
    key.devicePath = description.path.empty() ? identity.path : description.path;
    key.token = token;
    key.model = description.model;
    key.serial = serial;
    key.options = description.options;
    return key;
}

// Searches the entries and not the table, so it finds cameras that this process does not serve and
// needs no g_mutex. The first match wins.
std::optional<DeviceKey> FindStandingKey(const std::wstring &path, KeyPlace place)
{
    for (const DeviceKey &key : ReadDeviceKeys(place))
        if (StandingModel(key.token) >= 0 && SamePath(key.devicePath, path))
            return key;
    return std::nullopt;
}

// This process's live devices of a standing entry. Under g_mutex.
std::vector<std::shared_ptr<Device>> ServedStanding(const std::wstring &path, bool unregister)
{
    std::vector<std::shared_ptr<Device>> served;
    for (auto &[id, entry] : g_devices)
        if (entry.standing && entry.registered && SamePath(entry.device->Path(), path)) {
            // Cleared in the same locked step as the search, so whoever clears it owns the
            // stopping: a refresh running meanwhile sees the row as removed already and does not
            // collect it for Remove again.
            if (unregister)
                entry.registered = false;
            served.push_back(entry.device);
        }
    return served;
}

} // namespace

AddResult AddDevice(const CameraDescription &description)
{
    std::vector<std::shared_ptr<Device>> back;
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (RegisteredCount() >= kMaxDevices)
            return {};
        const int id = g_nextId;
        std::optional<DeviceKey> key = KeyFor(description, Token(id));
        if (!key)
            return {};
        ++g_nextId;
        const DeviceModel &model = *FindModel(description.model);
        device = std::make_shared<Device>(id, model, IdentityOf(model, key->serial),
                                          key->devicePath, key->friendlyName, key->token,
                                          key->options);
        if (!WriteDeviceKey(*key))
            return {};
        for (const auto &[otherId, entry] : g_devices)
            if (!entry.registered && !entry.standing && SamePath(entry.device->Path(), key->devicePath))
                back.push_back(entry.device);
        g_devices[id] = {device, true, false};
    }
    // Outside the table's lock: the graphs take the events on their own locks.
    for (const auto &old : back)
        old->PluggedInAgain();
    return {device->Id(), device->Path()};
}

std::wstring AddStandingDevice(const CameraDescription &description)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    std::optional<DeviceKey> key = KeyFor(description, StandingToken(description.model));
    if (!key || !WriteDeviceKey(*key))
        return std::wstring();
    return key->devicePath;
}

std::shared_ptr<Device> AdoptStandingDevice(const std::wstring &token, const std::wstring &path)
{
    const DeviceModel *model = FindModel(StandingModel(token));
    if (model == nullptr)
        return nullptr;
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Filters of one process that bind the same entry share one device and its state. An
        // unplugged row is passed over, so a camera plugged in again gets a new device beside the
        // old one.
        for (const auto &[id, entry] : g_devices)
            if (entry.registered && entry.device->Token() == token && entry.device->Path() == path)
                return entry.device;
        std::optional<DeviceKey> key;
        for (const DeviceKey &candidate : ReadDeviceKeys(KeyPlace::Plugged))
            if (candidate.token == token && candidate.devicePath == path)
                key = candidate;
        if (!key)
            return nullptr;
        const int id = g_nextId++;
        // The entry belongs to whoever wrote it: this process only keeps the device's state.
        device = std::make_shared<Device>(id, *model, IdentityOf(*model, key->serial), path,
                                          key->friendlyName, token, key->options);
        device->ApplyFaults(key->faults);
        g_devices[id] = {device, true, true};
    }
    // Other processes may unplug it, or set its faults, at any time.
    StartStandingWatch();
    return device;
}

std::wstring UnplugStandingDevice(const std::wstring &path)
{
    // A full copy of the entry, since it is written to the other place below and the name and path
    // are still needed after the deletion.
    std::optional<DeviceKey> standing = FindStandingKey(path, KeyPlace::Plugged);
    if (!standing)
        return std::wstring();
    std::vector<std::shared_ptr<Device>> served;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        served = ServedStanding(standing->devicePath, true);
    }
    // Stop first, then drop the registration, as UnplugDevice does; outside the table's lock,
    // since stopping streams waits for the streaming threads.
    for (const auto &device : served)
        device->Remove();
    // The copy is written before the plugged-in entry is deleted, so a listing made in between can
    // show the camera in both places.
    WriteDeviceKey(*standing, KeyPlace::Unplugged);
    DeleteDeviceKey(standing->keyName);
    return standing->devicePath;
}

std::wstring PlugStandingDevice(const std::wstring &path)
{
    std::optional<DeviceKey> unplugged = FindStandingKey(path, KeyPlace::Unplugged);
    if (!unplugged)
        return std::wstring();
    // The same model and serial may have been added afresh while this camera was unplugged. The
    // newcomer keeps its entry and this one stays unplugged.
    for (const DeviceKey &key : ReadDeviceKeys(KeyPlace::Plugged))
        if (_wcsicmp(key.keyName.c_str(), unplugged->keyName.c_str()) == 0)
            return std::wstring();
    if (!WriteDeviceKey(*unplugged))
        return std::wstring();
    // Deleted only after the write succeeded, so a failed plug-in leaves the camera where it was.
    DeleteDeviceKey(unplugged->keyName, KeyPlace::Unplugged);
    // Brings this process's rows up to date before returning instead of leaving that to the watch.
    RefreshStandingDevices();
    return unplugged->devicePath;
}

bool RemoveStandingDevice(const std::wstring &path)
{
    bool found = false;
    for (KeyPlace place : {KeyPlace::Plugged, KeyPlace::Unplugged})
        if (std::optional<DeviceKey> key = FindStandingKey(path, place)) {
            found = true;
            DeleteDeviceKey(key->keyName, place);
        }
    std::vector<std::shared_ptr<Device>> served;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // Done even when no entry was found: another process may have deleted it while this one
        // still serves the device.
        served = ServedStanding(path, true);
    }
    for (const auto &device : served)
        device->Remove();
    return found;
}

bool SetStandingFaults(const std::wstring &path, DeviceFaults faults)
{
    std::optional<DeviceKey> standing = FindStandingKey(path, KeyPlace::Plugged);
    if (!standing)
        return false;
    // Overwrites the caller's number with one above the stored one, 4 becoming 5, so setting the
    // same faults twice still changes the entry.
    faults.generation = standing->faults.generation + 1;
    if (!WriteDeviceFaults(standing->keyName, faults))
        return false;
    RefreshStandingDevices();
    return true;
}

void RefreshStandingDevices()
{
    const std::vector<DeviceKey> keys = ReadDeviceKeys(KeyPlace::Plugged);
    // The branches below exclude one another, so a device lands in at most one of these lists in a
    // pass.
    std::vector<std::shared_ptr<Device>> gone, back;
    std::vector<std::pair<std::shared_ptr<Device>, DeviceFaults>> faults;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // The loop may erase rows, so the iterator is moved by hand in each branch.
        for (auto it = g_devices.begin(); it != g_devices.end();) {
            Entry &entry = it->second;
            if (!entry.standing) {
                ++it;
                continue;
            }
            const Device &device = *entry.device;
            // The token names only the model, so the path must match too. Both were copied from
            // the entry at adoption, hence the exact comparison.
            auto key = std::find_if(keys.begin(), keys.end(), [&](const DeviceKey &k) {
                return k.token == device.Token() && k.devicePath == device.Path();
            });
            // Still registered without an entry means that the camera was taken away elsewhere:
            // the functions here clear the flag before they delete the entry.
            if (entry.registered && key == keys.end()) {
                entry.registered = false;
                gone.push_back(entry.device);
            } else if (entry.registered) {
                faults.emplace_back(entry.device, key->faults);
            } else if (key != keys.end() && !entry.toldBack) {
                entry.toldBack = true;
                back.push_back(entry.device);
            } else if (key == keys.end()) {
                entry.toldBack = false; // unplugged again: the next plug-in is news once more
            }
            // A removed device that no filter holds any more is forgotten.
            if (!entry.registered && entry.device.use_count() == 1 &&
                std::find(gone.begin(), gone.end(), entry.device) == gone.end() &&
                std::find(back.begin(), back.end(), entry.device) == back.end())
                it = g_devices.erase(it);
            else
                ++it;
        }
    }
    // Outside the table's lock: stopping streams waits for the streaming threads.
    for (const auto &device : gone)
        device->Remove();
    for (const auto &device : back)
        device->PluggedInAgain();
    for (const auto &[device, set] : faults)
        device->ApplyFaults(set);
}

// Standing rows count as unknown, as they do in RemoveDevice and UnplugDevice.
std::shared_ptr<Device> FindDevice(int id)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_devices.find(id);
    return it == g_devices.end() || it->second.standing ? nullptr : it->second.device;
}

// Skipping standing rows sends the filter's Load on to AdoptStandingDevice, which checks the path
// as well as the token.
std::shared_ptr<Device> FindDeviceByToken(const std::wstring &token)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto &[id, entry] : g_devices)
        if (entry.registered && !entry.standing && entry.device->Token() == token)
            return entry.device;
    return nullptr;
}

bool RemoveDevice(int id)
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_devices.find(id);
        if (it == g_devices.end() || it->second.standing)
            return false;
        device = it->second.device;
        // An unplugged device has given up its entry, and a new camera of the same model and
        // serial may own that key name by now; deleting it would take away the newcomer's
        // registration.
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
        // Empties the table in one step, standing rows included. The local map keeps the devices
        // alive until they have been stopped.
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
        if (it == g_devices.end() || !it->second.registered || it->second.standing)
            return nullptr;
        device = it->second.device;
        // Frees the device's place under kMaxDevices at once and makes a second unplug of the same
        // id return null.
        it->second.registered = false;
    }
    // Stop first, then drop the registration: the order in which a real removal shows.
    device->Remove();
    // Until this is done, the entry still keeps AddDevice from adding the same model and serial.
    DeleteDeviceKey(device->KeyName());
    return device;
}

LONG StreamingThreads(const std::wstring &path, int pin)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    LONG threads = 0;
    for (const auto &[id, entry] : g_devices)
        if (SamePath(entry.device->Path(), path))
            threads += entry.device->Streaming(pin);
    return threads;
}

// Reads only the entries, so cameras of other processes are listed too and g_mutex is not needed.
std::vector<ListedCamera> ListCameras()
{
    std::vector<ListedCamera> cameras;
    for (KeyPlace place : {KeyPlace::Plugged, KeyPlace::Unplugged})
        for (const DeviceKey &key : ReadDeviceKeys(place))
            cameras.push_back(
                {key, place == KeyPlace::Plugged, StandingModel(key.token) >= 0});
    return cameras;
}

} // namespace vcam
