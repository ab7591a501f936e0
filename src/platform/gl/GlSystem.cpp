// The "Direct3D object" on GL: one adapter, the display modes its display lists, format checks
// that say what the GL device accepts, and device creation.
#include "platform/Gfx.h"
#include "platform/WindowInternal.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlDevice.h"
#include "platform/gl/GlResources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace voxra::platform {

namespace {

// Each CreateDevice call made while this is positive uses up one count and fails with
// ERR_NOTAVAILABLE before any context is made. For example, with a count of 2 the first two calls
// fail and the third proceeds normally.
int failingCreations = 0;
// Stays empty until SetDeviceMessageHandler installs a handler; while it is empty,
// ReportDeviceMessage writes to stderr instead.
std::function<void(const std::string&)> messageHandler;

// The fixed list that depth-stencil usage and CheckDepthStencilMatch accept; these formats are not
// checked through LookupFormat.
bool IsDepthFormat(Format f) { return f == FMT_D16 || f == FMT_D24S8 || f == FMT_D24X8 || f == FMT_D32; }

class GlSystem final : public GfxSystem {
public:
    // The mode list and desktop mode are read once here, so later display changes do not show up
    // in the counts or enumeration.
    GlSystem() { CurrentDisplay().ListModes(modes, desktop); }

    uint32_t GetAdapterCount() override { return 1; }

    HRESULT GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& id) override
    {
        // Only adapter 0 exists, and every query rejects any other index.
        if (adapter != 0)
            return ERR_INVALIDCALL;
        // Resetting the identifier first leaves every field not written below at its default
        // value.
        id = AdapterIdentifier{};
        // snprintf with "%s" cuts the driver name to the buffer and still terminates it.
        std::snprintf(id.driver, sizeof id.driver, "%s", CurrentDisplay().DriverName());
        std::snprintf(id.description, sizeof id.description, "OpenGL 3.3 core");
        return S_OK;
    }

    uint32_t GetAdapterModeCount(uint32_t adapter, Format format) override
    {
        if (adapter != 0)
            return 0;
        // Only modes of the requested format are counted, so this count bounds the index that
        // EnumAdapterModes accepts for that format.
        return uint32_t(std::count_if(modes.begin(), modes.end(), [&](const DisplayMode& m) { return m.format == format; }));
    }

    HRESULT EnumAdapterModes(uint32_t adapter, Format format, uint32_t index, DisplayMode& out) override
    {
        if (adapter != 0)
            return ERR_INVALIDCALL;
        for (const DisplayMode& m : modes) {
            if (m.format != format)
                continue;
            // The index counts down over matching modes only. For example, index 1 returns the
            // second mode of that format, and modes of other formats are skipped.
            if (index-- == 0) {
                out = m;
                return S_OK;
            }
        }
        // An index at or past the count for this format ends up here.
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
        // Every cap not set below keeps its default value.
        caps = DeviceCaps{};
        caps.devCaps = DEVCAPS_TLVERTEXSYSTEMMEMORY;
        caps.vertexShaderVersion = VertexShaderVersion(2, 0);
        caps.pixelShaderVersion = PixelShaderVersion(2, 0);
        caps.maxVertexBlendMatrixIndex = 255;
        // Every GL 3.3 implementation takes 4096 x 4096; the device reports its real limit.
        caps.maxTextureWidth = caps.maxTextureHeight = 4096;
        // These two limits match the eight stages of the fixed-function key and the clip planes
        // the shader generator writes.
        caps.maxSimultaneousTextures = kMaxStages;
        caps.maxUserClipPlanes = kMaxClipPlanes;
        return S_OK;
    }

    HRESULT CheckDeviceFormat(uint32_t adapter, Format, uint32_t usage, uint32_t resourceType, Format format) override
    {
        if (adapter != 0)
            return ERR_INVALIDCALL;
        // For depth-stencil usage, only the depth format is checked; the adapter format and
        // resource type are not consulted.
        if (usage & USAGE_DEPTHSTENCIL)
            return IsDepthFormat(format) ? S_OK : ERR_NOTAVAILABLE;
        GlFormatInfo info;
        if (!LookupFormat(format, info))
            return ERR_NOTAVAILABLE;
        // Compressed formats are refused as render targets and whenever the context lacks S3TC.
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

    // Sample counts 0, 2 and 4 are accepted whatever the format or windowed flag; every other
    // count is refused.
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
        // The pointer is checked before *device is written; on every later failure *device stays
        // null.
        if (!device || adapter != 0)
            return ERR_INVALIDCALL;
        *device = nullptr;
        if (failingCreations > 0) {
            --failingCreations;
            return ERR_NOTAVAILABLE;
        }
        std::string error;
        // The device window takes precedence over the focus window.
        Window* window = params.deviceWindow ? params.deviceWindow : focus;
        auto context = GlContext::Create(window, error);
        if (!context) {
            std::fprintf(stderr, "device: no OpenGL context: %s\n", error.c_str());
            return ERR_NOTAVAILABLE;
        }
        // The chosen window is written back so the caller's parameters name the window the context
        // was made on.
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

// Each call builds a new system with its own snapshot of display modes.
GfxSystem* CreateGfxSystem() { return new GlSystem(); }

void SetFailingDeviceCreations(int count) { failingCreations = count; }

void SetDeviceMessageHandler(std::function<void(const std::string&)> handler) { messageHandler = std::move(handler); }

// With no handler set, messages go to stderr with a "device:" prefix.
void ReportDeviceMessage(const std::string& text)
{
    if (messageHandler)
        messageHandler(text);
    else
        std::fprintf(stderr, "device: %s\n", text.c_str());
}

} // namespace voxra::platform
