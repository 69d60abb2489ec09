// One pin of a camera's filter streaming into a Sample Grabber and a Null Renderer, with what
// arrives: the vcam's own tests of its streams (options, identity in the pictures, one client at
// a time, the graph's events).
#pragma once

#include <windows.h>
#include <dshow.h>
#include <qedit.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "com_helpers.h"
#include "kept_grabber_callback.h"
#include "vcam_fixture.h"

// A sample as the grabber handed it over.
struct GrabbedSample {
    std::vector<BYTE> bytes;
    REFERENCE_TIME start = -1; // its time stamp; -1 without one
    LONGLONG arrivedTicks = 0; // QueryPerformanceCounter when it came
};

// The grabber's callback: keeps the first and the last sample.
class SampleLog : public KeptGrabberCallback {
public:
    STDMETHODIMP SampleCB(double, IMediaSample *sample) override;

    int Count() const { return count_.load(); }
    GrabbedSample First();
    GrabbedSample Last();

private:
    std::mutex mutex_;
    GrabbedSample first_, last_;
    std::atomic<int> count_{0};
};

// The graph: camera pin -> Sample Grabber -> Null Renderer. Released (stopped first) by the
// destructor, so a test's graph never outlives it.
class CaptureGraph {
public:
    CaptureGraph() = default;
    CaptureGraph(const CaptureGraph &) = delete;
    CaptureGraph &operator=(const CaptureGraph &) = delete;
    ~CaptureGraph() { Release(); }

    // Puts camera (a bound filter of the camera) into a new graph and connects its pin to the
    // grabber; type, when given, is set on the pin first (IAMStreamConfig::SetFormat).
    HRESULT Build(IBaseFilter *camera, int pin, const AM_MEDIA_TYPE *type = nullptr);
    // Binds the camera of path, then Build.
    HRESULT Build(const std::wstring &path, int pin, const AM_MEDIA_TYPE *type = nullptr);
    HRESULT Run() { return control_->Run(); }
    HRESULT Pause() { return control_->Pause(); }
    HRESULT Stop() { return control_->Stop(); }
    // Pumps this thread's messages until count samples have arrived (false after timeoutMs).
    bool WaitForSamples(int count, DWORD timeoutMs = 5000);
    // The next event of the graph within timeoutMs: false when none came.
    bool NextEvent(long *code, LONG_PTR *param1, LONG_PTR *param2, DWORD timeoutMs = 5000);
    // Posts code to the graph's own event queue, behind whatever the filters posted before.
    HRESULT PostSentinel(long code);
    void Release();

    IBaseFilter *Camera() const { return camera_.Get(); }
    IPin *Pin() const { return pin_.Get(); }
    SampleLog &Samples() { return samples_; }

private:
    SampleLog samples_;
    ComPtr<IGraphBuilder> graph_;
    ComPtr<IMediaControl> control_;
    ComPtr<IMediaEvent> events_;
    ComPtr<IBaseFilter> camera_, grabberFilter_, sink_;
    ComPtr<IPin> pin_;
};

// The camera's options with every default but a start-up delay of 0: tests that wait for frames
// need no sensor start.
VcamCameraOptions FastCamera(int model = VCAM_MODEL_SUPPORTED, const wchar_t *serial = nullptr);
// Adds a camera of this process (VcamAddCamera): its id and path; id -1 when it could not be added.
VcamDevice AddCamera(const VcamCameraOptions &options);
// The format type of the pin's connection; GUID_NULL when it is not connected.
GUID ConnectedFormatType(IPin *pin);
// The capability of the pin's stream configuration with that subtype, width and format type, as
// GetStreamCaps hands it out (empty when there is none).
void FindCapability(IPin *pin, const GUID &subtype, LONG width, const GUID &formatType,
                    TaskMediaType &type);
