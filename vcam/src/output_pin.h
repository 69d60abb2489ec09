// An output pin of the capture filter: the capture pin (index 0) or the still pin (index 1).
#pragma once

#include "platform.h"

#include <atomic>

#include "com_object.h"
#include "media_types.h"

namespace vcam {

class CaptureFilter;

// Owns a Win32 event.
class Event {
public:
    explicit Event(bool manualReset) : handle_(CreateEventW(nullptr, manualReset, FALSE, nullptr))
    {
    }
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;
    ~Event()
    {
        if (handle_ != nullptr)
            CloseHandle(handle_);
    }
    HANDLE Get() const { return handle_; }
    void Set() { SetEvent(handle_); }
    void Reset() { ResetEvent(handle_); }

private:
    HANDLE handle_;
};

class OutputPin : public ComObject<OutputPin, IPin, IKsPropertySet, IAMStreamConfig> {
public:
    OutputPin(CaptureFilter &filter, int index);
    ~OutputPin() override;

    bool InterfaceRefused(REFIID iid);

    // IPin
    STDMETHODIMP Connect(IPin *peer, const AM_MEDIA_TYPE *type) override;
    STDMETHODIMP ReceiveConnection(IPin *peer, const AM_MEDIA_TYPE *type) override;
    STDMETHODIMP Disconnect() override;
    STDMETHODIMP ConnectedTo(IPin **peer) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE *type) override;
    STDMETHODIMP QueryPinInfo(PIN_INFO *info) override;
    STDMETHODIMP QueryDirection(PIN_DIRECTION *direction) override;
    STDMETHODIMP QueryId(LPWSTR *id) override;
    STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE *type) override;
    STDMETHODIMP EnumMediaTypes(IEnumMediaTypes **types) override;
    STDMETHODIMP QueryInternalConnections(IPin **pins, ULONG *count) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    // IKsPropertySet: the pin category
    STDMETHODIMP Set(REFGUID set, ULONG id, LPVOID instance, ULONG instanceLength, LPVOID data,
                     ULONG dataLength) override;
    STDMETHODIMP Get(REFGUID set, ULONG id, LPVOID instance, ULONG instanceLength, LPVOID data,
                     ULONG dataLength, ULONG *returned) override;
    STDMETHODIMP QuerySupported(REFGUID set, ULONG id, ULONG *support) override;
    // IAMStreamConfig (stream_config.cpp)
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE *type) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE **type) override;
    STDMETHODIMP GetNumberOfCapabilities(int *count, int *size) override;
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE **type, BYTE *caps) override;

    // ---- for the filter ----
    int Index() const { return index_; }
    const wchar_t *Name() const;
    const std::vector<FormatEntry> &Formats() const { return formats_; }
    FormatChoice Current() const { return current_; }
    bool Connected() const { return peer_ != nullptr; }
    long Mode() const { return mode_; }
    void SetModeFlags(long mode) { mode_ = mode; }
    // The media types the pin offers, the current format first.
    std::vector<MediaType> OfferedTypes() const;

    // Streaming (pin_streaming.cpp). Activate on Stopped -> Paused, Deactivate on -> Stopped
    // (and on removal); Wake after a change of the filter's state.
    HRESULT Activate();
    void Deactivate();
    void Wake() { wake_.Set(); }
    // The still pin emits one still in its current format.
    void Trigger() { trigger_.Set(); }

private:
    HRESULT TryConnection(IPin *peer, const MediaType &type, const FormatChoice &choice);
    HRESULT NegotiateAllocator(IPin *peer, const FormatChoice &choice);
    void ClearConnection();
    static DWORD WINAPI ThreadMain(void *pin);
    void StreamLoop();
    void StillLoop();
    // One sample: waits for a buffer, fills it, stamps it and sends it; false when the stream is
    // to end (stop, removal).
    bool Deliver(std::uint64_t number, REFERENCE_TIME start, REFERENCE_TIME stop, bool stamped,
                 bool discontinuity);

    CaptureFilter &filter_;
    const int index_;
    const std::vector<FormatEntry> &formats_;
    FormatChoice current_;
    long mode_ = 0;

    ComPtr<IPin> peer_;
    ComPtr<IMemInputPin> input_;
    ComPtr<IMemAllocator> allocator_;
    MediaType connectionType_;

    HANDLE thread_ = nullptr;
    Event stop_{true};
    Event wake_{false};
    Event trigger_{false};
    // The streaming thread's copies, fixed while it runs.
    ComPtr<IMemInputPin> streamInput_;
    ComPtr<IMemAllocator> streamAllocator_;
    FormatChoice streamFormat_{};
};

} // namespace vcam
