/*
 * Implements a DirectShow source filter for one virtual device. Load has to come first: it finds
 * the device by the entry's token and creates the pins. Leaving Stopped claims the camera and
 * activates the connected pins, while Stop and the device's removal deactivate the pins and give
 * the claim back. State changes run under a recursive lock; the clock and the start time have
 * their own mutex, so StreamTime works without the filter's lock.
 */
#include "filter.h"

#include <evcode.h>

#include <cstring>

#include "device_registry.h"
#include "enumerators.h"
#include "message_wait.h"
#include "module.h"
#include "output_pin.h"
#include "registry.h"

namespace vcam {

namespace {

// A text value of the device's entry, empty when it has none.
std::wstring ReadText(IPropertyBag *bag, const wchar_t *name, IErrorLog *log)
{
    Variant value;
    // The type set beforehand asks the bag for text.
    V_VT(value.Get()) = VT_BSTR;
    if (FAILED(bag->Read(name, value.Get(), log)) || V_VT(value.Get()) != VT_BSTR)
        return std::wstring();
    return V_BSTR(value.Get());
}

} // namespace

CaptureFilter::CaptureFilter() : cameraControl_(*this), procAmp_(*this) {}

CaptureFilter::~CaptureFilter()
{
    // Undoes the Attach made in Load before the pins are taken down. A filter that was never
    // loaded has neither device nor pins.
    if (device_ != nullptr)
        device_->Detach(this);
    for (auto &pin : pins_)
        pin->Deactivate();
    claim_.Release();
}

void *CaptureFilter::CastOther(REFIID iid)
{
    // The interfaces for persistence and for the filter each bring their own IPersist base, so the
    // cast has to name the way through IBaseFilter.
    if (iid == IID_IPersist || iid == IID_IMediaFilter)
        return static_cast<IBaseFilter *>(this);
    // The two control interfaces are answered by member objects, not by the filter object itself.
    if (iid == IID_IAMCameraControl)
        return static_cast<IAMCameraControl *>(&cameraControl_);
    if (iid == IID_IAMVideoProcAmp)
        return static_cast<IAMVideoProcAmp *>(&procAmp_);
    return nullptr;
}

bool CaptureFilter::InterfaceRefused(REFIID iid)
{
    return device_ != nullptr && device_->InterfaceRefused(iid);
}

HRESULT CaptureFilter::Usable() const
{
    if (device_ == nullptr)
        return E_UNEXPECTED;
    return device_->Removed() ? kDeviceRemoved : S_OK;
}

STDMETHODIMP CaptureFilter::GetClassID(CLSID *clsid)
{
    if (clsid == nullptr)
        return E_POINTER;
    *clsid = kClsidVirtualCamera;
    return S_OK;
}

STDMETHODIMP_(ULONG) CaptureFilter::Release()
{
    // Counted before the base call, which may destroy the filter and with it device_.
    if (device_ != nullptr)
        device_->CountFilterRelease(GetCurrentThreadId());
    return ComObject::Release();
}

STDMETHODIMP CaptureFilter::Stop()
{
    // A test's hold: outside the filter's lock, as the sent messages may call back into it.
    if (state_ != State_Stopped && device_ != nullptr) {
        if (const DWORD hold = device_->TakeStopHold())
            HandleSentMessagesFor(hold);
    }
    // There is no check of Usable, so a filter whose device was removed still stops with S_OK and
    // the graph can wind down.
    std::lock_guard<std::recursive_mutex> lock(lock_);
    state_ = State_Stopped;
    for (auto &pin : pins_)
        pin->Deactivate();
    claim_.Release();
    return S_OK;
}

STDMETHODIMP CaptureFilter::Pause()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (state_ == State_Stopped) {
        // A removed device cannot start again; from Running it may pause, as the graph stops a
        // running filter through Paused.
        if (HRESULT hr = Usable(); FAILED(hr))
            return hr;
        // Another client streams the camera: this one stays stopped and sends nothing.
        if (HRESULT hr = claim_.Acquire(device_->Path()); FAILED(hr))
            return hr;
        // Pins without a connection are passed over; a filter with none connected still pauses and
        // holds the claim.
        for (auto &pin : pins_) {
            if (!pin->Connected())
                continue;
            if (HRESULT hr = pin->Activate(); FAILED(hr)) {
                // All or nothing: pins started so far are stopped and the claim is given back,
                // while state_ is still Stopped.
                for (auto &other : pins_)
                    other->Deactivate();
                claim_.Release();
                return hr;
            }
        }
    }
    // From Running the code comes straight here: the pins are active and the claim is held
    // already. The pins are woken after the change, so they find the new state.
    state_ = State_Paused;
    for (auto &pin : pins_)
        pin->Wake();
    return S_OK;
}

