// The device: creation and reset with the safe-mode fallback, brightness, and the thin device
// operations every other rendering piece uses. Enumeration and video.ini are in VideoSettings.cpp.
#include "render/RenderDevice.h"
#include "core/Log.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "render/ImageLoader.h"
#include "render/ResourcePath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace voxra {

using namespace platform;

namespace {


} // namespace

RenderDevice& GetRenderDevice()
{
    // One device for the process, made on first call.
    static RenderDevice device;
    return device;
}

RenderDevice::~RenderDevice() { Release(); }

const AdapterRecord* RenderDevice::Current() const
{
    // Null until an adapter index inside the enumerated range is chosen.
    return currentAdapter >= 0 && currentAdapter < adapterCount ? &adapters[currentAdapter] : nullptr;
}

void RenderDevice::SetSizeOverride(int w, int h)
{
    // Negative sizes become 0, and BuildPresentParameters applies the override only when both
    // sides are above 0.
    overrideWidth = std::max(0, w);
    overrideHeight = std::max(0, h);
}

Matrix MakeProjection(float horizontalFov, float verticalFov)
{
    auto fromBits = [](uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    // _34 = 1 copies view z into w for the perspective divide. A field of view of pi/2 gives
    // tan(pi/4) = 1, so the scale is 1.
    Matrix m;
    m._11 = 1.0f / std::tan(horizontalFov / 2.0f);
    m._22 = 1.0f / std::tan(verticalFov / 2.0f);
    m._33 = fromBits(0x3F800576u); // 1.0001666
    m._34 = 1.0f;
    m._43 = fromBits(0xBD4CD58Au); // -0.0500083
    return m;
}

// ---------------------------------------------------------------- device

void RenderDevice::BuildPresentParameters(Window* window, PresentParameters& p)
{
    // Every field starts from its default, so nothing from an earlier build, including safe-mode
    // values, carries over.
    p = PresentParameters{};
    bool sized = overrideWidth > 0 && overrideHeight > 0;
    if (windowed) {
        // In windowed mode the window is resized to the override or 800 x 600. The back buffer
        // then takes the client area, with at least 1 on each side.
        SetWindowPos(window, 0, 0, sized ? overrideWidth : 800, sized ? overrideHeight : 600, false);
        int cw = 0, ch = 0;
        GetClientSize(window, cw, ch);
        p.backBufferWidth = uint32_t(std::max(cw, 1));
        p.backBufferHeight = uint32_t(std::max(ch, 1));
        // A 24-bit desktop format is replaced by R5G6B5 for the back buffer.
        p.backBufferFormat = desktop.format == FMT_R8G8B8 ? FMT_R5G6B5 : desktop.format;
        p.windowed = true;
    } else {
        p.backBufferWidth = uint32_t(std::max(sized ? overrideWidth : width, 1));
        p.backBufferHeight = uint32_t(std::max(sized ? overrideHeight : height, 1));
        p.backBufferFormat = backBufferFormat;
        p.windowed = false;
    }
    p.backBufferCount = 1;
    p.swapEffect = SWAPEFFECT_DISCARD;
    // A negative multisample setting becomes 0.
    p.multiSampleType = uint32_t(std::max(multiSampleType, 0));
    p.multiSampleQuality = 0;
    p.enableAutoDepthStencil = true;
    // D24S8 is used when the adapter reports it matches the back-buffer format; otherwise D16.
    p.autoDepthStencilFormat =
        Succeeded(system->CheckDepthStencilMatch(0, p.backBufferFormat, p.backBufferFormat, FMT_D24S8)) ? FMT_D24S8
                                                                                                         : FMT_D16;
    // Multisampling is dropped when that back-buffer format does not support the requested type.
    if (Failed(system->CheckDeviceMultiSampleType(0, p.backBufferFormat, false, p.multiSampleType)))
        p.multiSampleType = 0;
}

// This edits presentParams in place for the retry that follows. The windowed flag, swap effect and
// other fields stay as built.
void RenderDevice::EnterSafeMode()
{
    // No multisampling, 16-bit colour and depth at 640 x 480, which every device that can draw
    // at all accepts.
    GetLog().Write("Cant create HAL D3D_Device, try use safe mode.");
    presentParams.multiSampleType = 0;
    presentParams.autoDepthStencilFormat = FMT_D16;
    presentParams.backBufferFormat = FMT_R5G6B5;
    presentParams.backBufferWidth = 640;
    presentParams.backBufferHeight = 480;
}

int RenderDevice::CreateDevice(Window* window)
{
    // Returns 2 when there is no system object or both attempts fail, and 0 on success.
    if (!system)
        return 2;
    // Any previous device is released before a new one is made.
    SafeRelease(device);
    BuildPresentParameters(window, presentParams);
    const AdapterRecord* rec = Current();
    // Hardware vertex processing is chosen only when an adapter record exists and it passes all
    // three capability tests.
    bool hardware = rec && rec->caps.vertexShaderVersion >= 0xFFFE0200u &&
                    (rec->caps.devCaps & DEVCAPS_TLVERTEXSYSTEMMEMORY) && rec->caps.maxVertexBlendMatrixIndex != 0;
    uint32_t flags = hardware ? CREATE_HARDWARE_VERTEXPROCESSING : CREATE_SOFTWARE_VERTEXPROCESSING;
    if (Failed(system->CreateDevice(0, window, flags, presentParams, &device))) {
        EnterSafeMode();
        // The retry always uses software vertex processing with the safe-mode parameters.
        if (Failed(system->CreateDevice(0, window, CREATE_SOFTWARE_VERTEXPROCESSING, presentParams, &device))) {
            device = nullptr;
            GetLog().Write("Cant create any HAL D3D_Device!");
            return 2;
        }
    }
    // Each new device gets the brightness ramp, a cleared present parity and a new serial.
    // OcclusionQueries::Measure compares that serial and rebuilds its queries.
    ApplyBrightness();
    presentParity = false;
    ++deviceSerial;
    return 0;
}

int RenderDevice::Reset(Window* window)
{
    if (!device)
        return 2;
    BuildPresentParameters(window, presentParams);
    // Reset falls back to safe mode the same way but keeps the device object. The serial is
    // unchanged, so queries made on it are kept.
    if (Failed(device->Reset(presentParams))) {
        EnterSafeMode();
        if (Failed(device->Reset(presentParams))) {
            GetLog().Write("Cant create any HAL D3D_Device!");
            return 2;
        }
    }
    return 0;
}

void RenderDevice::ApplyBrightness()
{
    if (!device)
        return;
    GammaRamp ramp;
    // One ramp is computed for red and copied to green and blue, so all three channels match.
    BrightnessRamp(brightness, ramp.red);
    std::memcpy(ramp.green, ramp.red, sizeof ramp.red);
    std::memcpy(ramp.blue, ramp.red, sizeof ramp.red);
    device->SetGammaRamp(0, SGR_CALIBRATE, ramp);
}

void RenderDevice::Release()
{
    if (device) {
        GammaRamp ramp;
        // A linear ramp, e.g. i = 255 gives 65280, is set before the device goes.
        for (int i = 0; i < 256; ++i)
            ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(256 * i);
        device->SetGammaRamp(0, SGR_CALIBRATE, ramp);
    }
    // The device is released before the system object that created it.
    SafeRelease(device);
    SafeRelease(system);
}

HRESULT RenderDevice::TestCooperativeLevel() { return device ? device->TestCooperativeLevel() : ERR_INVALIDCALL; }

// ---------------------------------------------------------------- device operations

HRESULT RenderDevice::SetRenderState(uint32_t s, uint32_t v) { return device ? device->SetRenderState(s, v) : ERR_INVALIDCALL; }

uint32_t RenderDevice::GetRenderState(uint32_t s) const
{
    // Stays 0 when there is no device.
    uint32_t v = 0;
    if (device)
        device->GetRenderState(s, &v);
    return v;
}

HRESULT RenderDevice::SetTextureStageState(uint32_t stage, uint32_t t, uint32_t v)
{
    return device ? device->SetTextureStageState(stage, t, v) : ERR_INVALIDCALL;
}

HRESULT RenderDevice::SetSamplerState(uint32_t s, uint32_t t, uint32_t v)
{
    return device ? device->SetSamplerState(s, t, v) : ERR_INVALIDCALL;
}

HRESULT RenderDevice::SetTexture(uint32_t stage, Texture* t) { return device ? device->SetTexture(stage, t) : ERR_INVALIDCALL; }

void RenderDevice::SetTransform(uint32_t type, const Matrix& m)
{
    if (device)
        device->SetTransform(type, m.Data());
}

Matrix RenderDevice::GetTransform(uint32_t type) const
{
    Matrix m;
    if (device)
        device->GetTransform(type, m.Data());
    return m;
}

void RenderDevice::SetWorld(const Matrix& m) { SetTransform(TS_WORLD, m); }
Matrix RenderDevice::GetWorld() const { return GetTransform(TS_WORLD); }
void RenderDevice::SetView(const Matrix& m) { SetTransform(TS_VIEW, m); }
Matrix RenderDevice::GetView() const { return GetTransform(TS_VIEW); }
void RenderDevice::SetProjection(const Matrix& m) { SetTransform(TS_PROJECTION, m); }
Matrix RenderDevice::GetProjection() const { return GetTransform(TS_PROJECTION); }

HRESULT RenderDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil)
{
    return device ? device->Clear(count, rects, flags, color, z, stencil) : ERR_INVALIDCALL;
}

