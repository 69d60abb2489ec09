/*
 * Answers a device search and its property calls from the plain fields of a FakeDevice, and
 * records what was asked. Control passes from the enumerator to a device's moniker, from there to
 * its bag or filter, and from the filter to the node. Interfaces handed out on this path carry a
 * reference for the caller to release, which AllReleased checks by the counts. The enumerator
 * holds bare pointers to devices that FakeCameras owns, so DetachAll destroys it before them.
 */
#include "xu_fakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace {

// Callers cast the object to the interface they return first: a void pointer keeps no type, and
// each interface base of a class can sit at its own address.
template <typename Interface>
HRESULT Hand(Interface *object, void **out)
{
    object->AddRef();
    *out = object;
    return S_OK;
}

} // namespace

// ---- node ----

HRESULT FakeKsNode::KsProperty(PKSPROPERTY property, ULONG propertyLength, LPVOID data,
                               ULONG dataLength, ULONG *bytesReturned)
{
    // Yields before the mutex is taken, so another thread's call can be recorded between a SET and
    // its GET if nothing outside the node serialises them.
    if (yieldInCalls)
        SwitchToThread();
    std::lock_guard<std::mutex> lock(mutex_);
    XuCall call = {};
    std::memcpy(&call.property, property,
                propertyLength < sizeof(call.property) ? propertyLength : sizeof(call.property));
    call.propertyLength = propertyLength;
    call.dataLength = dataLength;
    call.threadId = GetCurrentThreadId();
    auto *bytes = static_cast<BYTE *>(data);
    const size_t length = dataLength < call.request.size() ? dataLength : call.request.size();
    std::memcpy(call.request.data(), bytes, length);

    // This call is not in calls_ yet, so the size is its own index: 0 throws on the first call
    // since the last ClearCalls.
    const bool raise = throwOnCall == static_cast<int>(calls_.size());
    HRESULT hr = S_OK;
    // SETs and GETs draw from the same queue: {S_OK, E_FAIL} lets the SET through and fails the
    // GET that follows.
    if (!results.empty()) {
        hr = results.front();
        results.pop_front();
    }
    // A failing or throwing GET leaves the caller's buffer alone and its queued reply in place for
    // the next GET.
    if (!raise && SUCCEEDED(hr) && call.IsGet()) {
        XuBytes reply = getReply;
        if (!queuedReplies.empty()) {
            reply = queuedReplies.front();
            queuedReplies.pop_front();
        }
        std::memcpy(bytes, reply.data(), length);
    }
    std::memcpy(call.reply.data(), bytes, length);
    // Recorded ahead of the throw, so a call that raises still shows up in Calls().
    calls_.push_back(call);
    if (raise)
        throw std::runtime_error("the node failed inside a property call");
    if (bytesReturned != nullptr)
        *bytesReturned = SUCCEEDED(hr) ? dataLength : 0;
    return hr;
}

std::vector<XuCall> FakeKsNode::Calls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

