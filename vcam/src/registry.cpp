/*
 * Keeps the COM server's registration and the virtual cameras' entries in the registry. Each
 * camera is one subkey, either under the video input category, where device enumeration finds it,
 * or under a per-user key for unplugged cameras; a KeyPlace picks the root and the path together.
 * The writing and reading functions share one set of value names and number encodings, so a value
 * added to one side needs its counterpart on the other. The token value marks an entry as a
 * vcam's: reading skips subkeys without one, and bulk deletion works from what reading returns.
 */
#include "registry.h"

#include <objbase.h>

#include <cwchar>
#include <vector>

#include "module.h"

namespace vcam {

const wchar_t kTokenValueName[] = L"VcamToken";

namespace {

// HKCR\CLSID\{860BB310-5D01-11d0-BD3B-00A0C911CE86}\Instance: the video input device category
// as the system device enumerator reads it.
constexpr wchar_t kInstanceKey[] = L"CLSID\\{860BB310-5D01-11d0-BD3B-00A0C911CE86}\\Instance";
// Outside the category's key, so device enumeration does not list what is parked here.
constexpr wchar_t kUnpluggedKey[] = L"Software\\uvccam\\vcam\\Unplugged";

// Goes with PlaceKey: the root and the path are valid only as a pair for the same place.
HKEY RootOf(KeyPlace place)
{
    return place == KeyPlace::Plugged ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
}

std::wstring PlaceKey(KeyPlace place)
{
    return place == KeyPlace::Plugged ? kInstanceKey : kUnpluggedKey;
}

// Owns an open registry key.
class RegKey {
public:
    RegKey() = default;
    RegKey(const RegKey &) = delete;
    RegKey &operator=(const RegKey &) = delete;
    ~RegKey()
    {
        if (key_ != nullptr)
            RegCloseKey(key_);
    }
    // Hands out the raw slot without closing a key already in it, so use it once per object. A
    // failed open leaves the slot null and the destructor does nothing.
    HKEY *Put() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The braced text of a GUID is 38 characters, 39 with the terminator, so it fits the buffer of 40.
std::wstring GuidText(REFGUID guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

// REG_SZ data is counted in bytes and includes the terminator: "Both" is stored as (4 + 1) * 2 =
// 10 bytes. A null name writes the key's default value.
bool SetString(HKEY key, const wchar_t *name, const std::wstring &value)
{
    auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          bytes) == ERROR_SUCCESS;
}

bool SetDword(HKEY key, const wchar_t *name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value),
                          sizeof(value)) == ERROR_SUCCESS;
}

// Stops at the first write that fails and leaves the earlier values in place; WriteDeviceKey then
// deletes the whole entry, WriteDeviceFaults only reports false. Signed values are stored as their
// bit pattern, so a replyStatus of -1 becomes 0xFFFFFFFF and ReadDeviceKeys casts it back.
bool WriteFaults(HKEY key, const DeviceFaults &f)
{
    return SetDword(key, L"VcamFaultGeneration", f.generation) &&
           SetDword(key, L"VcamFailPropertyCalls", f.failPropertyCalls) &&
           SetDword(key, L"VcamFailPropertyResult", static_cast<DWORD>(f.failPropertyResult)) &&
           SetDword(key, L"VcamReplyStatus", static_cast<DWORD>(f.replyStatus)) &&
           SetDword(key, L"VcamRefuseSetFormat", f.refuseSetFormat) &&
           SetDword(key, L"VcamRefuseTrigger", f.refuseTrigger ? 1 : 0) &&
           SetDword(key, L"VcamFailFrameRateList", f.failFrameRateList ? 1 : 0);
}

std::wstring ServerKeyPath()
{
    return L"CLSID\\" + GuidText(kClsidVirtualCamera);
}

} // namespace

