// A headless device for rendering tests: the process RenderDevice created offscreen (EGL on
// Mesa) at a chosen back-buffer size, with helpers to read pixels back.
#pragma once
#include "platform/Gfx.h"
#include "platform/Window.h"
#include "render/RenderDevice.h"

#include <cstdint>
#include <vector>

namespace testsupport {

// Window procedure that returns 0 for every message and does nothing else, so the test window does
// no handling of its own.
inline voxra::platform::LRESULT QuietWindowProc(voxra::platform::Window*, uint32_t, voxra::platform::WPARAM,
                                                voxra::platform::LPARAM)
{
    return 0;
}

// Configures and creates the one RenderDevice returned by GetRenderDevice, and releases it on
// destruction; two live instances would set up and release that same device, and copying is
// deleted for the same reason.
class HeadlessDevice {
public:
    explicit HeadlessDevice(int width = 64, int height = 64)
    {
        using namespace voxra::platform;
        // The display, window class and window are set up in this order because CreateWindow names
        // the class just registered, and CreateDevice is given the window made here.
        InitDisplay(DisplayBackend::Headless);
        RegisterWindowClass(WindowClass{"VoxraTestWindow", QuietWindowProc});
        window = CreateWindow("VoxraTestWindow", "test", WS_POPUP, 0, 0, width, height);
        voxra::RenderDevice& d = voxra::GetRenderDevice();
        d.Enumerate();
        d.windowed = false;
        d.multiSampleType = 0;
        d.backBufferFormat = voxra::platform::FMT_X8R8G8B8;
        d.bitCount = 32;
        d.SetSizeOverride(width, height);
        // The constructor never throws on failure; ok only records whether CreateDevice returned
        // 0, so each test must check Ok() before drawing.
        ok = d.CreateDevice(window) == 0;
    }
    ~HeadlessDevice()
    {
        voxra::RenderDevice& d = voxra::GetRenderDevice();
        d.Release();
        // Clears the size override set in the constructor once the device is released.
        d.SetSizeOverride(0, 0);
        voxra::platform::DestroyWindow(window);
    }
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;

    bool Ok() const { return ok; }
    voxra::platform::GfxDevice* Device() const { return voxra::GetRenderDevice().Device(); }
    voxra::platform::Window* Window() const { return window; }

    // The current render target (normally the back buffer) as 0xAARRGGBB, rows top first.
    std::vector<uint32_t> ReadTarget() const
    {
        // Stays empty when there is no device or GetRenderTarget fails; the surface is released
        // right after it is read.
        std::vector<uint32_t> pixels;
        voxra::platform::Surface* s = nullptr;
        if (Device() && voxra::platform::Succeeded(Device()->GetRenderTarget(0, &s))) {
            Device()->ReadSurface(s, pixels);
            s->Release();
        }
        return pixels;
    }
    uint32_t Pixel(int x, int y) const
    {
        std::vector<uint32_t> p = ReadTarget();
        uint32_t w = voxra::GetRenderDevice().BackBufferWidth();
        // Row-major index with BackBufferWidth as the stride: at width 64, pixel (3, 2) is 2 * 64
        // + 3 = 131. An index past the end, including any index into an empty read, gives 0.
        size_t i = size_t(y) * w + size_t(x);
        return i < p.size() ? p[i] : 0;
    }

private:
    voxra::platform::Window* window = nullptr;
    bool ok = false;
};

// Channel distance between two 0xAARRGGBB colours (alpha ignored).
inline int ColorDistance(uint32_t a, uint32_t b)
{
    // Largest absolute difference over blue, green and red (shifts 0, 8 and 16): 0x00FF0000
    // against 0x00F00010 gives red 15 and blue 16, so the result is 16.
    int d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        d = ca > cb ? (ca - cb > d ? ca - cb : d) : (cb - ca > d ? cb - ca : d);
    }
    return d;
}

} // namespace testsupport
