// What a camera's Enhanced Video Renderer was given by the library (renderer_mixer.h): the mixer
// of its current connection and the camera's presenter, one of the kept presenters.
#pragma once

#include <windows.h>
#include <evr.h>
#include <mftransform.h>

#include "com_holders.h"

struct RendererParts {
    ComPtr<IMFTransform> mixer;          // the mixer of the current connection
    ComPtr<IMFVideoPresenter> presenter; // the camera's, one of the kept presenters
    bool makesItsOwn = false;            // it refused ours: its standard one until the close
};