// Creating a key that exists just opens it, so registering again overwrites the values, for
// instance with a new module path.
HRESULT RegisterServer()
{
    std::wstring path = ModulePath();
    if (path.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    RegKey server;
    LONG result = RegCreateKeyExW(HKEY_CLASSES_ROOT, ServerKeyPath().c_str(), 0, nullptr, 0,
                                  KEY_WRITE, nullptr, server.Put(), nullptr);
    if (result != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(result);
    SetString(server.Get(), nullptr, L"uvccam virtual camera");
    RegKey inproc;
    result = RegCreateKeyExW(server.Get(), L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr,
                             inproc.Put(), nullptr);
    if (result != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(result);
    // COM loads the module from the default value. "Both" lets it create the object directly in
    // the caller's apartment, single-threaded or multithreaded, without a proxy.
    if (!SetString(inproc.Get(), nullptr, path) ||
        !SetString(inproc.Get(), L"ThreadingModel", L"Both"))
        return E_FAIL;
    return S_OK;
}

HRESULT UnregisterServer()
{
    // Takes the InprocServer32 subkey along. A key that is already absent counts as success, so
    // unregistering twice is fine.
    LONG result = RegDeleteTreeW(HKEY_CLASSES_ROOT, ServerKeyPath().c_str());
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        return HRESULT_FROM_WIN32(result);
    return S_OK;
}

// Creates the entry or overwrites the values of an existing one with the same keyName. True means
// that every value was written.
bool WriteDeviceKey(const DeviceKey &key, KeyPlace place)
{
    std::wstring path = PlaceKey(place) + L"\\" + key.keyName;
    RegKey device;
    if (RegCreateKeyExW(RootOf(place), path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        device.Put(), nullptr) != ERROR_SUCCESS)
        return false;
    const DeviceOptions &o = key.options;
    // The path last: a reader that finds the DevicePath finds the rest.
    bool written = SetString(device.Get(), L"FriendlyName", key.friendlyName) &&
                   SetString(device.Get(), L"CLSID", GuidText(kClsidVirtualCamera)) &&
                   SetString(device.Get(), kTokenValueName, key.token) &&
                   SetDword(device.Get(), L"VcamModel", static_cast<DWORD>(key.model)) &&
                   SetString(device.Get(), L"VcamSerial", key.serial) &&
                   SetDword(device.Get(), L"VcamStartupDelayMs", o.startupDelayMs) &&
                   SetDword(device.Get(), L"VcamHuffmanTables", o.huffmanTables ? 1 : 0) &&
                   SetDword(device.Get(), L"VcamVideoInfo2", o.videoInfo2 ? 1 : 0) &&
                   WriteFaults(device.Get(), key.faults) &&
                   SetString(device.Get(), L"DevicePath", key.devicePath);
    // An entry is kept whole or not at all: the chain above stops at the first failure, and the
    // partial key is removed here. This also removes an entry that existed before the call.
    if (!written)
        DeleteDeviceKey(key.keyName, place);
    return written;
}

void DeleteDeviceKey(const std::wstring &keyName, KeyPlace place)
{
    // Without a name the path would be the whole key, every device's.
    if (keyName.empty())
        return;
    std::wstring path = PlaceKey(place) + L"\\" + keyName;
    RegDeleteTreeW(RootOf(place), path.c_str());
}

// Handles entries in the plugged place only. The key is opened, not created, so a camera that is
// not plugged in yields false instead of leaving a stub with nothing but fault values.
bool WriteDeviceFaults(const std::wstring &keyName, const DeviceFaults &faults)
{
    if (keyName.empty())
        return false;
    std::wstring path = std::wstring(kInstanceKey) + L"\\" + keyName;
    RegKey device;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_WRITE, device.Put()) != ERROR_SUCCESS)
        return false;
    return WriteFaults(device.Get(), faults);
}

HKEY OpenInstanceKeyForNotify()
{
    HKEY key = nullptr;
    // Created when absent, so that a watch can wait before the first camera is registered.
    // KEY_NOTIFY is the right RegNotifyChangeKeyValue needs. The caller owns the returned key and
    // closes it with RegCloseKey.
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, kInstanceKey, 0, nullptr, 0, KEY_NOTIFY | KEY_READ,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

namespace {

// Returns an empty string for a value that is absent, of another type or unreadable; callers
// cannot tell these from a stored empty string.
std::wstring ReadString(HKEY key, const wchar_t *subkey, const wchar_t *name)
{
    DWORD bytes = 0;
    // The first call only asks for the size, in bytes with the terminator.
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return std::wstring();
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
        ERROR_SUCCESS)
        return std::wstring();
    // Drops the terminator that the size counted: "AB" reports 6 bytes, gives a string of 3
    // characters and is cut to 2. Left in, it would make comparisons with ordinary strings fail.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

// Returns otherwise when the value is absent or not a REG_DWORD, so an entry that lacks a setting
// still reads as a complete one.
DWORD ReadDword(HKEY key, const wchar_t *subkey, const wchar_t *name, DWORD otherwise)
{
    DWORD value = 0, bytes = sizeof(value);
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_DWORD, nullptr, &value, &bytes) != ERROR_SUCCESS)
        return otherwise;
    return value;
}

} // namespace

