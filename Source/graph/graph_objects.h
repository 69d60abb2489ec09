// What the capture graph code shares beside the camera's own graph objects (camera.h).
#pragma once

#include <windows.h>
#include <dshow.h>
#include <evr.h>
#include <qedit.h>

#include "camera.h"
#include "com_holders.h"
#include "library_state.h"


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
