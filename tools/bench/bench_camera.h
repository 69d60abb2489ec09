// What the benchmarks' hand-written graphs share: the camera's moniker by its device path, and the
// Enhanced Video Renderer given a mixer of the program's own, which Wine's renderer (8.0) needs to
// be let go safely (see Source/graph/renderer_mixer.h).
#pragma once

#include <windows.h>
#include <dshow.h>
#include <d3d9.h>
#include <evr.h>
#include <mftransform.h>
#include <mfidl.h>

#include <wrl/client.h>

#include <string>

#include "platform_extras.h"

// Finds a capture device by walking the video input category and comparing each moniker's
// DevicePath with the path given, and separately builds and tears down a renderer for hand-built
// graphs. The lookup returns null if enumeration cannot start or nothing matches, so callers test
// it before binding. Create fills the renderer's three pointers before its filter joins a graph;
// Release empties them after the graph has stopped, while it still exists.
inline Microsoft::WRL::ComPtr<IMoniker> CameraMoniker(const std::wstring &path)
{
    using Microsoft::WRL::ComPtr;
    ComPtr<ICreateDevEnum> devices;
    ComPtr<IEnumMoniker> monikers;
    // An empty category gives S_FALSE and no enumerator, which FAILED would let through, hence the
    // comparison with S_OK.
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&devices))) ||
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0) != S_OK)
        return nullptr;
    ComPtr<IMoniker> moniker, chosen;
    // The walk goes on after a match, so the last of several equal paths wins.
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        moniker->BindToStorage(nullptr, nullptr, IID_PPV_ARGS(&bag));
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        if (bag && SUCCEEDED(bag->Read(L"DevicePath", &value, nullptr)) && path == value.bstrVal)
            chosen = moniker;
        // Frees the string Read allocated, once per device.
        VariantClear(&value);
        moniker.Reset();
    }
    return chosen;
}

// The renderer with a mixer of its own; Release before the graph goes.
struct BenchRenderer {
    Microsoft::WRL::ComPtr<IBaseFilter> filter;
    Microsoft::WRL::ComPtr<IMFTransform> mixer;
    Microsoft::WRL::ComPtr<IMFVideoDisplayControl> display;

    bool Create(HWND window)
    {
        Microsoft::WRL::ComPtr<IMFVideoRenderer> renderer;
        // The mixer goes in before the display control is fetched, since that comes from the
        // presenter InitializeRenderer installs; null selects the default one.
        if (FAILED(CoCreateInstance(CLSID_EnhancedVideoRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&filter))) ||
            FAILED(filter.As(&renderer)) ||
            FAILED(MFCreateVideoMixer(nullptr, __uuidof(IDirect3DDevice9), IID_PPV_ARGS(&mixer))) ||
            FAILED(renderer->InitializeRenderer(mixer.Get(), nullptr)) ||
            FAILED(MFGetService(filter.Get(), MR_VIDEO_RENDER_SERVICE, IID_PPV_ARGS(&display))))
            return false;
        display->SetVideoWindow(window);
        return true;
    }
    void Release()
    {
        Microsoft::WRL::ComPtr<IMFVideoRenderer> renderer;
        // Installing default parts first makes the filter let go of this mixer and presenter; only
        // then are they told to drop their pointers into it. With no filter, only the final reset
        // runs.
        if (filter && SUCCEEDED(filter.As(&renderer)) &&
            SUCCEEDED(renderer->InitializeRenderer(nullptr, nullptr))) {
            Microsoft::WRL::ComPtr<IMFTopologyServiceLookupClient> client;
            if (SUCCEEDED(mixer.As(&client)))
                client->ReleaseServicePointers();
            if (SUCCEEDED(display.As(&client)))
                client->ReleaseServicePointers();
        }
        *this = BenchRenderer();
    }
};
