// The Enhanced Video Renderer's mixer, held by the library.
//
// Wine's renderer (8.0) cannot survive a disconnection of its input: its mixer dereferences a
// null media type while it holds a Direct3D device manager, and frees its output types without
// forgetting them, so the next connection or its final release uses freed memory. Tearing the
// graph down or releasing it would crash the process. The library therefore gives the renderer a
// mixer of its own at every build, and before anything disconnects the renderer hands it a fresh
// mixer and presenter, letting the connected ones go cleanly. A renderer that refuses a new mixer
// while connected (Windows' own) is left to disconnect as it always does.
#pragma once

#include <windows.h>
#include <evr.h>
#include <strmif.h>

// Gives the renderer the library's mixer; before the renderer's presenter is asked for.
HRESULT AttachRendererMixer(IBaseFilter *renderer);
// Before the renderer is disconnected: swaps the connected mixer and presenter for fresh ones.
// display is the connected presenter's display control, which the caller still holds.
void DetachRendererMixer(IBaseFilter *renderer, IMFVideoDisplayControl *display);
