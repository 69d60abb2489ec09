#include "renderer_mixer.h"

#include <d3d9.h>
#include <mftransform.h>

#include <utility>

#include "com_holders.h"
#include "renderer_parts.h"
#include "kept_presenters.h"
#include "media_foundation.h"

namespace {

void ReleaseServicePointers(IUnknown *client)
{
    ComPtr<IMFTopologyServiceLookupClient> lookupClient;
    if (client != nullptr && SUCCEEDED(client->QueryInterface(IID_PPV_ARGS(&lookupClient))))
        lookupClient->ReleaseServicePointers();
}

// At a build: the renderer gets the mixer and the camera's presenter, taken from the kept ones at
// the camera's first build and replaced once its device is lost. A refused presenter is let go and
// one fresh one offered; when that is refused too, or none can be made, the renderer makes its
// own.
HRESULT InitializeAtBuild(RendererParts &parts, IMFVideoRenderer *videoRenderer,
                          IMFTransform *mixer)
{
    for (int offer = 0; offer < 2 && !parts.makesItsOwn; ++offer) {
        if (parts.presenter && PresenterDeviceLost(parts.presenter.Get()))
            DiscardPresenter(std::move(parts.presenter));
        if (!parts.presenter)
            parts.presenter = TakePresenter();
        if (!parts.presenter)
            break;
        const HRESULT hr = videoRenderer->InitializeRenderer(mixer, parts.presenter.Get());
        if (SUCCEEDED(hr))
            return hr;
        DiscardPresenter(std::move(parts.presenter));
        parts.makesItsOwn = offer == 1;
    }
    return videoRenderer->InitializeRenderer(mixer, nullptr);
}

} // namespace

HRESULT AttachRendererMixer(RendererParts &parts, IBaseFilter *renderer)
{
    if (renderer == nullptr)
        return E_POINTER;
    ComPtr<IMFVideoRenderer> videoRenderer;
    HRESULT hr = renderer->QueryInterface(IID_PPV_ARGS(&videoRenderer));
    if (FAILED(hr))
        return hr;
    ComPtr<IMFTransform> mixer;
    hr = MfCreateVideoMixer(nullptr, __uuidof(IDirect3DDevice9), IID_PPV_ARGS(&mixer));
    if (FAILED(hr))
        return hr;
    hr = InitializeAtBuild(parts, videoRenderer.Get(), mixer.Get());
    if (SUCCEEDED(hr))
        parts.mixer = std::move(mixer);
    return hr;
}

void DetachRendererMixer(RendererParts &parts, IBaseFilter *renderer,
                         IMFVideoDisplayControl *display)
{
    if (renderer == nullptr || !parts.mixer)
        return;
    // Null: the renderer's own mixer, and the presenter it made itself when it refused ours. A
    // renderer that refuses the swap is connected and keeps what it has.
    ComPtr<IMFVideoRenderer> videoRenderer;
    if (FAILED(renderer->QueryInterface(IID_PPV_ARGS(&videoRenderer))) ||
        FAILED(videoRenderer->InitializeRenderer(nullptr, parts.presenter.Get())))
        return;
    // The renderer let go of the connected mixer; break the references it and the presenter
    // hold on the renderer and on each other, which its own disconnection would have broken.
    // The presenter stays with the renderer for the next connection.
    ReleaseServicePointers(parts.mixer.Get());
    ReleaseServicePointers(display);
    parts.mixer.Reset();
}

void ReleaseRendererPresenter(RendererParts &parts)
{
    GiveBackPresenter(std::move(parts.presenter));
    parts.makesItsOwn = false;
}
