// The headless display: no screen, no input. Windows exist only as records in the message
// queue, so tests and offscreen runs drive them by posting messages.
#include "platform/Gfx.h"
#include "platform/WindowInternal.h"
#include "platform/gl/GlContext.h"

#include <algorithm>
#include <chrono>
#include <thread>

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


class HeadlessDisplay final : public Display {
public:
    bool Open(std::string&) override { return true; }
    void Close() override {}
    bool HasScreen() const override { return false; }
    bool CreateNative(Window&, uint32_t, bool, bool) override { return true; }
    void DestroyNative(Window&) override {}
    void Show(Window&) override {}
    void SetTitle(Window&) override {}
    void ReadClientSize(Window&) override {}
    void Place(Window&, bool) override {}
    void ApplyFullscreen(Window&) override {}
    void Pump() override {}

    bool Wait(uint32_t timeoutMs) override
    {
        // No input can arrive; only a timer can end the wait.
        if (timeoutMs == UINT32_MAX)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(timeoutMs, 50)));
        return true;
    }

    void ShowCursor(bool) override {}

    void ListModes(std::vector<DisplayMode>& modes, DisplayMode& desktop) override
    {
        modes = Headless().modes;
        desktop = Headless().desktop;
    }

    const char* DriverName() const override { return "OpenGL (EGL, headless)"; }

    std::unique_ptr<GlDrawable> CreateGlDrawable(Window*, std::string& error) override { return MakeEglDrawable(error); }
};

} // namespace

std::unique_ptr<Display> MakeHeadlessDisplay() { return std::make_unique<HeadlessDisplay>(); }

void SetHeadlessDisplayModes(const std::vector<DisplayMode>& modes, const DisplayMode& desktop)
{
    if (modes.empty()) {
        Headless() = DefaultHeadlessModes();
        return;
    }
    Headless().modes = modes;
    Headless().desktop = desktop;
}


} // namespace voxra::platform
