// The "Direct3D object" on GL: one adapter, its display modes (SDL's list, or a fixed list
// when headless), format checks that say what the GL device accepts, and device creation.
#include "platform/Gfx.h"
#include "platform/Window.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlDevice.h"
#include "platform/gl/GlResources.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace voxra::platform {

namespace {

struct HeadlessModes {
    std::vector<DisplayMode> modes;
    DisplayMode desktop;
};

// A 1024 x 768 desktop, the modes such a monitor offers, each at two refresh rates.
HeadlessModes DefaultHeadlessModes()
{
    HeadlessModes h;
    const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (Format f : {FMT_X8R8G8B8, FMT_R5G6B5})
        for (auto& s : sizes)
            for (uint32_t hz : {60u, 75u})
                h.modes.push_back(DisplayMode{s[0], s[1], hz, f});
    h.desktop = DisplayMode{1024, 768, 60, FMT_X8R8G8B8};
    return h;
}

HeadlessModes& Headless()
{
    static HeadlessModes modes = DefaultHeadlessModes();
    return modes;
}

int failingCreations = 0;
std::function<void(const std::string&)> messageHandler;

bool IsDepthFormat(Format f) { return f == FMT_D16 || f == FMT_D24S8 || f == FMT_D24X8 || f == FMT_D32; }

class GlSystem final : public GfxSystem {
public:
    GlSystem()
    {
        if (HasDisplay()) {
            int count = SDL_GetNumDisplayModes(0);
            for (int i = 0; i < count; ++i) {
                SDL_DisplayMode m;
                if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0)
                    continue;
                // We render into our own images, so every size is offered in both depths, as
                // the old drivers did.
                for (Format f : {FMT_X8R8G8B8, FMT_R5G6B5})
                    modes.push_back(DisplayMode{uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), f});
            }
            SDL_DisplayMode d;
            if (SDL_GetDesktopDisplayMode(0, &d) == 0)
                desktop = DisplayMode{uint32_t(d.w), uint32_t(d.h), uint32_t(d.refresh_rate), FMT_X8R8G8B8};
            else
                desktop = DisplayMode{1024, 768, 60, FMT_X8R8G8B8};
            // Full screen is the desktop with our back buffer scaled onto it, so every classic
            // size that fits the desktop is a real choice, as with a driver's scaled modes.
            // Monitors that list only wide modes then still offer 4:3 ones.
            const uint32_t classic[][2] = {{640, 480},  {800, 600},   {1024, 768},  {1152, 864},
                                           {1280, 960}, {1280, 1024}, {1400, 1050}, {1600, 1200}};
            for (auto& c : classic)
                if (c[0] <= desktop.width && c[1] <= desktop.height)
                    for (Format f : {FMT_X8R8G8B8, FMT_R5G6B5})
                        modes.push_back(DisplayMode{c[0], c[1], desktop.refreshRate, f});
        } else {
            modes = Headless().modes;
            desktop = Headless().desktop;
        }
    }

    uint32_t GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& id) override
    {
        if (adapter != 0)
            return ERR_INVALIDCALL;
        id = AdapterIdentifier{};
        std::snprintf(id.driver, sizeof id.driver, "%s", HasDisplay() ? "OpenGL (SDL)" : "OpenGL (EGL, headless)");
        std::snprintf(id.description, sizeof id.description, "OpenGL 3.3 core");
        return S_OK;
    }

    uint32_t GetAdapterModeCount(uint32_t adapter, Format format) override
    {
        if (adapter != 0)
            return 0;
        return uint32_t(std::count_if(modes.begin(), modes.end(), [&](const DisplayMode& m) { return m.format == format; }));
    }

    HRESULT EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode& out) override
    {
        if (adapter != 0)
            return ERR_INVALIDCALL;
        for (const DisplayMode& m : modes) {
            if (m.format != format)
                continue;
            if (index-- == 0) {
                out = m;
                return S_OK;
            }
        }
        return ERR_INVALIDCALL;
    }

    HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode& out) override
    {
        if (adapter != 0)
            return ERR_INVALIDCALL;
        out = desktop;
        return S_OK;
    }

    HRESULT GetDeviceCaps(uint32_t adapter, DeviceCaps& caps) override
    {
        if (adapter != 0)
            return ERR_INVALIDCALL;
        caps = DeviceCaps{};
        caps.devCaps = DEVCAPS_TLVERTEXSYSTEMMEMORY;
        caps.vertexShaderVersion = VertexShaderVersion(2, 0);
        caps.pixelShaderVersion = PixelShaderVersion(2, 0);
        caps.maxVertexBlendMatrixIndex = 255;
        // Every GL 3.3 implementation takes 4096 x 4096; the device reports its real limit.
        caps.maxTextureWidth = caps.maxTextureHeight = 4096;
        caps.maxSimultaneousTextures = kMaxStages;
        caps.maxUserClipPlanes = kMaxClipPlanes;
        return S_OK;
    }

    HRESULT CheckDeviceFormat(uint32_t adapter, Format, uint32_t usage, uint32_t resourceType, Format format) override
    {
        if (adapter != 0)
            return ERR_INVALIDCALL;
        if (usage & USAGE_DEPTHSTENCIL)
            return IsDepthFormat(format) ? S_OK : ERR_NOTAVAILABLE;
        GlFormatInfo info;
        if (!LookupFormat(format, info))
            return ERR_NOTAVAILABLE;
        if (info.compressed && ((usage & USAGE_RENDERTARGET) || !GlContext::S3tcAvailable()))
            return ERR_NOTAVAILABLE;
        (void)resourceType;
        return S_OK;
    }

    HRESULT CheckDepthStencilMatch(uint32_t adapter, Format, Format, Format depth) override
    {
        if (adapter != 0)
            return ERR_INVALIDCALL;
        return IsDepthFormat(depth) ? S_OK : ERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceMultiSampleType(uint32_t adapter, Format, bool, uint32_t type) override
    {
        if (adapter != 0)
            return ERR_INVALIDCALL;
        // GL 3.3 promises at least four samples.
        return type == 0 || type == 2 || type == 4 ? S_OK : ERR_NOTAVAILABLE;
    }

    HRESULT CreateDevice(uint32_t adapter, Window* focus, uint32_t, PresentParameters& params,
                         GfxDevice** device) override
    {
        if (!device || adapter != 0)
            return ERR_INVALIDCALL;
        *device = nullptr;
        if (failingCreations > 0) {
            --failingCreations;
            return ERR_NOTAVAILABLE;
        }
        std::string error;
        Window* window = params.deviceWindow ? params.deviceWindow : focus;
        auto context = GlContext::Create(window, error);
        if (!context) {
            std::fprintf(stderr, "device: no OpenGL context: %s\n", error.c_str());
            return ERR_NOTAVAILABLE;
        }
        if (!params.deviceWindow)
            params.deviceWindow = window;
        GlDevice* d = nullptr;
        HRESULT hr = GlDevice::Create(context, params, &d);
        if (Failed(hr))
            return hr;
        *device = d;
        return S_OK;
    }

private:
    std::vector<DisplayMode> modes;
    DisplayMode desktop;
};

} // namespace

GfxSystem* CreateGfxSystem() { return new GlSystem(); }

void SetHeadlessDisplayModes(const std::vector<DisplayMode>& modes, const DisplayMode& desktop)
{
    if (modes.empty()) {
        Headless() = DefaultHeadlessModes();
        return;
    }
    Headless().modes = modes;
    Headless().desktop = desktop;
}

void SetFailingDeviceCreations(int count) { failingCreations = count; }

void SetDeviceMessageHandler(std::function<void(const std::string&)> handler) { messageHandler = std::move(handler); }

void ReportDeviceMessage(const std::string& text)
{
    if (messageHandler)
        messageHandler(text);
    else
        std::fprintf(stderr, "device: %s\n", text.c_str());
}

} // namespace voxra::platform
