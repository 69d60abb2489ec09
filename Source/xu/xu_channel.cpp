#include "xu_channel.h"

#include <dshow.h>

#include <cwchar>

#include "api_lock.h"
#include "camera.h"
#include "debug_log.h"
#include "device_ids.h"
#include "library_state.h"
#include "platform_extras.h"
#include "video_input_devices.h"


namespace {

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
            wchar_t vendorId[kIdChars] = {};
            wchar_t productId[kIdChars] = {};
            CutIdAfter(devicePath, L"VID_", vendorId);
            CutIdAfter(devicePath, L"PID_", productId);
            if (IsSupportedIds(vendorId, productId))
                return 1;
        }
        WriteDirect(L"IsTRVDevice --\r\n");
        return 0;
    } catch (...) {
        WriteDirect(L"Exception IsTRVDevice...\r\n");
        return 0;
    }
}

int KSTopologyInitialize(Camera &camera, IMoniker *moniker)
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
                camera.xuNodeId = node;
        }
        // A camera without a vendor node keeps the channel closed. The index (left as it was)
        // would name some other node, or one of an earlier camera, and vendor commands must not
        // go there.
        camera.pUnkOuter.Reset();
        if (found) {
            hr = topology->CreateNodeInstance(
                camera.xuNodeId, IID_IUnknown,
                reinterpret_cast<void **>(camera.pUnkOuter.ReleaseAndGetAddressOf()));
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

int IksControlInitialize(Camera &camera)
{
    if (!camera.pUnkOuter)
        return 1;
    HRESULT hr = camera.pUnkOuter->QueryInterface(
        IID_IKsControl, reinterpret_cast<void **>(camera.pKsControl.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) {
        DebugLog(1, L"Unable to obtain IksControlInitialize hr = %x GatLastError() = %x\n",
                 static_cast<unsigned>(hr), GetLastError());
        return 0;
    }
    return 1;
}

bool InitExtensionUnit(Camera &camera, wchar_t *devicePath)
{
    if (devicePath == nullptr)
        return false;
    try {
        ApiLockGuard lock(ApiLock());
        // The channel belongs to the device being opened: nothing of an earlier one may stay.
        camera.pKsControl.Reset();
        camera.pUnkOuter.Reset();
        CharUpperW(devicePath);
        bool result = false;
        const WalkEnd end = WalkVideoInputDevices(PathRead::OkOnly, [&](VideoInputDevice &device) {
            // The walk goes on after a match; a later device that does not match undoes nothing.
            if (IsTRVDevice(device.path) != 0 && SamePath(device.path, devicePath))
                result = KSTopologyInitialize(camera, device.moniker) != 0;
            return WalkStep::Next;
        });
        // A device whose property bag cannot be bound fails the open, also after the wanted device
        // matched earlier in the list.
        if (end != WalkEnd::Walked)
            return false;

        if (result && IksControlInitialize(camera) == 0)
            DebugLog(1, L"InitExtensionunit :: IksControlInitialize failed ....\r\n");
        return result;
    } catch (...) {
        return false;
    }
}

int DeinitExtUnit(Camera &camera)
{
    try {
        // The lock makes the close after a removal wait for a transaction in flight.
        ApiLockGuard lock(ApiLock());
        if (camera.pKsControl)
            camera.pKsControl.Reset();
        if (camera.pUnkOuter)
            camera.pUnkOuter.Reset();
        DebugLog(1, L"able to obtain DeinitExtUnit \n");
        return 1;
    } catch (...) {
        SetLastError(kExceptionLastError);
        WriteDirect(L"Exception UnitExtensionUnit...\r\n");
        return 0;
    }
}
