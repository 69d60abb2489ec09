#include "renderer_mixer.h"

#include <d3d9.h>
#include <mftransform.h>

#include <utility>

#include "com_holders.h"
#include "media_foundation.h"

namespace {

ComPtr<IMFTransform> g_pRendererMixer; // the mixer of the current connection

void ReleaseServicePointers(IUnknown *client)
{
    ComPtr<IMFTopologyServiceLookupClient> lookupClient;
    if (client != nullptr && SUCCEEDED(client->QueryInterface(IID_PPV_ARGS(&lookupClient))))
        lookupClient->ReleaseServicePointers();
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
    // No presenter given: the renderer makes its standard one.
    hr = videoRenderer->InitializeRenderer(mixer.Get(), nullptr);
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
        FAILED(videoRenderer->InitializeRenderer(nullptr, nullptr)))
        return;
    // The renderer let go of the connected pair; break the references they hold on it and on
    // each other, which its own disconnection would have broken.
    ReleaseServicePointers(g_pRendererMixer.Get());
    ReleaseServicePointers(display);
    g_pRendererMixer.Reset();
}