HRESULT RenderDevice::BeginScene() { return device ? device->BeginScene() : ERR_INVALIDCALL; }
HRESULT RenderDevice::EndScene() { return device ? device->EndScene() : ERR_INVALIDCALL; }

HRESULT RenderDevice::DrawPrimitive(uint32_t type, uint32_t first, uint32_t count)
{
    return device ? device->DrawPrimitive(type, first, count) : ERR_INVALIDCALL;
}

HRESULT RenderDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t vertexCount, uint32_t firstIndex,
                                           uint32_t count)
{
    // The minimum vertex index passed to the device is always 0.
    return device ? device->DrawIndexedPrimitive(type, baseVertex, 0, vertexCount, firstIndex, count) : ERR_INVALIDCALL;
}

HRESULT RenderDevice::SetViewport(uint32_t x, uint32_t y, uint32_t w, uint32_t h)
{
    // Depth range is always 0 to 1.
    return device ? device->SetViewport(Viewport{x, y, w, h, 0.0f, 1.0f}) : ERR_INVALIDCALL;
}

Viewport RenderDevice::GetViewport() const
{
    Viewport v;
    if (device)
        device->GetViewport(v);
    return v;
}

HRESULT RenderDevice::CreateRenderTexture(uint32_t w, uint32_t h, bool renderTarget, Format format, Texture** texture)
{
    if (!device)
        return ERR_INVALIDCALL;
    // One mip level in the default pool.
    return device->CreateTexture(w, h, 1, renderTarget ? uint32_t(USAGE_RENDERTARGET) : 0u, format, POOL_DEFAULT, texture);
}

