// The device on a real window under Xvfb: brightness reaches the frame whether the screen takes
// the ramp itself or refuses it (Xvfb's TrueColor visual refuses) and the lookup pass runs.
#include "platform/Window.h"
#include "render/RenderDevice.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <vector>

using namespace voxra;
using namespace voxra::platform;

namespace {

LRESULT QuietProc(Window*, uint32_t, WPARAM, LPARAM) { return 0; }

// The display's GL driver is unloaded when the display closes at exit, and what the driver
// keeps for the life of the process would then be reported as leaked from a module that no
// suppression can name. Every library loaded so far is made to stay until the very end.
void KeepLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0])
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

TEST(GlDeviceOnScreen, PresentedFrameShowsTheBrightnessRampOnce)
{
    ASSERT_TRUE(InitDisplay(DisplayBackend::Sdl)) << DisplayError();
    RegisterWindowClass(WindowClass{"VoxraScreenTest", QuietProc});
    Window* window = CreateWindow("VoxraScreenTest", "ramp", WS_POPUP, 0, 0, 64, 48);
    ASSERT_NE(window, nullptr);
    RenderDevice& rd = GetRenderDevice();
    rd.Enumerate();
    rd.windowed = true;
    rd.multiSampleType = 0;
    rd.backBufferFormat = FMT_X8R8G8B8;
    rd.bitCount = 32;
    rd.SetSizeOverride(64, 48);
    ASSERT_EQ(rd.CreateDevice(window), 0);
    GfxDevice* d = rd.Device();
    KeepLoadedLibraries();

    // Brightness 120 lifts black to 0x1E; applied twice (pass and read-back) it would be 0x38.
    const struct {
        int brightness;
        uint32_t clear, expected;
    } cases[] = {{120, 0xFF000000u, 0x1E1E1Eu}, {100, 0xFF2B4442u, 0x2B4442u}, {80, 0xFF808080u, 0x6C6C6Cu}};
    for (const auto& c : cases) {
        rd.brightness = c.brightness;
        rd.ApplyBrightness();
        d->Clear(0, nullptr, CLEAR_TARGET, c.clear, 1.0f, 0);
        ASSERT_EQ(d->Present(), S_OK);
        std::vector<uint32_t> frame;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(d->ReadPresentedFrame(frame, w, h), S_OK);
        ASSERT_EQ(frame.size(), size_t(64 * 48));
        EXPECT_EQ(frame[64 * 20 + 30] & 0xFFFFFF, c.expected) << "brightness " << c.brightness;
    }
    rd.Release();
    rd.SetSizeOverride(0, 0);
    DestroyWindow(window);
}

} // namespace
