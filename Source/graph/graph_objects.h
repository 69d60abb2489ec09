// The one capture graph of the open camera. Each variable holds at most one reference of the
// library's own: storing releases what it held, Reset() leaves it null.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <evr.h>
#include <qedit.h>

#include "com_holders.h"
#include "library_state.h"

extern ComPtr<IMoniker> g_pDeviceMoniker; // the open camera's, held from its open to its close
extern wchar_t g_wszFriendlyName[kPathChars];

extern ComPtr<ICaptureGraphBuilder2> g_pBuilder;
extern ComPtr<IBaseFilter> g_pCaptureFilter;
extern ComPtr<IBaseFilter> g_pGrabberFilter;
extern ComPtr<IBaseFilter> g_pNullRenderer;
extern ComPtr<IBaseFilter> g_pVideoRenderer;
extern ComPtr<IGraphBuilder> g_pGraph;
extern ComPtr<IAMStreamConfig> g_pVSC;
extern ComPtr<IAMStreamConfig> g_pSSC;

extern ComPtr<IBaseFilter> g_pSmartTee;
extern ComPtr<IPin> g_pCameraCapturePin;
extern ComPtr<IPin> g_pStillCapturePin;
extern ComPtr<IPin> g_pSmartTeePin;
extern ComPtr<IMFVideoDisplayControl> g_pDisplayControl;
extern ComPtr<ISampleGrabber> g_pGrabber;
extern ComPtr<IAMVideoControl> g_pVideoControl;
extern ComPtr<IAMCameraControl> g_pCameraControl;
extern ComPtr<IAMVideoProcAmp> g_pVideoProcAmp;
extern DWORD g_dwRotRegister; // 0: not registered

// How long a look at the graph's state (IMediaControl::GetState) waits for a state change in
// progress to complete.
constexpr LONG kStateWaitMs = 5000;

// Platform entry points the graph uses, replaceable by tests to produce failures that Wine's
// filters never show (a filter class that cannot be created, a table that refuses a graph).
struct GraphPlatform {
    HRESULT (*createInstance)(REFCLSID clsid, DWORD context, REFIID iid, void **object);
    HRESULT(WINAPI *getRunningObjectTable)(DWORD reserved, IRunningObjectTable **table);
};
extern GraphPlatform g_graphPlatform;
extern const GraphPlatform kSystemGraphPlatform;

// Creates an in-process object of clsid into target through g_graphPlatform.
template <typename T>
HRESULT CreateGraphObject(REFCLSID clsid, ComPtr<T> &target)
{
    return g_graphPlatform.createInstance(clsid, CLSCTX_INPROC_SERVER, __uuidof(T),
                                          reinterpret_cast<void **>(target.ReleaseAndGetAddressOf()));
}
