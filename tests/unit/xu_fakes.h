// Fakes of the kernel-streaming and device-enumeration objects the extension-unit channel talks
// to. Each counts the references others hold on it (fake_com.h): a count back at 0 means the
// library gave back all it took.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>

#include <array>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com_stubs.h"
#include "fake_com.h"
#include "platform_extras.h"

template <>
inline const IID &IidOf<IKsControl>()
{
    return IID_IKsControl;
}

using XuBytes = std::array<BYTE, 32>;

// A node type other than the vendor node: the camera terminal.
inline constexpr GUID kCameraTerminalNode = {
    0xDFF229E6, 0xF70F, 0x11D0, {0xB9, 0x17, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// One KsProperty call as the node saw it.
struct XuCall {
    KSP_NODE property;
    ULONG propertyLength;
    ULONG dataLength;
    XuBytes request; // the data buffer on the way in
    XuBytes reply;   // and on the way out
    DWORD threadId;
    bool IsGet() const { return (property.Property.Flags & KSPROPERTY_TYPE_GET) != 0; }
};

// The extension-unit node: records every property call and answers GETs with scripted replies.
// SETs leave the buffer as it came.
class FakeKsNode final : public FakeCom<IKsControl> {
public:
    HRESULT STDMETHODCALLTYPE KsProperty(PKSPROPERTY property, ULONG propertyLength, LPVOID data,
                                         ULONG dataLength, ULONG *bytesReturned) override;
    HRESULT STDMETHODCALLTYPE KsMethod(PKSMETHOD, ULONG, LPVOID, ULONG, ULONG *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE KsEvent(PKSEVENT, ULONG, LPVOID, ULONG, ULONG *) override
    {
        return E_NOTIMPL;
    }

    std::vector<XuCall> Calls();
    void ClearCalls();

    XuBytes getReply{};           // every GET's reply, unless one is queued
    std::deque<XuBytes> queuedReplies;
    std::deque<HRESULT> results; // one per call, oldest first; S_OK when empty
    int throwOnCall = -1;        // the call (0 first) that throws a C++ exception
    bool yieldInCalls = false;   // gives other threads a chance to run inside each call

private:
    std::mutex mutex_;
    std::vector<XuCall> calls_;
};

class FakeDevice;

class FakePropertyBag final : public FakeCom<IPropertyBag> {
public:
    explicit FakePropertyBag(FakeDevice &device) : device_(device) {}
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT *value, IErrorLog *log) override;
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR, VARIANT *) override { return E_NOTIMPL; }

private:
    FakeDevice &device_;
};

// A capture filter of the channel's own, with its kernel-streaming topology.
class FakeFilter final : public StubBaseFilter<FakeCom<IBaseFilter, IKsTopologyInfo>> {
public:
    explicit FakeFilter(FakeDevice &device) : device_(device) {}

    HRESULT STDMETHODCALLTYPE get_NumCategories(DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Category(DWORD, GUID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NumConnections(DWORD *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ConnectionInfo(DWORD, KSTOPOLOGY_CONNECTION *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_NodeName(DWORD, WCHAR *, DWORD, DWORD *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_NumNodes(DWORD *count) override;
    HRESULT STDMETHODCALLTYPE get_NodeType(DWORD node, GUID *type) override;
    HRESULT STDMETHODCALLTYPE CreateNodeInstance(DWORD node, REFIID iid, void **out) override;

private:
    FakeDevice &device_;
};

class FakeMoniker final : public StubMoniker<FakeCom<IMoniker>> {
public:
    explicit FakeMoniker(FakeDevice &device) : device_(device) {}
    HRESULT STDMETHODCALLTYPE BindToObject(IBindCtx *, IMoniker *, REFIID iid, void **out) override;
    HRESULT STDMETHODCALLTYPE BindToStorage(IBindCtx *, IMoniker *, REFIID iid, void **out) override;

private:
    FakeDevice &device_;
};

// One video input device as the system device enumerator would list it.
class FakeDevice {
public:
    explicit FakeDevice(std::wstring devicePath) : path(std::move(devicePath)) {}
    FakeDevice(const FakeDevice &) = delete;
    FakeDevice &operator=(const FakeDevice &) = delete;

    // What the device is like.
    std::wstring path;
    bool pathReadable = true;             // false: the bag has no DevicePath
    HRESULT pathResult = S_OK;            // the answer of a DevicePath read that hands the path
    std::wstring friendlyName = L"Fake camera";
    bool nameReadable = true;             // false: the bag has no FriendlyName
    HRESULT bagResult = S_OK;             // BindToStorage's answer
    HRESULT bindResult = S_OK;            // BindToObject's answer
    std::vector<GUID> nodeTypes = {kCameraTerminalNode, KSNODETYPE_DEV_SPECIFIC};
    HRESULT nodeInstanceResult = S_OK;    // CreateNodeInstance's answer

    // What the channel did with it.
    int pathReads = 0;
    int nameReads = 0;
    int filterBinds = 0;
    std::vector<DWORD> nodeInstancesAskedFor;

    FakeMoniker moniker{*this};
    FakePropertyBag bag{*this};
    FakeFilter filter{*this};
    FakeKsNode node;

    // Every fake of the device holds only the test's own reference.
    bool AllReleased() const;
};

// The system device enumerator, registered in place of the real one for the calling thread's
// apartment while it lives.
class FakeDeviceEnumerator final : public FakeCom<IClassFactory, ICreateDevEnum, IEnumMoniker> {
public:
    explicit FakeDeviceEnumerator(std::vector<FakeDevice *> devices);
    ~FakeDeviceEnumerator();

    // IClassFactory
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown *outer, REFIID iid, void **out) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
    // ICreateDevEnum
    HRESULT STDMETHODCALLTYPE CreateClassEnumerator(REFCLSID category, IEnumMoniker **out,
                                                    DWORD flags) override;
    // IEnumMoniker over the devices
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IMoniker **out, ULONG *fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumMoniker **) override { return E_NOTIMPL; }

    bool refuseCreation = false; // CoCreateInstance of the enumerator fails
    std::vector<GUID> categoriesAskedFor;

private:
    std::vector<FakeDevice *> devices_;
    size_t next_ = 0;
    DWORD cookie_ = 0;
};

// The cameras attached for a test, which the fake system enumerator lists in the order added.
class FakeCameras {
public:
    FakeDevice &Add(const std::wstring &path);
    FakeDevice &operator[](size_t index) { return *devices_.at(index); }
    // The enumerator over the cameras added so far, made at its first use.
    FakeDeviceEnumerator &Enumerator();
    // Takes the enumerator and the cameras away; each camera must have all its references back.
    void DetachAll();

private:
    std::vector<std::unique_ptr<FakeDevice>> devices_;
    std::unique_ptr<FakeDeviceEnumerator> enumerator_;
};
