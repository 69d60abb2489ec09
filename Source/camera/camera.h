// One camera the library drives: its device state, its capture graph, its vendor channel, its
// renderer's parts, its frames and the host it reports to. The flat API drives one of them, the
// default camera (DefaultCamera()); each handle of the camera handle API drives one more
// (camera_registry.h). Every routine that touches a camera is handed the camera it works on.
//
// What stays library-wide: the notification thread and its registration, the library window of
// each thread, Media Foundation's entry points, the kept presenters, the still delivery thread,
// the hand-over queue, the log and the failure records; and the flat API's host (g_hHostWnd,
// g_pfnDeviceStatusCallback, g_iDeviceStatus, the FrameCallback slot), which is the default
// camera's.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <evr.h>
#include <ks.h>
#include <qedit.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "com_holders.h"
#include "library_state.h"
#include "renderer_parts.h"
#include "sample_grabber_callback.h"
#include "uvccam.h"
#include "xu_protocol.h"

class FrameSink;

// A camera's subscription to its preview frames (frames/).
struct FrameSubscription {
    int32_t format = UVCCAM_FRAMES_NATIVE;
    std::shared_ptr<FrameSink> sink; // null: no subscription
};

struct Camera {
    Camera(CameraHandle handle, std::recursive_mutex &lock);
    Camera(const Camera &) = delete;
    Camera &operator=(const Camera &) = delete;

    bool IsDefault() const { return handle == nullptr; }

    // ---- identity and lock
    const CameraHandle handle; // null: the flat API's camera
    // Serialises the calls on this camera, and the close after its removal: the API lock for the
    // flat API's camera, the camera's own for a handle's.
    std::recursive_mutex &lock;

    // ---- the host
    // The window the preview is drawn in (null: a handle's camera without preview).
    HWND PreviewWindow() const;
    // Whether the graph has a renderer: always for the flat API's camera, for a handle's when it
    // was given a window.
    bool ShowsPreview() const { return IsDefault() || window != nullptr; }
    // The last device status: g_iDeviceStatus for the flat API's camera.
    std::atomic<int32_t> &DeviceStatus();
    // Tells the host a status of its own making (3, 4), inside the export that causes it: the
    // flat API's status callback at once; a handle's once its lock is given back.
    void NotifyStatus(int32_t status);
    // A handle's host (the flat API's is library-wide, see above): set before the camera is
    // registered, never changed after.
    HWND window = nullptr;
    CameraStatusCallback statusCallback = nullptr;
    CameraStillCallback stillCallback = nullptr;
    void *context = nullptr;
    std::atomic<int32_t> status{UVCCAM_STATUS_NO_DEVICE_EVENT};

    // ---- device state
    std::atomic<bool> bDeviceOpen{false};
    std::atomic<bool> bExtensionUnitReady{false};
    std::atomic<bool> bPreviewRunning{false};
    std::atomic<bool> bDeviceRemoved{false};
    wchar_t szDevicePath[kPathChars] = {}; // the device opened last (upper-cased once compared)
    // This camera's open, unique across the library's cameras: a removal, a hand-over or a still
    // belongs to the open of this serial only. 0 before the first open.
    std::atomic<unsigned> deviceOpenSerial{0};
    // The thread that opened the camera, whose apartment holds the graph, and the library's own
    // window on that thread (null when there is none).
    std::atomic<DWORD> deviceOwnerThread{0};
    std::atomic<HWND> hOpenerWnd{nullptr};
    // The thread whose apartment a handle's open entered (0: none left to leave).
    DWORD apartmentThread = 0;

    // ---- the capture graph: each variable holds at most one reference of the camera's own
    ComPtr<IMoniker> pDeviceMoniker; // the open camera's, held from its open to its close
    wchar_t wszFriendlyName[kPathChars] = {};
    ComPtr<ICaptureGraphBuilder2> pBuilder;
    ComPtr<IBaseFilter> pCaptureFilter;
    ComPtr<IBaseFilter> pGrabberFilter;
    ComPtr<IBaseFilter> pNullRenderer;
    ComPtr<IBaseFilter> pVideoRenderer;
    ComPtr<IGraphBuilder> pGraph;
    ComPtr<IAMStreamConfig> pVSC;
    ComPtr<IAMStreamConfig> pSSC;
    ComPtr<IBaseFilter> pSmartTee;
    ComPtr<IPin> pCameraCapturePin;
    ComPtr<IPin> pStillCapturePin;
    ComPtr<IPin> pSmartTeePin;
    ComPtr<IMFVideoDisplayControl> pDisplayControl;
    ComPtr<ISampleGrabber> pGrabber;
    ComPtr<IAMVideoControl> pVideoControl;
    ComPtr<IAMCameraControl> pCameraControl;
    ComPtr<IAMVideoProcAmp> pVideoProcAmp;
    DWORD dwRotRegister = 0; // 0: not registered
    RendererParts renderer;
    ComPtr<IBaseFilter> pFrameGrabberFilter; // the frames branch, while the host subscribes
    ComPtr<IBaseFilter> pFrameNullRenderer;
    // The still branch's callback object: the flat API's one library-wide object, or the
    // handle's own, which hands stills to the handle's callback.
    SampleGrabberCallback &StillCallback();
    SampleGrabberCallback ownStillCallback;

    // ---- the vendor channel (extension unit): used only under the camera's lock, since every
    // transaction shares the request and the buffer
    ComPtr<IKsControl> pKsControl; // null while the channel is closed or failed to open
    ComPtr<IUnknown> pUnkOuter;    // the node instance the control interface comes from
    ULONG xuNodeId = 0;            // kept across a close
    KSP_NODE xuProperty = {};      // filled anew before every property call
    BYTE xuBuffer[kXuBufferBytes] = {}; // request, then reply: the reply overwrites the request

    // ---- preview frames
    FrameSubscription frames;
};

// The flat API's camera. Never destroyed: its graph is never released under the loader lock.
Camera &DefaultCamera();

// The next open serial of any camera.
unsigned NextOpenSerial();
