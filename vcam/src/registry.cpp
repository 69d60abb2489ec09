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
    HKEY *Put() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

std::wstring GuidText(REFGUID guid)
{
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

bool SetString(HKEY key, const wchar_t *name, const std::wstring &value)
{
    auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                          bytes) == ERROR_SUCCESS;
}

std::wstring ServerKeyPath()
{
    return L"CLSID\\" + GuidText(kClsidVirtualCamera);
}

} // namespace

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
    if (!SetString(inproc.Get(), nullptr, path) ||
        !SetString(inproc.Get(), L"ThreadingModel", L"Both"))
        return E_FAIL;
    return S_OK;
}

HRESULT UnregisterServer()
{
    LONG result = RegDeleteTreeW(HKEY_CLASSES_ROOT, ServerKeyPath().c_str());
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
        return HRESULT_FROM_WIN32(result);
    return S_OK;
}

bool WriteDeviceKey(const DeviceKey &key)
{
    std::wstring path = std::wstring(kInstanceKey) + L"\\" + key.keyName;
    RegKey device;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        device.Put(), nullptr) != ERROR_SUCCESS)
        return false;
    bool written = SetString(device.Get(), L"FriendlyName", key.friendlyName) &&
                   SetString(device.Get(), L"CLSID", GuidText(kClsidVirtualCamera)) &&
                   SetString(device.Get(), L"DevicePath", key.devicePath) &&
                   SetString(device.Get(), kTokenValueName, key.token);
    if (!written)
        DeleteDeviceKey(key.keyName);
    return written;
}

void DeleteDeviceKey(const std::wstring &keyName)
{
    // Without a name the path would be the category's Instance key itself, every device's.
    if (keyName.empty())
        return;
    std::wstring path = std::wstring(kInstanceKey) + L"\\" + keyName;
    RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
}

namespace {

std::wstring ReadString(HKEY key, const wchar_t *subkey, const wchar_t *name)
{
    DWORD bytes = 0;
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS ||
        bytes < sizeof(wchar_t))
        return std::wstring();
    std::wstring value(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(key, subkey, name, RRF_RT_REG_SZ, nullptr, value.data(), &bytes) !=
        ERROR_SUCCESS)
        return std::wstring();
    value.resize(wcsnlen(value.c_str(), value.size()));
    return value;
}

} // namespace

std::vector<DeviceKey> ReadDeviceKeys()
{
    std::vector<DeviceKey> keys;
    RegKey instance;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kInstanceKey, 0, KEY_READ, instance.Put()) !=
        ERROR_SUCCESS)
        return keys;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        LONG result =
            RegEnumKeyExW(instance.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_NO_MORE_ITEMS)
            break;
        if (result != ERROR_SUCCESS)
            continue;
        std::wstring token = ReadString(instance.Get(), name, kTokenValueName);
        if (token.empty())
            continue; // not an entry of ours
        keys.push_back({name, ReadString(instance.Get(), name, L"FriendlyName"),
                        ReadString(instance.Get(), name, L"DevicePath"), token});
    }
    return keys;
}

void DeleteAllDeviceKeys()
{
    // Collected first: deleting while enumerating shifts the indexes.
    for (const DeviceKey &key : ReadDeviceKeys())
        DeleteDeviceKey(key.keyName);
}

} // namespace vcam
