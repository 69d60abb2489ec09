// Fake capture-filter interfaces for the stream exports: each records what the library asked of it
// and counts the references others hold (fake_com.h), so a test sees every argument and every
// leak.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <functional>
#include <string>
#include <vector>

#include "com_stubs.h"
#include "fake_com.h"

// Put into the pUnk of every media type a fake hands out: DeleteMediaType releases it, so
// refs returning to 0 shows that every type was freed.
class MediaTypeTracker final : public FakeCom<IUnknown> {};

// A video format as a capability or a current format.
struct FakeFormat {
    GUID subtype;
    LONG width;
    LONG height;
    REFERENCE_TIME interval;        // AvgTimePerFrame
    GUID formatType = FORMAT_VideoInfo;
    DWORD compression = 0;          // biCompression, to tell capabilities apart
};

// A media type in task memory, as the platform hands them out.
AM_MEDIA_TYPE *NewMediaType(const FakeFormat &format, MediaTypeTracker *tracker);

// What SetFormat received.
struct SetFormatCall {
    GUID subtype;
    LONG width;
    LONG height;
    REFERENCE_TIME interval;
    DWORD compression;
};

class FakeStreamConfig final : public FakeCom<IAMStreamConfig> {
public:
    HRESULT STDMETHODCALLTYPE SetFormat(AM_MEDIA_TYPE *type) override;
    HRESULT STDMETHODCALLTYPE GetFormat(AM_MEDIA_TYPE **type) override;
    HRESULT STDMETHODCALLTYPE GetNumberOfCapabilities(int *count, int *size) override;
    HRESULT STDMETHODCALLTYPE GetStreamCaps(int index, AM_MEDIA_TYPE **type, BYTE *caps) override;

    std::vector<FakeFormat> capabilities;
    int capsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    HRESULT countResult = S_OK;
    int reportedCount = -1; // -1: the number of capabilities
    FakeFormat current = {MEDIASUBTYPE_YUY2, 640, 480, 333333};
    HRESULT getFormatResult = S_OK;
    // GetFormat's answer for the n-th call (0-based), getFormatResult past the end; an answer
    // that is not a failure comes with the current format.
    std::vector<HRESULT> getFormatAnswers;
    size_t getFormatCalls = 0;
    // SetFormat's answer for the n-th call (0-based); S_OK past the end.
    std::vector<HRESULT> setFormatAnswers;
    DWORD setFormatLastError = 0; // left as the thread's last error by a failing SetFormat
    std::vector<SetFormatCall> setFormatCalls;
    MediaTypeTracker tracker;
};

class FakeVideoControl final : public FakeCom<IAMVideoControl> {
public:
    HRESULT STDMETHODCALLTYPE GetCaps(IPin *, LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMode(IPin *pin, LONG mode) override;
    HRESULT STDMETHODCALLTYPE GetMode(IPin *, LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentActualFrameRate(IPin *, LONGLONG *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMaxAvailableFrameRate(IPin *, LONG, SIZE, LONGLONG *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetFrameRateList(IPin *pin, LONG index, SIZE dimensions,
                                               LONG *count, LONGLONG **intervals) override;

    struct ListCall {
        IPin *pin;
        LONG index;
        SIZE dimensions;
    };
    // The frame-rate list of each capability index; an index without a list fails.
    std::vector<std::vector<LONGLONG>> lists;
    std::vector<ListCall> listCalls;
    HRESULT setModeResult = S_OK;
    std::vector<std::string> *calls = nullptr; // shared order of calls, when set
    IPin *modePin = nullptr;
    LONG mode = 0;
};

class FakeGrabber final : public FakeCom<ISampleGrabber> {
public:
    HRESULT STDMETHODCALLTYPE SetOneShot(BOOL oneShot) override;
    HRESULT STDMETHODCALLTYPE SetMediaType(const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetConnectedMediaType(AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetBufferSamples(BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentBuffer(LONG *, LONG *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCurrentSample(IMediaSample **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCallback(ISampleGrabberCB *, LONG) override { return E_NOTIMPL; }

    std::vector<std::string> *calls = nullptr;
};

// A pin that only stands for itself.
class FakePin final : public FakeCom<IPin> {
public:
    HRESULT STDMETHODCALLTYPE Connect(IPin *, const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin *, const AM_MEDIA_TYPE *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Disconnect() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin **, ULONG *) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE EndOfStream() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override
    {
        return E_NOTIMPL;
    }
};

// A filter: the camera (answering IAMVideoControl through another fake) or the renderer
// (answering IQualProp itself).
class FakeFilter final : public StubBaseFilter<FakeCom<IBaseFilter, IQualProp>> {
public:
    FakeFilter() { refused.push_back(IID_IQualProp); } // offered only when a test says so

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;

    HRESULT STDMETHODCALLTYPE get_FramesDroppedInRenderer(int *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FramesDrawn(int *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AvgFrameRate(int *rate) override
    {
        *rate = avgFrameRate;
        return avgFrameRateResult;
    }
    HRESULT STDMETHODCALLTYPE get_Jitter(int *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_AvgSyncOffset(int *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DevSyncOffset(int *) override { return E_NOTIMPL; }

    void OfferQualProp() { refused.clear(); }

    IUnknown *videoControl = nullptr; // what IAMVideoControl resolves to, or none
    int avgFrameRate = 0;             // frames per second times 100
    HRESULT avgFrameRateResult = S_OK;
};

// A processing unit or camera terminal: IAMVideoProcAmp and IAMCameraControl have one shape.
template <typename Unit>
class FakeControlUnit final : public FakeCom<Unit> {
public:
    struct Call {
        std::string op;
        LONG property;
        LONG value;
        LONG flags;
    };

    HRESULT STDMETHODCALLTYPE GetRange(LONG property, LONG *minimum, LONG *maximum, LONG *step,
                                       LONG *defaultValue, LONG *capsFlags) override
    {
        calls.push_back({"GetRange", property, 0, 0});
        if (FAILED(rangeResult))
            return rangeResult;
        *minimum = rangeMinimum;
        *maximum = rangeMaximum;
        *step = rangeStep;
        *defaultValue = rangeDefault;
        *capsFlags = rangeCapsFlags;
        return rangeResult;
    }
    HRESULT STDMETHODCALLTYPE Set(LONG property, LONG value, LONG flags) override
    {
        calls.push_back({"Set", property, value, flags});
        return setResult;
    }
    HRESULT STDMETHODCALLTYPE Get(LONG property, LONG *value, LONG *flags) override
    {
        calls.push_back({"Get", property, 0, 0});
        if (FAILED(getResult))
            return getResult;
        *value = currentValue;
        *flags = currentFlags;
        return getResult;
    }

    std::vector<Call> calls;
    LONG rangeMinimum = -10, rangeMaximum = 20, rangeStep = 2, rangeDefault = 5;
    LONG rangeCapsFlags = 3;
    HRESULT rangeResult = S_OK;
    LONG currentValue = 7, currentFlags = 1;
    HRESULT getResult = S_OK;
    HRESULT setResult = S_OK;
};

using FakeProcAmp = FakeControlUnit<IAMVideoProcAmp>;
using FakeCameraControl = FakeControlUnit<IAMCameraControl>;
