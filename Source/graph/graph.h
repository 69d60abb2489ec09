// Building, wiring and tearing down the capture graph of the open camera.
#pragma once

#include <windows.h>
#include <objidl.h>

struct Camera;

// Construction: the builder, the capture filter in a new graph, the renderer-side filters and the
// two pins' stream configurations. S_OK, or a negative result.
HRESULT InitCapFilters(Camera &camera);
bool CreateCaptureBuilder(Camera &camera);
bool MakeGraph(Camera &camera);
// Sets the still pin's current format back on it: 0 done, -1 not.
int SetDefaultStillFormat(Camera &camera);

// The graph in the Running Object Table, under "FilterGraph %08x pid %08x".
HRESULT RegisterGraphInRot(IUnknown *graph, DWORD *cookie);
void RevokeGraphFromRot(DWORD cookie);

// Wiring: capture pin -> Smart Tee -> Enhanced Video Renderer; still pin -> Sample Grabber ->
// Null Renderer. S_OK, or a negative result.
HRESULT BuildPreviewGraph(Camera &camera);
bool AddVideoRenderer(Camera &camera);
bool AddSmartTeeFilter(Camera &camera);
bool BuildGraphforDefault(Camera &camera);
HRESULT ConfigurStillTrigger(Camera &camera);
// The frames branch on the Smart Tee's capture output, only while the host subscribes to the
// preview frames; a branch that does not connect is logged and leaves the build as it is.
void BuildFrameBranch(Camera &camera);
void TearDownFrameBranch(Camera &camera);

// Teardown.
void TearDownGraph(Camera &camera);             // back to the capture filter alone in the graph
void NukeDownstream(Camera &camera, IBaseFilter *filter);
void FreeBaseFilters(Camera &camera);           // what BuildPreviewGraph filled
void FreeCapFilters(Camera &camera);            // what InitCapFilters made for the graph itself
void ReleaseGraphObjects(Camera &camera);       // the graph part of the device close: everything