STDMETHODIMP CaptureFilter::Run(REFERENCE_TIME start)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (HRESULT hr = Usable(); FAILED(hr))
        return hr;
    if (state_ == State_Stopped) {
        // Pause takes lock_ a second time, which works because the mutex is recursive. It supplies
        // the claim and the active pins.
        if (HRESULT hr = Pause(); FAILED(hr))
            return hr;
    }
    {
        // Both time bases are set before state_ becomes Running, since StreamTime starts to use
        // them once it sees that state.
        std::lock_guard<std::mutex> clockLock(clockMutex_);
        start_ = start;
        LARGE_INTEGER counter;
        QueryPerformanceCounter(&counter);
        runCounter_ = counter.QuadPart;
    }
    state_ = State_Running;
    for (auto &pin : pins_)
        pin->Wake();
    return S_OK;
}

// The timeout is unused: Stop, Pause and Run complete their change before they return, so there is
// no transition to wait for.
STDMETHODIMP CaptureFilter::GetState(DWORD, FILTER_STATE *state)
{
    if (state == nullptr)
        return E_POINTER;
    *state = state_.load();
    // A live source has nothing to cue while paused.
    return *state == State_Paused ? VFW_S_CANT_CUE : S_OK;
}

STDMETHODIMP CaptureFilter::SetSyncSource(IReferenceClock *clock)
{
    std::lock_guard<std::mutex> lock(clockMutex_);
    clock_ = clock;
    return S_OK;
}

STDMETHODIMP CaptureFilter::GetSyncSource(IReferenceClock **clock)
{
    if (clock == nullptr)
        return E_POINTER;
    // Held across the AddRef, so SetSyncSource cannot let go of the clock in between.
    std::lock_guard<std::mutex> lock(clockMutex_);
    *clock = clock_.Get();
    if (*clock != nullptr)
        (*clock)->AddRef();
    return S_OK;
}

bool CaptureFilter::StreamTime(REFERENCE_TIME *now)
{
    if (state_ != State_Running)
        return false;
    std::lock_guard<std::mutex> lock(clockMutex_);
    if (clock_ != nullptr) {
        REFERENCE_TIME time = 0;
        if (FAILED(clock_->GetTime(&time)))
            return false;
        *now = time - start_;
        return true;
    }
    // Without a clock the time is counted from Run in 100 ns units: 5,000,000 ticks at 10,000,000
    // per second give 5,000,000, half a second. Multiplying before dividing keeps the fraction.
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    *now = (counter.QuadPart - runCounter_) * 10000000 / frequency.QuadPart;
    return true;
}

STDMETHODIMP CaptureFilter::EnumPins(IEnumPins **pins)
{
    if (pins == nullptr)
        return E_POINTER;
    *pins = nullptr;
    auto *enumerator = MakeObject<PinEnumerator>(*this, 0);
    if (enumerator == nullptr)
        return E_OUTOFMEMORY;
    *pins = enumerator;
    return S_OK;
}

