// The process's graphics device: device creation and reset with the safe-mode fallback, the
// brightness ramp, and the thin device operations every other rendering piece uses. It is also
// the process's video settings (render/VideoSettings.h), whose operations it carries.
#pragma once
#include "platform/Gfx.h"
#include "render/VideoSettings.h"
#include "core/Math.h"

#include <cstdint>

namespace voxra {

using platform::Color;
using platform::Format;
using platform::HRESULT;

class RenderDevice : public VideoSettings {
public:
    static constexpr int kMaxAdapters = 10;
    static constexpr int kMaxTakenModes = 99;

    RenderDevice() = default;
    ~RenderDevice();
    RenderDevice(const RenderDevice&) = delete;
    RenderDevice& operator=(const RenderDevice&) = delete;

    // --- set-up and settings
    int32_t Enumerate();
    void ReadVideoIni(const char* path = "video.ini");
    void WriteVideoIni(const char* path = "video.ini") const;
    void SelectMode(int modeWidth, int modeHeight, int modeBitCount, int multisample);
    void NextMode(VideoSettings& settings) const;
    void PreviousMode(VideoSettings& settings) const;
    // 0 on success, 2 when no device could be made.
    int CreateDevice(platform::Window* window);
    int Reset(platform::Window* window);
    void ApplyBrightness();
    void Release();
    HRESULT TestCooperativeLevel();
    void ReportError(int32_t code) const;
    // A back-buffer size for this run only (the user's --size), whatever the video settings
    // say; the settings and video.ini keep their mode. 0 x 0 removes it.
    void SetSizeOverride(int w, int h);

    // --- device operations
    bool HasDevice() const { return device != nullptr; }
    platform::GfxDevice* Device() const { return device; }
    platform::GfxSystem* System() const { return system; }
    HRESULT SetRenderState(uint32_t state, uint32_t value);
    uint32_t GetRenderState(uint32_t state) const;
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value);
    HRESULT SetTexture(uint32_t stage, platform::Texture* texture);
    void SetWorld(const Matrix& m);
    Matrix GetWorld() const;
    void SetView(const Matrix& m);
    Matrix GetView() const;
    void SetProjection(const Matrix& m);
    Matrix GetProjection() const;
    HRESULT Clear(uint32_t count, const platform::Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil);
    HRESULT BeginScene();
    HRESULT EndScene();
    HRESULT DrawPrimitive(uint32_t type, uint32_t firstVertex, uint32_t count);
    HRESULT DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t vertexCount, uint32_t firstIndex,
                                 uint32_t count);
    HRESULT SetViewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h);
    platform::Viewport GetViewport() const;
    HRESULT CreateRenderTexture(uint32_t w, uint32_t h, bool renderTarget, Format format, platform::Texture** texture);
    HRESULT CreateDepthSurface(uint32_t w, uint32_t h, platform::Surface** surface);
    // A picture file (stored name, see MakeHostPath) or picture bytes as a managed texture:
    // w or h 0 keeps the picture's size, levels 0 makes the full chain, FMT_UNKNOWN keeps its
    // format. ERR_OUTOFVIDEOMEMORY when too large for the device, E_FAIL for unreadable data.
    HRESULT LoadTextureFile(const char* name, uint32_t w, uint32_t h, uint32_t levels, Format format,
                            platform::Texture** texture);
    HRESULT LoadTextureMemory(const void* bytes, uint32_t size, uint32_t w, uint32_t h, uint32_t levels,
                              Format format, platform::Texture** texture);
    HRESULT SetRenderTarget(platform::Surface* color, platform::Surface* depth);
    platform::Surface* GetRenderTarget();   // with a reference
    platform::Surface* GetDepthSurface();   // with a reference, or null
    uint32_t MaxTextureWidth() const;
    bool SupportsTextureFormat(Format displayFormat, Format format) const;
    HRESULT Present();
    void PresentIfOdd();
    uint32_t BackBufferWidth() const;
    uint32_t BackBufferHeight() const;
    Format BackBufferFormat() const;

    // --- enumeration results
    int adapterCount = 0;
    int currentAdapter = 0;
    AdapterRecord adapters[kMaxAdapters];
    platform::DisplayMode desktop;
    bool usedDesktopFallback = false; // no listed mode passed the size rules
    platform::PresentParameters presentParams;
    bool presentParity = false;
    // Counts the devices made, so holders of device objects can tell a new device from the old
    // one even at the same address.
    uint64_t deviceSerial = 0;

private:
    void BuildPresentParameters(platform::Window* window, platform::PresentParameters& params);
    // Logs the fallback and turns the present parameters into safe mode's, for the one retry a
    // failed creation or reset makes.
    void EnterSafeMode();
    // The first listed mode with this size and bit count becomes the setting; false if none.
    bool TakeListedMode(int w, int h, int bits);
    void SetTransform(uint32_t type, const Matrix& m);
    Matrix GetTransform(uint32_t type) const;
    const AdapterRecord* Current() const;

    platform::GfxSystem* system = nullptr;
    platform::GfxDevice* device = nullptr;
    int overrideWidth = 0;
    int overrideHeight = 0;
};

// The process's device.
RenderDevice& GetRenderDevice();

// The projection every camera of the program uses: identity with _11 and _22 from the fields
// of view (radians) and the depth terms of a 0.05 .. 300 range stored as exact bit patterns.
// _44 stays 1, so the projected w is view-space z + 1.
Matrix MakeProjection(float horizontalFov = 0.70685835f, float verticalFov = 0.5759587f);

} // namespace voxra