HRESULT RenderDevice::CreateDepthSurface(uint32_t w, uint32_t h, Surface** surface)
{
    // Depth surfaces made here are always D16, whatever the back buffer uses.
    return device ? device->CreateDepthStencilSurface(w, h, FMT_D16, surface) : ERR_INVALIDCALL;
}

HRESULT RenderDevice::LoadTextureFile(const char* name, uint32_t w, uint32_t h, uint32_t levels, Format format,
                                      Texture** texture)
{
    // The output is cleared first, so a failed read leaves it null.
    if (texture)
        *texture = nullptr;
    std::vector<uint8_t> bytes;
    if (!ReadDataFile(name, "", false, bytes))
        return E_FAIL;
    return LoadTextureMemory(bytes.data(), uint32_t(bytes.size()), w, h, levels, format, texture);
}

HRESULT RenderDevice::LoadTextureMemory(const void* bytes, uint32_t size, uint32_t w, uint32_t h, uint32_t levels,
                                        Format format, Texture** texture)
{
    return CreateTextureFromImage(device, static_cast<const uint8_t*>(bytes), size, w, h, levels, format, texture);
}

HRESULT RenderDevice::SetRenderTarget(Surface* color, Surface* depth)
{
    if (!device)
        return ERR_INVALIDCALL;
    HRESULT hr = device->SetRenderTarget(0, color);
    if (Failed(hr))
        return hr;
    return device->SetDepthStencilSurface(depth);
}

Surface* RenderDevice::GetRenderTarget()
{
    Surface* s = nullptr;
    if (device)
        device->GetRenderTarget(0, &s);
    return s;
}

Surface* RenderDevice::GetDepthSurface()
{
    Surface* s = nullptr;
    if (device)
        device->GetDepthStencilSurface(&s);
    return s;
}

// The live device's capabilities win over the adapter record. With neither, the result is 0.
uint32_t RenderDevice::MaxTextureWidth() const
{
    const AdapterRecord* rec = Current();
    if (device) {
        DeviceCaps caps;
        device->GetDeviceCaps(caps);
        return caps.maxTextureWidth;
    }
    return rec ? rec->caps.maxTextureWidth : 0;
}

bool RenderDevice::SupportsTextureFormat(Format displayFormat, Format format) const
{
    return system && Succeeded(system->CheckDeviceFormat(0, displayFormat, 0, RTYPE_TEXTURE, format));
}

HRESULT RenderDevice::Present()
{
    if (!device)
        return ERR_INVALIDCALL;
    // Parity flips on every Present. After three presents it is set, so PresentIfOdd presents once
    // more and the count becomes even.
    presentParity = !presentParity;
    return device->Present();
}

void RenderDevice::PresentIfOdd()
{
    if (device && presentParity) {
        device->Present();
        presentParity = false;
    }
}

// These read the device's own parameters, so after safe mode they give 640 x 480 whatever was
// requested.
uint32_t RenderDevice::BackBufferWidth() const { return device ? device->GetPresentParameters().backBufferWidth : 0; }
uint32_t RenderDevice::BackBufferHeight() const { return device ? device->GetPresentParameters().backBufferHeight : 0; }
Format RenderDevice::BackBufferFormat() const
{
    return device ? device->GetPresentParameters().backBufferFormat : FMT_UNKNOWN;
}

} // namespace voxra
