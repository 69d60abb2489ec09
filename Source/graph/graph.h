// Building, wiring and tearing down the capture graph of the open camera.
#pragma once

#include <windows.h>
#include <objidl.h>

// Construction: the builder, the capture filter in a new graph, the renderer-side filters and the
// two pins' stream configurations. S_OK, or a negative result.
HRESULT InitCapFilters();
bool CreateCaptureBuilder();
bool MakeGraph();
// Sets the still pin's current format back on it: 0 done, -1 not.
int SetDefaultStillFormat();

// The graph in the Running Object Table, under "FilterGraph %08x pid %08x".
HRESULT RegisterGraphInRot(IUnknown *graph, DWORD *cookie);
void RevokeGraphFromRot(DWORD cookie);

// Wiring: capture pin -> Smart Tee -> Enhanced Video Renderer; still pin -> Sample Grabber ->
// Null Renderer. S_OK, or a negative result.
HRESULT BuildPreviewGraph();
bool AddVideoRenderer();
bool AddSmartTeeFilter();
bool BuildGraphforDefault();
HRESULT ConfigurStillTrigger();
// The frames branch on the Smart Tee's capture output, only while the host subscribes to the
// preview frames; a branch that does not connect is logged and leaves the build as it is.
void BuildFrameBranch();
void TearDownFrameBranch();

// Teardown.
void TearDownGraph();             // back to the capture filter alone in the graph
void NukeDownstream(IBaseFilter *filter);
void FreeBaseFilters();           // what BuildPreviewGraph filled
void FreeCapFilters();            // what InitCapFilters made for the graph itself
void ReleaseGraphObjects();       // the graph part of the device close: everything