// A place whose key cannot be opened gives an empty list, not an error.
std::vector<DeviceKey> ReadDeviceKeys(KeyPlace place)
{
    std::vector<DeviceKey> keys;
    RegKey instance;
    if (RegOpenKeyExW(RootOf(place), PlaceKey(place).c_str(), 0, KEY_READ, instance.Put()) !=
        ERROR_SUCCESS)
        return keys;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        // Reset on each pass, because the call replaces it with the length of the name found. Key
        // names have at most 255 characters, so 256 leaves room for the terminator.
        DWORD length = 256;
        LONG result =
            RegEnumKeyExW(instance.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            continue;
        // Other software registers its devices under the same category key; the token tells the
        // entries apart.
        std::wstring token = ReadString(instance.Get(), name, kTokenValueName);
        if (token.empty())
            continue; // not an entry of ours
        const HKEY k = instance.Get();
        DeviceKey key;
        key.keyName = name;
        key.friendlyName = ReadString(k, name, L"FriendlyName");
        key.devicePath = ReadString(k, name, L"DevicePath");
        key.token = token;
        key.model = static_cast<int>(ReadDword(k, name, L"VcamModel", 0));
        key.serial = ReadString(k, name, L"VcamSerial");
        // The fallbacks from here on repeat the member defaults of DeviceOptions and DeviceFaults;
        // change both together.
        key.options.startupDelayMs = ReadDword(k, name, L"VcamStartupDelayMs", 150);
        key.options.huffmanTables = ReadDword(k, name, L"VcamHuffmanTables", 1) != 0;
        key.options.videoInfo2 = ReadDword(k, name, L"VcamVideoInfo2", 0) != 0;
        DeviceFaults &f = key.faults;
        f.generation = ReadDword(k, name, L"VcamFaultGeneration", 0);
        f.failPropertyCalls = ReadDword(k, name, L"VcamFailPropertyCalls", 0);
        f.failPropertyResult =
            static_cast<HRESULT>(ReadDword(k, name, L"VcamFailPropertyResult", E_FAIL));
        // The fallback 0xFFFFFFFF becomes -1 as an int, which means normal replies.
        f.replyStatus = static_cast<int>(ReadDword(k, name, L"VcamReplyStatus", 0xFFFFFFFF));
        f.refuseSetFormat = ReadDword(k, name, L"VcamRefuseSetFormat", 0);
        f.refuseTrigger = ReadDword(k, name, L"VcamRefuseTrigger", 0) != 0;
        f.failFrameRateList = ReadDword(k, name, L"VcamFailFrameRateList", 0) != 0;
        keys.push_back(std::move(key));
    }
    return keys;
}

// Goes by the presence of a token and not by its value, so entries written by other processes are
// deleted too, in both places.
void DeleteAllDeviceKeys()
{
    // Collected first: deleting while enumerating shifts the indexes.
    for (KeyPlace place : {KeyPlace::Plugged, KeyPlace::Unplugged})
        for (const DeviceKey &key : ReadDeviceKeys(place))
            DeleteDeviceKey(key.keyName, place);
}

} // namespace vcam
