// The capture filter: one instance per binding of a device's moniker.
#pragma once

#include "platform.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "com_object.h"
#include "device.h"
#include "stream_claim.h"

namespace vcam {

class CaptureFilter;
class OutputPin;

// IAMCameraControl and IAMVideoProcAmp have methods of the same signatures, so each is a part of
// the filter of its own, answering for one set of controls.
template <typename Interface, Device::ControlSet kSet>
class StandardControls : public ComObject<StandardControls<Interface, kSet>, Interface> {
public:
    explicit StandardControls(CaptureFilter &filter);
    STDMETHODIMP GetRange(long property, long *minimum, long *maximum, long *step,
                          long *defaultValue, long *capsFlags) override;
    STDMETHODIMP Set(long property, long value, long flags) override;
    STDMETHODIMP Get(long property, long *value, long *flags) override;

private:
    CaptureFilter &filter_;
};

using CameraControlPart = StandardControls<IAMCameraControl, Device::ControlSet::Camera>;
using ProcAmpPart = StandardControls<IAMVideoProcAmp, Device::ControlSet::ProcAmp>;

class CaptureFilter : public ComObject<CaptureFilter, IBaseFilter, IAMFilterMiscFlags,
                                       IPersistPropertyBag, IAMVideoControl, IKsTopologyInfo> {
public:
    CaptureFilter();
    ~CaptureFilter() override;

    void *CastOther(REFIID iid);
    bool InterfaceRefused(REFIID iid);

    // Counts each release on its thread (VcamFilterReleasesOnThread); the pins' and the parts'
    // releases come here too.
    STDMETHODIMP_(ULONG) Release() override;

    // IPersist
    STDMETHODIMP GetClassID(CLSID *clsid) override;
    // IMediaFilter
    STDMETHODIMP Stop() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Run(REFERENCE_TIME start) override;
    STDMETHODIMP GetState(DWORD timeoutMs, FILTER_STATE *state) override;
    STDMETHODIMP SetSyncSource(IReferenceClock *clock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock **clock) override;
    // IBaseFilter
    STDMETHODIMP EnumPins(IEnumPins **pins) override;
    STDMETHODIMP FindPin(LPCWSTR id, IPin **pin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO *info) override;
    STDMETHODIMP JoinFilterGraph(IFilterGraph *graph, LPCWSTR name) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR *info) override;
    // IAMFilterMiscFlags
    STDMETHODIMP_(ULONG) GetMiscFlags() override;
    // IPersistPropertyBag
    STDMETHODIMP InitNew() override;
    STDMETHODIMP Load(IPropertyBag *bag, IErrorLog *log) override;
    STDMETHODIMP Save(IPropertyBag *bag, BOOL clearDirty, BOOL saveAll) override;
    // IAMVideoControl (video_control.cpp)
    STDMETHODIMP GetCaps(IPin *pin, long *flags) override;
    STDMETHODIMP SetMode(IPin *pin, long mode) override;
    STDMETHODIMP GetMode(IPin *pin, long *mode) override;
    STDMETHODIMP GetCurrentActualFrameRate(IPin *pin, LONGLONG *interval) override;
    STDMETHODIMP GetMaxAvailableFrameRate(IPin *pin, long index, SIZE dimensions,
                                          LONGLONG *interval) override;
    STDMETHODIMP GetFrameRateList(IPin *pin, long index, SIZE dimensions, long *listSize,
                                  LONGLONG **frameRates) override;
    // IKsTopologyInfo (topology.cpp)
    STDMETHODIMP get_NumCategories(DWORD *count) override;
    STDMETHODIMP get_Category(DWORD index, GUID *category) override;
    STDMETHODIMP get_NumConnections(DWORD *count) override;
    STDMETHODIMP get_ConnectionInfo(DWORD index, KSTOPOLOGY_CONNECTION *connection) override;
    STDMETHODIMP get_NodeName(DWORD nodeId, WCHAR *name, DWORD bufferSize,
                              DWORD *nameLength) override;
    STDMETHODIMP get_NumNodes(DWORD *count) override;
    STDMETHODIMP get_NodeType(DWORD nodeId, GUID *nodeType) override;
    STDMETHODIMP CreateNodeInstance(DWORD nodeId, REFIID iid, void **object) override;

    // ---- for the pins and parts ----
    std::recursive_mutex &Lock() { return lock_; }
    // The device this instance was bound for; null before Load.
    const std::shared_ptr<Device> &DevicePtr() const { return device_; }
    // Whether calls must fail: no device yet, or the device is gone. Answers the failure.
    HRESULT Usable() const;
    FILTER_STATE State() const { return state_.load(); }
    // The stream time now (100 ns since the start of the run); false when not running.
    bool StreamTime(REFERENCE_TIME *now);
    IFilterGraph *Graph() const { return graph_; }
    OutputPin *Pin(int index) const;
    int PinCount() const { return static_cast<int>(pins_.size()); }
    // The index of one of our pins, or -1.
    int PinIndex(IPin *pin) const;

    // Called by the device on removal: every stream stops, and the graph hears EC_DEVICE_LOST
    // with 0. Called again when the camera is plugged in again: EC_DEVICE_LOST with 1.
    void OnDeviceRemoved();
    void OnDeviceBack();

private:
    std::recursive_mutex lock_;
    std::shared_ptr<Device> device_;
    std::vector<std::unique_ptr<OutputPin>> pins_;
    std::atomic<FILTER_STATE> state_{State_Stopped};
    IFilterGraph *graph_ = nullptr; // not counted: the graph holds the filter
    std::wstring name_;
    StreamClaim claim_; // held while paused or running

    // Posts an event to the graph the filter is in, through its IMediaEventSink.
    void NotifyGraph(long code, LONG_PTR param1, LONG_PTR param2);

    std::mutex clockMutex_;
    ComPtr<IReferenceClock> clock_;
    REFERENCE_TIME start_ = 0;
    LONGLONG runCounter_ = 0; // QueryPerformanceCounter at Run, when there is no clock

    CameraControlPart cameraControl_;
    ProcAmpPart procAmp_;
};

} // namespace vcam