STDMETHODIMP CaptureFilter::FindPin(LPCWSTR id, IPin **pin)
{
    if (id == nullptr || pin == nullptr)
        return E_POINTER;
    *pin = nullptr;
    // A pin's id is its name, compared exactly.
    for (auto &candidate : pins_) {
        if (std::wcscmp(candidate->Name(), id) == 0) {
            *pin = candidate.get();
            (*pin)->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CaptureFilter::QueryFilterInfo(FILTER_INFO *info)
{
    if (info == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    std::memset(info, 0, sizeof(*info));
    // The cleared structure supplies the terminator when a long name is cut.
    std::wcsncpy(info->achName, name_.c_str(), MAX_FILTER_NAME - 1);
    info->pGraph = graph_;
    // The caller receives a reference of its own and has to release it.
    if (graph_ != nullptr)
        graph_->AddRef();
    return S_OK;
}

STDMETHODIMP CaptureFilter::JoinFilterGraph(IFilterGraph *graph, LPCWSTR name)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Kept without a reference, since the graph holds the filter and the two would otherwise keep
    // each other alive. The graph passes null when the filter leaves it.
    graph_ = graph;
    name_ = name != nullptr ? name : L"";
    return S_OK;
}

STDMETHODIMP CaptureFilter::QueryVendorInfo(LPWSTR *info)
{
    if (info == nullptr)
        return E_POINTER;
    *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP_(ULONG) CaptureFilter::GetMiscFlags()
{
    return AM_FILTER_MISC_FLAGS_IS_SOURCE;
}

STDMETHODIMP CaptureFilter::InitNew()
{
    return S_OK;
}

STDMETHODIMP CaptureFilter::Load(IPropertyBag *bag, IErrorLog *log)
{
    if (bag == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // A filter is bound once. device_ is set only after the checks below, so a failed Load can be
    // tried again.
    if (device_ != nullptr)
        return E_UNEXPECTED;
    Variant token;
    V_VT(token.Get()) = VT_BSTR;
    HRESULT hr = bag->Read(kTokenValueName, token.Get(), log);
    if (FAILED(hr))
        return hr;
    // Devices added by this process come first. A standing token finds nothing here and is looked
    // up together with its path.
    std::shared_ptr<Device> device = FindDeviceByToken(V_BSTR(token.Get()));
    if (device == nullptr)
        device = AdoptStandingDevice(V_BSTR(token.Get()), ReadText(bag, L"DevicePath", log));
    // An entry left behind by another process, or a device gone since the enumeration.
    if (device == nullptr || device->Removed())
        return kDeviceRemoved;
    device_ = device;
    pins_.push_back(std::make_unique<OutputPin>(*this, 0));
    if (device_->Model().hasStillPin)
        pins_.push_back(std::make_unique<OutputPin>(*this, 1));
    // Attached last, so an event from the device finds the pins in place.
    device_->Attach(this);
    return S_OK;
}

STDMETHODIMP CaptureFilter::Save(IPropertyBag *, BOOL, BOOL)
{
    return E_NOTIMPL;
}

// Returns a borrowed pointer; whoever passes it on adds the reference, as the pin enumerator does.
OutputPin *CaptureFilter::Pin(int index) const
{
    if (index < 0 || index >= PinCount())
        return nullptr;
    return pins_[static_cast<std::size_t>(index)].get();
}

int CaptureFilter::PinIndex(IPin *pin) const
{
    for (std::size_t i = 0; i < pins_.size(); ++i)
        if (static_cast<IPin *>(pins_[i].get()) == pin)
            return static_cast<int>(i);
    return -1;
}

// state_ stays as it was: the graph is told and stops the filter itself, and until then Run is
// refused through Usable.
void CaptureFilter::OnDeviceRemoved()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    for (auto &pin : pins_)
        pin->Deactivate();
    // A removed camera streams to nobody: the next client of a camera plugged in again may run.
    claim_.Release();
    NotifyGraph(EC_DEVICE_LOST, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter *>(this)), 0);
}

void CaptureFilter::OnDeviceBack()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // The last parameter tells the two events apart: 0 for a lost device, 1 for one that is
    // available again. No pin is restarted here.
    NotifyGraph(EC_DEVICE_LOST, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter *>(this)), 1);
}

void CaptureFilter::NotifyGraph(long code, LONG_PTR param1, LONG_PTR param2)
{
    // Under the filter's lock, so the graph cannot leave (JoinFilterGraph(null)) meanwhile. The
    // filter's IUnknown goes uncounted, as the graph holds the filter and FreeEventParams of the
    // platform's graph releases nothing.
    if (graph_ == nullptr)
        return;
    ComPtr<IMediaEventSink> sink;
    // A graph without an event sink is passed over silently.
    if (SUCCEEDED(graph_->QueryInterface(IID_PPV_ARGS(&sink))) && sink != nullptr)
        sink->Notify(code, param1, param2);
}

} // namespace vcam