void FakeKsNode::ClearCalls()
{
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

// ---- property bag ----

HRESULT FakePropertyBag::Read(LPCOLESTR name, VARIANT *value, IErrorLog *)
{
    const std::wstring *text = nullptr;
    if (wcscmp(name, L"DevicePath") == 0 && device_.pathReadable) {
        ++device_.pathReads;
        text = &device_.path;
    } else if (wcscmp(name, L"FriendlyName") == 0 && device_.nameReadable) {
        ++device_.nameReads;
        text = &device_.friendlyName;
    }
    if (text == nullptr)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    value->vt = VT_BSTR;
    value->bstrVal = SysAllocString(text->c_str()); // the caller owns the copy
    // pathResult is returned after the string was handed over, so a test can pair a readable path
    // with any result code.
    return text == &device_.path ? device_.pathResult : S_OK;
}

// ---- filter and topology ----

HRESULT FakeFilter::get_NumNodes(DWORD *count)
{
    *count = static_cast<DWORD>(device_.nodeTypes.size());
    return S_OK;
}

HRESULT FakeFilter::get_NodeType(DWORD node, GUID *type)
{
    if (node >= device_.nodeTypes.size())
        return E_INVALIDARG;
    *type = device_.nodeTypes[node];
    return S_OK;
}

HRESULT FakeFilter::CreateNodeInstance(DWORD node, REFIID iid, void **out)
{
    *out = nullptr;
    // Noted before the scripted failure, so refused attempts count too.
    device_.nodeInstancesAskedFor.push_back(node);
    if (FAILED(device_.nodeInstanceResult))
        return device_.nodeInstanceResult;
    return device_.node.QueryInterface(iid, out);
}

// ---- moniker ----

HRESULT FakeMoniker::BindToObject(IBindCtx *, IMoniker *, REFIID iid, void **out)
{
    *out = nullptr;
    ++device_.filterBinds;
    if (FAILED(device_.bindResult))
        return device_.bindResult;
    return device_.filter.QueryInterface(iid, out);
}

HRESULT FakeMoniker::BindToStorage(IBindCtx *, IMoniker *, REFIID iid, void **out)
{
    *out = nullptr;
    if (FAILED(device_.bagResult))
        return device_.bagResult;
    return device_.bag.QueryInterface(iid, out);
}

bool FakeDevice::AllReleased() const
{
    return moniker.refs == 0 && bag.refs == 0 && filter.refs == 0 && node.refs == 0;
}

// ---- device enumerator ----

FakeDeviceEnumerator::FakeDeviceEnumerator(std::vector<FakeDevice *> devices)
    : devices_(std::move(devices))
{
    if (FAILED(CoRegisterClassObject(CLSID_SystemDeviceEnum, static_cast<IClassFactory *>(this),
                                     CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_)))
        throw std::runtime_error("the fake device enumerator could not be registered");
}

FakeDeviceEnumerator::~FakeDeviceEnumerator() { CoRevokeClassObject(cookie_); }

HRESULT FakeDeviceEnumerator::CreateInstance(IUnknown *outer, REFIID iid, void **out)
{
    *out = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    if (refuseCreation)
        return E_OUTOFMEMORY;
    return QueryInterface(iid, out);
}

HRESULT FakeDeviceEnumerator::CreateClassEnumerator(REFCLSID category, IEnumMoniker **out, DWORD)
{
    categoriesAskedFor.push_back(category);
    *out = nullptr;
    // As the system's enumerator does: a category without devices answers S_FALSE and nothing.
    if (devices_.empty())
        return S_FALSE;
    // The object is its own enumerator with one cursor: a new enumeration also rewinds those
    // handed out earlier.
    next_ = 0;
    return Hand(static_cast<IEnumMoniker *>(this), reinterpret_cast<void **>(out));
}

HRESULT FakeDeviceEnumerator::Next(ULONG count, IMoniker **out, ULONG *fetched)
{
    ULONG given = 0;
    while (given < count && next_ < devices_.size()) {
        Hand(static_cast<IMoniker *>(&devices_[next_]->moniker), reinterpret_cast<void **>(out + given));
        ++given;
        ++next_;
    }
    if (fetched != nullptr)
        *fetched = given;
    // With two devices, Next(3) hands out both and answers S_FALSE; Next(0) answers S_OK.
    return given == count ? S_OK : S_FALSE;
}

HRESULT FakeDeviceEnumerator::Reset()
{
    next_ = 0;
    return S_OK;
}

FakeDevice &FakeCameras::Add(const std::wstring &path)
{
    devices_.push_back(std::make_unique<FakeDevice>(path));
    return *devices_.back();
}

FakeDeviceEnumerator &FakeCameras::Enumerator()
{
    // The list is copied once, so a camera added after the first call is not enumerated until
    // DetachAll has dropped the enumerator.
    if (!enumerator_) {
        std::vector<FakeDevice *> listed;
        for (const auto &device : devices_)
            listed.push_back(device.get());
        enumerator_ = std::make_unique<FakeDeviceEnumerator>(listed);
    }
    return *enumerator_;
}

void FakeCameras::DetachAll()
{
    enumerator_.reset();
    for (const auto &device : devices_)
        EXPECT_TRUE(device->AllReleased())
            << "references left on " << std::string(device->path.begin(), device->path.end());
    devices_.clear();
}
