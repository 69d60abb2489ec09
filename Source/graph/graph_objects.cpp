/*
 * Provides the storage behind the capture graph: one shared set of COM references that the build
 * steps fill and the teardown functions empty, and the table of platform calls through which graph
 * objects are created.
 */
#include "graph_objects.h"

ComPtr<IMoniker> g_pDeviceMoniker;
wchar_t g_wszFriendlyName[kPathChars] = {};

ComPtr<ICaptureGraphBuilder2> g_pBuilder;
ComPtr<IBaseFilter> g_pCaptureFilter;
ComPtr<IBaseFilter> g_pGrabberFilter;
ComPtr<IBaseFilter> g_pNullRenderer;
ComPtr<IBaseFilter> g_pVideoRenderer;
ComPtr<IGraphBuilder> g_pGraph;
ComPtr<IAMStreamConfig> g_pVSC;
ComPtr<IAMStreamConfig> g_pSSC;

ComPtr<IBaseFilter> g_pSmartTee;
ComPtr<IPin> g_pCameraCapturePin;
ComPtr<IPin> g_pStillCapturePin;
ComPtr<IPin> g_pSmartTeePin;
ComPtr<IMFVideoDisplayControl> g_pDisplayControl;
ComPtr<ISampleGrabber> g_pGrabber;
ComPtr<IAMVideoControl> g_pVideoControl;
ComPtr<IAMCameraControl> g_pCameraControl;
ComPtr<IAMVideoProcAmp> g_pVideoProcAmp;
DWORD g_dwRotRegister = 0;

namespace {
HRESULT CreateInstance(REFCLSID clsid, DWORD context, REFIID iid, void **object)
{
    return CoCreateInstance(clsid, nullptr, context, iid, object);
}
} // namespace

const GraphPlatform kSystemGraphPlatform = {CreateInstance, GetRunningObjectTable};
// Starts as a copy of the constant table, so assigning kSystemGraphPlatform to it undoes a
// replacement.
GraphPlatform g_graphPlatform = kSystemGraphPlatform;
