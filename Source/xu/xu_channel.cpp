#include "xu_channel.h"

#include <dshow.h>
#include <strsafe.h>

#include <cwchar>

#include "api_lock.h"
#include "debug_log.h"
#include "library_state.h"
#include "platform_extras.h"
#include "uvccam_ids.h"

ComPtr<IKsControl> g_pKsControl;
ComPtr<IUnknown> g_pUnkOuter;
ULONG g_xuNodeId = 0;
KSP_NODE g_xuProperty = {};
BYTE g_xuBuffer[kXuBufferBytes] = {};

namespace {

constexpr size_t kIdBufferChars = 10;
constexpr size_t kIdDigits = 4;
constexpr DWORD kExceptionLastError = 0x20000011;

// Copies at most the four characters that follow marker into id (zeroed first).
void CutIdAfter(const wchar_t *path, const wchar_t *marker, wchar_t (&id)[kIdBufferChars])
{
    const wchar_t *found = wcsstr(path, marker);
    if (found != nullptr)
        (void)StringCchCopyNW(id, kIdBufferChars, found + wcslen(marker), kIdDigits);
}

// Both paths are upper-cased already; the host's may be longer than the enumerated copy, which
// is cut at 259 characters, so only that much of it takes part.
bool SamePath(const wchar_t *enumerated, const wchar_t *wanted)
{
    return wcsncmp(enumerated, wanted, kPathChars - 1) == 0;
}

} // namespace

int IsTRVDevice(wchar_t *devicePath)
{
    WriteDirect(L"IsTRVDevice ++\r\n");
    try {
        if (devicePath != nullptr) {
            CharUpperW(devicePath);
            wchar_t vendorId[kIdBufferChars] = {};
            wchar_t productId[kIdBufferChars] = {};
            CutIdAfter(devicePath, L"VID_", vendorId);
            CutIdAfter(devicePath, L"PID_", productId);
            if (_wcsicmp(vendorId, UVCCAM_VENDOR_ID_TEXT) == 0 &&
                _wcsicmp(productId, UVCCAM_PRODUCT_ID_TEXT) == 0)
                return 1;
        }
        WriteDirect(L"IsTRVDevice --\r\n");
        return 0;
    } catch (...) {
        WriteDirect(L"Exception IsTRVDevice...\r\n");
        return 0;
    }
}

int KSTopologyInitialize(IMoniker *moniker)
{
    try {
        // A filter instance of the channel's own, not the graph's capture filter. It and the
        // topology are only needed to reach the node: the node instance outlives both.
        ComPtr<IBaseFilter> filter;
        HRESULT hr = moniker->BindToObject(nullptr, nullptr, IID_PPV_ARGS(&filter));
        if (FAILED(hr)) {
            DebugLog(1, L"Unable to obtain IBaseFilter %x\n", static_cast<unsigned>(hr));
            return 0;
        }
        if (!filter)
            return 0;
        ComPtr<IKsTopologyInfo> topology;
        hr = filter.As(&topology);
        if (FAILED(hr))
            DebugLog(1, L"Unable to obtain Get video input filter %x\n", static_cast<unsigned>(hr));
        filter.Reset();
        if (!topology) {
            DebugLog(1, L"KSTopologyInitialize pKsTopologyInfo is  Invalid hr = %x\n",
                     static_cast<unsigned>(hr));
            return 0;
        }

        DWORD nodeCount = 0;
        (void)topology->get_NumNodes(&nodeCount);
        bool found = false;
        for (DWORD node = 0; node < nodeCount && !found; ++node) {
            GUID nodeType = GUID_NULL;
            (void)topology->get_NodeType(node, &nodeType);
            found = IsEqualGUID(nodeType, KSNODETYPE_DEV_SPECIFIC);
            if (found)
                g_xuNodeId = node;
        }
        // A camera without a vendor node keeps the channel closed. The index (left as it was)
        // would name some other node, or one of an earlier camera, and vendor commands must not
        // go there.
        g_pUnkOuter.Reset();
        if (found) {
            hr = topology->CreateNodeInstance(
                g_xuNodeId, IID_IUnknown,
                reinterpret_cast<void **>(g_pUnkOuter.ReleaseAndGetAddressOf()));
            if (hr != S_OK)
                DebugLog(1, L"ERROR: Unable to Create g_pUnkOuter instancer %x\n",
                         static_cast<unsigned>(hr));
        }
        DebugLog(1, L" KSTopologyInitialize  Sucesss");
        return 1;
    } catch (...) {
        return 0;
    }
}

int IksControlInitialize()
{
    if (!g_pUnkOuter)
        return 1;
    HRESULT hr = g_pUnkOuter->QueryInterface(
        IID_IKsControl, reinterpret_cast<void **>(g_pKsControl.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) {
        DebugLog(1, L"Unable to obtain IksControlInitialize hr = %x GatLastError() = %x\n",
                 static_cast<unsigned>(hr), GetLastError());
        return 0;
    }
    return 1;
}

bool InitExtensionUnit(wchar_t *devicePath)
{
    if (devicePath == nullptr)
        return false;
    try {
        ApiLockGuard lock(ApiLock());
        // The channel belongs to the device being opened: nothing of an earlier one may stay.
        g_pKsControl.Reset();
        g_pUnkOuter.Reset();
        bool result = false;
        wchar_t enumeratedPath[kPathChars] = {};

        ComPtr<ICreateDevEnum> devices;
        if (CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                             IID_PPV_ARGS(&devices)) != S_OK) {
            DebugLog(1, L"Cocreateinstance failed...%d\n", 0);
            return false;
        }
        // S_FALSE, no video input device at all, comes with no enumerator.
        ComPtr<IEnumMoniker> monikers;
        if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK ||
            !monikers) {
            DebugLog(1, L"DeviceManager::DetectDevice -- false \n");
            return false;
        }

        CharUpperW(devicePath);
        monikers->Reset();
        ComPtr<IMoniker> moniker;
        while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
            // A device whose property bag cannot be bound ends the walk and fails the open, also
            // after the wanted device matched earlier in the list.
            ComPtr<IPropertyBag> bag;
            if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag))) || !bag) {
                result = false;
                break;
            }
            VariantHolder path;
            path->vt = VT_BSTR;
            if (bag->Read(L"DevicePath", path.Get(), nullptr) != S_OK || path->vt != VT_BSTR)
                continue;
            CopyPath(enumeratedPath, path->bstrVal);
            DebugLog(1, L"Printing device path with InstanceID\r\n");
            // The walk goes on after a match; a later device that does not match undoes nothing.
            if (IsTRVDevice(enumeratedPath) != 0 && SamePath(enumeratedPath, devicePath))
                result = KSTopologyInitialize(moniker.Get()) != 0;
        }
        monikers.Reset();

        if (result && IksControlInitialize() == 0)
            DebugLog(1, L"InitExtensionunit :: IksControlInitialize failed ....\r\n");
        return result;
    } catch (...) {
        return false;
    }
}

int DeinitExtUnit()
{
    try {
        // The lock makes the close after a removal wait for a transaction in flight.
        ApiLockGuard lock(ApiLock());
        if (g_pKsControl)
            g_pKsControl.Reset();
        if (g_pUnkOuter)
            g_pUnkOuter.Reset();
        DebugLog(1, L"able to obtain DeinitExtUnit \n");
        return 1;
    } catch (...) {
        SetLastError(kExceptionLastError);
        WriteDirect(L"Exception UnitExtensionUnit...\r\n");
        return 0;
    }
}
