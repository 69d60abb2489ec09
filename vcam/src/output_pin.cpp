#include "output_pin.h"

#include <algorithm>
#include <cstring>

#include "enumerators.h"
#include "filter.h"
#include "mirrored_allocator.h"

namespace vcam {

namespace {

// The Smart Tee copies every sample into a buffer of the same allocator, and the renderer keeps
// one: fewer than three buffers stall the stream.
constexpr long kBuffers = 4;

const std::vector<FormatEntry> &PinFormats(CaptureFilter &filter, int index)
{
    const DeviceModel &model = filter.DevicePtr()->Model();
    return index == 0 ? model.captureFormats : model.stillFormats;
}

} // namespace

OutputPin::OutputPin(CaptureFilter &filter, int index)
    : ComObject(static_cast<IBaseFilter *>(&filter), false), filter_(filter), index_(index),
      formats_(PinFormats(filter, index))
{
    const DeviceModel &model = filter.DevicePtr()->Model();
    std::size_t initial = index == 0 ? model.defaultCapture : model.defaultStill;
    current_ = {initial, formats_[initial].intervals.front()};
}

OutputPin::~OutputPin()
{
    Deactivate();
}

bool OutputPin::InterfaceRefused(REFIID iid)
{
    return filter_.InterfaceRefused(iid);
}

const wchar_t *OutputPin::Name() const
{
    return index_ == 0 ? L"Capture" : L"Still";
}

std::vector<MediaType> OutputPin::OfferedTypes() const
{
    std::vector<MediaType> types;
    types.push_back(MakeMediaType(formats_[current_.index], current_.interval));
    for (std::size_t i = 0; i < formats_.size(); ++i)
        if (i != current_.index)
            types.push_back(MakeMediaType(formats_[i], formats_[i].intervals.front()));
    return types;
}

STDMETHODIMP OutputPin::Connect(IPin *peer, const AM_MEDIA_TYPE *type)
{
    if (peer == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(filter_.Lock());
    if (HRESULT hr = filter_.Usable(); FAILED(hr))
        return hr;
    if (peer_ != nullptr)
        return VFW_E_ALREADY_CONNECTED;
    if (filter_.State() != State_Stopped)
        return VFW_E_NOT_STOPPED;

    // A complete type names one format: that or nothing.
    if (type != nullptr && type->formattype != GUID_NULL && type->pbFormat != nullptr) {
        std::optional<FormatChoice> choice = MatchMediaType(formats_, *type);
        if (!choice)
            return VFW_E_TYPE_NOT_ACCEPTED;
        return TryConnection(peer, MakeMediaType(formats_[choice->index], choice->interval),
                             *choice);
    }
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    // Our own types first, the current format leading, so that a connection keeps the format
    // set with SetFormat; then whatever the peer proposes that we can send.
    for (const MediaType &candidate : OfferedTypes()) {
        if (!FitsPartialType(type, candidate.Get()))
            continue;
        std::optional<FormatChoice> choice = MatchMediaType(formats_, candidate.Get());
        if (!choice)
            continue;
        HRESULT hr = TryConnection(peer, candidate, *choice);
        if (SUCCEEDED(hr))
            return hr;
        last = hr;
    }
    ComPtr<IEnumMediaTypes> peerTypes;
    if (SUCCEEDED(peer->EnumMediaTypes(&peerTypes)) && peerTypes != nullptr) {
        TaskMediaTypePtr proposed;
        while (peerTypes->Next(1, proposed.Put(), nullptr) == S_OK && proposed.Get() != nullptr) {
            MediaType candidate(*proposed.Get());
            if (!FitsPartialType(type, candidate.Get()))
                continue;
            std::optional<FormatChoice> choice = MatchMediaType(formats_, candidate.Get());
            if (!choice)
                continue;
            HRESULT hr = TryConnection(
                peer, MakeMediaType(formats_[choice->index], choice->interval), *choice);
            if (SUCCEEDED(hr))
                return hr;
            last = hr;
        }
    }
    return last;
}

HRESULT OutputPin::TryConnection(IPin *peer, const MediaType &type, const FormatChoice &choice)
{
    HRESULT hr = peer->ReceiveConnection(this, &type.Get());
    if (FAILED(hr))
        return hr;
    peer_ = peer;
    connectionType_ = type;
    hr = NegotiateAllocator(peer, choice);
    if (FAILED(hr)) {
        peer->Disconnect();
        ClearConnection();
        return hr;
    }
    current_ = choice;
    return S_OK;
}

HRESULT OutputPin::NegotiateAllocator(IPin *peer, const FormatChoice &choice)
{
    ComPtr<IMemInputPin> input;
    if (FAILED(peer->QueryInterface(IID_PPV_ARGS(&input))))
        return VFW_E_NO_TRANSPORT;
    ALLOCATOR_PROPERTIES wanted{};
    input->GetAllocatorRequirements(&wanted); // E_NOTIMPL is the rule; zeros then
    ComPtr<IMemAllocator> allocator;
#ifdef _WIN64
    // The capture pin's frames reach the renderer: see mirrored_allocator.h.
    if (index_ == 0 && (allocator = MakeMirroredAllocator()) == nullptr)
        return E_OUTOFMEMORY;
#endif
    if (allocator == nullptr && (FAILED(input->GetAllocator(&allocator)) || allocator == nullptr)) {
        HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_PPV_ARGS(&allocator));
        if (FAILED(hr))
            return hr;
    }
    const auto bytes = static_cast<long>(SampleBytes(formats_[choice.index]));
    ALLOCATOR_PROPERTIES props{};
    props.cBuffers = std::max(wanted.cBuffers, kBuffers);
    props.cbBuffer = std::max(wanted.cbBuffer, bytes);
    props.cbAlign = std::max(wanted.cbAlign, 1L);
    props.cbPrefix = wanted.cbPrefix;
    ALLOCATOR_PROPERTIES actual{};
    HRESULT hr = allocator->SetProperties(&props, &actual);
    if (FAILED(hr))
        return hr;
    if (actual.cbBuffer < bytes || actual.cBuffers < 1)
        return VFW_E_SIZENOTSET;
    hr = input->NotifyAllocator(allocator.Get(), FALSE);
    if (FAILED(hr))
        return hr;
    input_ = input;
    allocator_ = allocator;
    return S_OK;
}

void OutputPin::ClearConnection()
{
    peer_.Reset();
    input_.Reset();
    allocator_.Reset();
    connectionType_ = MediaType();
}

STDMETHODIMP OutputPin::ReceiveConnection(IPin *, const AM_MEDIA_TYPE *)
{
    return E_UNEXPECTED;
}

STDMETHODIMP OutputPin::Disconnect()
{
    std::lock_guard<std::recursive_mutex> lock(filter_.Lock());
    if (peer_ == nullptr)
        return S_FALSE;
    if (filter_.State() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    ClearConnection();
    return S_OK;
}

STDMETHODIMP OutputPin::ConnectedTo(IPin **peer)
{
    if (peer == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(filter_.Lock());
    *peer = peer_.Get();
    if (*peer == nullptr)
        return VFW_E_NOT_CONNECTED;
    (*peer)->AddRef();
    return S_OK;
}

STDMETHODIMP OutputPin::ConnectionMediaType(AM_MEDIA_TYPE *type)
{
    if (type == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(filter_.Lock());
    if (peer_ == nullptr) {
        std::memset(type, 0, sizeof(*type));
        return VFW_E_NOT_CONNECTED;
    }
    return connectionType_.CopyTo(type);
}

STDMETHODIMP OutputPin::QueryPinInfo(PIN_INFO *info)
{
    if (info == nullptr)
        return E_POINTER;
    std::memset(info, 0, sizeof(*info));
    info->pFilter = static_cast<IBaseFilter *>(&filter_);
    info->pFilter->AddRef();
    info->dir = PINDIR_OUTPUT;
    std::wcsncpy(info->achName, Name(), MAX_PIN_NAME - 1);
    return S_OK;
}

STDMETHODIMP OutputPin::QueryDirection(PIN_DIRECTION *direction)
{
    if (direction == nullptr)
        return E_POINTER;
    *direction = PINDIR_OUTPUT;
    return S_OK;
}

STDMETHODIMP OutputPin::QueryId(LPWSTR *id)
{
    if (id == nullptr)
        return E_POINTER;
    std::size_t bytes = (std::wcslen(Name()) + 1) * sizeof(wchar_t);
    *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*id == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(*id, Name(), bytes);
    return S_OK;
}

STDMETHODIMP OutputPin::QueryAccept(const AM_MEDIA_TYPE *type)
{
    if (type == nullptr)
        return E_POINTER;
    return MatchMediaType(formats_, *type) ? S_OK : S_FALSE;
}

STDMETHODIMP OutputPin::EnumMediaTypes(IEnumMediaTypes **types)
{
    if (types == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(filter_.Lock());
    *types = MakeObject<MediaTypeEnumerator>(OfferedTypes(), 0);
    return *types != nullptr ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP OutputPin::QueryInternalConnections(IPin **, ULONG *)
{
    return E_NOTIMPL;
}
STDMETHODIMP OutputPin::EndOfStream()
{
    return E_UNEXPECTED;
}
STDMETHODIMP OutputPin::BeginFlush()
{
    return E_UNEXPECTED;
}
STDMETHODIMP OutputPin::EndFlush()
{
    return E_UNEXPECTED;
}
STDMETHODIMP OutputPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double)
{
    return E_UNEXPECTED;
}

STDMETHODIMP OutputPin::Set(REFGUID set, ULONG, LPVOID, ULONG, LPVOID, ULONG)
{
    // The pin category is read-only.
    return set == AMPROPSETID_Pin ? E_PROP_ID_UNSUPPORTED : E_PROP_SET_UNSUPPORTED;
}

STDMETHODIMP OutputPin::Get(REFGUID set, ULONG id, LPVOID, ULONG, LPVOID data, ULONG dataLength,
                            ULONG *returned)
{
    if (HRESULT hr = filter_.Usable(); FAILED(hr))
        return hr;
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (data == nullptr)
        return E_POINTER;
    if (dataLength < sizeof(GUID))
        return E_UNEXPECTED;
    *static_cast<GUID *>(data) = index_ == 0 ? PIN_CATEGORY_CAPTURE : PIN_CATEGORY_STILL;
    if (returned != nullptr)
        *returned = sizeof(GUID);
    return S_OK;
}

STDMETHODIMP OutputPin::QuerySupported(REFGUID set, ULONG id, ULONG *support)
{
    if (set != AMPROPSETID_Pin)
        return E_PROP_SET_UNSUPPORTED;
    if (id != AMPROPERTY_PIN_CATEGORY)
        return E_PROP_ID_UNSUPPORTED;
    if (support != nullptr)
        *support = KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

} // namespace vcam
