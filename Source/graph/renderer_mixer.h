// The Enhanced Video Renderer's mixer and presenter, held by the library.
//
// Wine's renderer (8.0) cannot survive a disconnection of its input: its mixer dereferences a
// null media type while it holds a Direct3D device manager, and frees its output types without
// forgetting them, so the next connection or its final release uses freed memory. Tearing the
// graph down or releasing it would crash the process. The library therefore gives the renderer a
// mixer of its own at every build, and before anything disconnects the renderer hands it a fresh
// mixer, letting the connected one go cleanly. A renderer that refuses a new mixer while
// connected (Windows' own) is left to disconnect as it always does.
//
// The presenter owns the Direct3D 9 device: the open camera takes one of the kept presenters
// (kept_presenters.h) at its first build and hands it to the renderer at every build and at every
// swap, so a format change makes none; the close gives it back for the next open. At each build
// a presenter whose device was lost is replaced first. One the renderer refuses is replaced by a
// fresh one; a renderer that refuses that too makes its standard one until the camera's close.
#pragma once

#include <windows.h>
#include <evr.h>
#include <strmif.h>

#include "renderer_parts.h"

// Gives the camera's renderer the library's mixer; before the renderer's presenter is asked for.
HRESULT AttachRendererMixer(RendererParts &parts, IBaseFilter *renderer);
// Before the renderer is disconnected: swaps the connected mixer for a fresh one, the presenter
// for the camera's. display is the connected presenter's display control, which the caller still
// holds.
void DetachRendererMixer(RendererParts &parts, IBaseFilter *renderer,
                         IMFVideoDisplayControl *display);
// At the close of the camera: the camera lets go of its presenter, which is kept for the next
// open while presenters are kept, and released otherwise.
void ReleaseRendererPresenter(RendererParts &parts);
