#include "renderer_mixer.h"

#include <d3d9.h>
#include <mftransform.h>

#include <utility>

#include "com_holders.h"
#include "media_foundation.h"

namespace {

ComPtr<IMFTransform> g_pRendererMixer;          // the mixer of the current connection
ComPtr<IMFVideoPresenter> g_pRendererPresenter; // the open camera's one presenter

void ReleaseServicePointers(IUnknown *client)
{
    ComPtr<IMFTopologyServiceLookupClient> lookupClient;
    if (client != nullptr && SUCCEEDED(client->QueryInterface(IID_PPV_ARGS(&lookupClient))))
        lookupClient->ReleaseServicePointers();
}

// Made at the first build of the open camera; null when the platform cannot make one, and the
// renderer then makes its own as it always did.
IMFVideoPresenter *KeptPresenter()
{
    if (!g_pRendererPresenter)
        MfCreateVideoPresenter(nullptr, __uuidof(IDirect3DDevice9), IID_PPV_ARGS(&g_pRendererPresenter));
    return g_pRendererPresenter.Get();
}

// Gives the renderer the mixer (null: a default one of its own) and the kept presenter. A
// renderer that refuses the presenter is given none, and makes its standard one.
HRESULT InitializeWithKeptPresenter(IMFVideoRenderer *videoRenderer, IMFTransform *mixer)
{
    if (IMFVideoPresenter *presenter = KeptPresenter()) {
        const HRESULT hr = videoRenderer->InitializeRenderer(mixer, presenter);
        if (SUCCEEDED(hr))
            return hr;
    }
    return videoRenderer->InitializeRenderer(mixer, nullptr);
}

} // namespace

HRESULT AttachRendererMixer(IBaseFilter *renderer)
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
    hr = InitializeWithKeptPresenter(videoRenderer.Get(), mixer.Get());
    if (SUCCEEDED(hr))
        g_pRendererMixer = std::move(mixer);
    return hr;
}

void DetachRendererMixer(IBaseFilter *renderer, IMFVideoDisplayControl *display)
{
    if (renderer == nullptr || !g_pRendererMixer)
        return;
    ComPtr<IMFVideoRenderer> videoRenderer;
    if (FAILED(renderer->QueryInterface(IID_PPV_ARGS(&videoRenderer))) ||
        FAILED(InitializeWithKeptPresenter(videoRenderer.Get(), nullptr)))
        return;
    // The renderer let go of the connected mixer; break the references it and the presenter
    // hold on the renderer and on each other, which its own disconnection would have broken.
    // The presenter stays with the renderer for the next connection.
    ReleaseServicePointers(g_pRendererMixer.Get());
    ReleaseServicePointers(display);
    g_pRendererMixer.Reset();
}

void ReleaseRendererPresenter() { g_pRendererPresenter.Reset(); }
