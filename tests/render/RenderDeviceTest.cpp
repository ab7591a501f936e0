// Video settings and the device layer above the GL emulation: mode enumeration and its
// rules, video.ini reading and writing, mode stepping, the brightness ramp, the projection's
// bit patterns, the safe-mode fallback, the error reporter and the marker shapes.
#include "core/Log.h"
#include "platform/MessageBox.h"
#include "render/RenderDevice.h"
#include "support/HeadlessDevice.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace voxra;
using namespace voxra::platform;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds a DisplayMode in the field order width, height, refresh rate, format; the refresh rate is
// 60 unless given.
DisplayMode M(uint32_t w, uint32_t h, Format f, uint32_t hz = 60) { return DisplayMode{w, h, hz, f}; }

// Every test gets the display modes it names; the default list comes back afterwards.
class ModesTest : public ::testing::Test {
protected:
    void SetUp() override { InitDisplay(DisplayBackend::Headless); }
    // An empty list with a default desktop puts the default mode list back, so no test sees the
    // modes of the one before.
    void TearDown() override { SetHeadlessDisplayModes({}, DisplayMode{}); }
    // Installs the modes and desktop mode, then enumerates. The ASSERT here ends only this helper
    // on failure, so the calling test goes on and fails on its own checks.
    void Use(const std::vector<DisplayMode>& modes, DisplayMode desktop = M(1024, 768, FMT_X8R8G8B8))
    {
        SetHeadlessDisplayModes(modes, desktop);
        ASSERT_EQ(device.Enumerate(), 0);
    }
    // Lists the first adapter's modes as "widthxheightxbits", with the bits taken from each mode's
    // format, so whole lists can be compared at once.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> out;
        const AdapterRecord& a = device.adapters[0];
        for (int i = 0; i < a.modeCount; ++i)
            out.push_back(std::to_string(a.modes[i].width) + "x" + std::to_string(a.modes[i].height) + "x" +
                          std::to_string(BitCountOf(a.modes[i].format)));
        return out;
    }
    RenderDevice device;
};

// From this input, 320x240 and the wide 1280x720 and 1920x1080 are dropped. The two 1024x768x32
// refresh rates become one entry, as do the two 800x600x16 ones. 1280x1024 (5:4) stays, and the
// list is ordered by size with 16 bits before 32 at each size.
TEST_F(ModesTest, KeepsFourThreeFiveFourAndTheOneWideModeSortedSixteenBitFirst)
{
    Use({M(1024, 768, FMT_X8R8G8B8, 60), M(1024, 768, FMT_X8R8G8B8, 75), M(1280, 720, FMT_X8R8G8B8),
         M(1280, 1024, FMT_X8R8G8B8), M(320, 240, FMT_X8R8G8B8), M(1600, 1200, FMT_X8R8G8B8),
         M(800, 600, FMT_X8R8G8B8), M(640, 480, FMT_X8R8G8B8), M(1152, 864, FMT_X8R8G8B8),
         M(1920, 1080, FMT_X8R8G8B8), M(1024, 768, FMT_R5G6B5), M(800, 600, FMT_R5G6B5, 85),
         M(800, 600, FMT_R5G6B5, 60)});
    std::vector<std::string> expected = {"640x480x32",   "800x600x16",  "800x600x32",    "1024x768x16",
                                         "1024x768x32",  "1152x864x32", "1280x1024x32",  "1600x1200x32"};
    EXPECT_EQ(Listed(), expected);
    // The desktop fallback is not used, because 4:3 modes are present.
    EXPECT_FALSE(device.usedDesktopFallback);
}

TEST_F(ModesTest, DefaultsAreTheSmallestModeFullScreenWithTheDeepestDepth)
{
    // The smallest size, 800x600, is chosen even though its only format is 16-bit; the depth
    // format is still the 32-bit one.
    Use({M(1024, 768, FMT_X8R8G8B8), M(800, 600, FMT_R5G6B5)});
    EXPECT_EQ(device.width, 800);
    EXPECT_EQ(device.height, 600);
    EXPECT_EQ(device.backBufferFormat, FMT_R5G6B5);
    EXPECT_EQ(device.bitCount, 16);
    EXPECT_FALSE(device.windowed);
    EXPECT_EQ(device.brightness, 100);
    EXPECT_EQ(device.multiSampleType, 0);
    EXPECT_EQ(device.depthFormat, FMT_D32);
}

// With only wide modes offered, the list becomes the desktop mode alone and the fallback flag is
// set.
TEST_F(ModesTest, AWideScreenWithNoFourThreeModeFallsBackToItsDesktopMode)
{
    Use({M(1920, 1080, FMT_X8R8G8B8), M(1280, 720, FMT_X8R8G8B8), M(2560, 1440, FMT_X8R8G8B8)},
        M(1920, 1080, FMT_X8R8G8B8));
    EXPECT_EQ(Listed(), std::vector<std::string>{"1920x1080x32"});
    EXPECT_TRUE(device.usedDesktopFallback);
    EXPECT_EQ(device.width, 1920);
}

TEST_F(ModesTest, NoModeAndNoDesktopIsReportedAsNoCompatibleDevice)
{
    std::string shown;
    SetMessageBoxHandler([&](const std::string& text, const std::string& caption, uint32_t) {
        shown = caption + "|" + text;
        return IDOK;
    });
    // The only mode is too small to be kept and the desktop has size 0x0, so enumeration has
    // nothing to list.
    SetHeadlessDisplayModes({M(320, 240, FMT_X8R8G8B8)}, M(0, 0, FMT_X8R8G8B8));
    EXPECT_EQ(device.Enumerate(), kErrorNoCompatibleDevice);
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, "Error!|Could not find any compatible Direct3D\ndevices.");
    // After a failed enumeration, CreateDevice refuses with 2 without needing a window.
    EXPECT_EQ(device.CreateDevice(nullptr), 2);
}

TEST_F(ModesTest, ErrorReporterTexts)
{
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](const std::string& text, const std::string&, uint32_t flags) {
        EXPECT_EQ(flags & MB_ICONERROR, MB_ICONERROR);
        shown.push_back(text);
        return IDOK;
    });
    device.ReportError(kErrorNoDirect3D);
    // A code with no text of its own gets the generic message; every report carries the error icon
    // flag.
    device.ReportError(0x1234);
    SetMessageBoxHandler(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
                        "DirectX is correctly installed on your\nsystem.");
    EXPECT_EQ(shown[1], "Generic application error.");
}

TEST_F(ModesTest, MissingVideoIniIsCreatedForTheEightHundredBySixHundredMode)
{
    TempDir dir;
    Use({});
    device.ReadVideoIni((dir / "video.ini").c_str());
    // The written file keeps the key spelling "Heigth" and CRLF line endings. BitCount=32 maps to
    // X8R8G8B8, and ZBuffer_Depth=24 to D24X8.
    EXPECT_EQ(ReadFile(dir / "video.ini"), "FullScreen=1\r\nWidth=800\r\nHeigth=600\r\nBitCount=32\r\n"
                                           "ZBuffer_Depth=24\r\nMultiSampleType=0\r\nBrightness=100\r\n");
    EXPECT_EQ(device.backBufferFormat, FMT_X8R8G8B8);
    EXPECT_EQ(device.depthFormat, FMT_D24X8);
}

// Each case gives the settings expected after reading. The defaults from the mode list used below
// are 640x480 at 16 bits, full screen, D32 depth, no multisampling and brightness 100.
TEST_F(ModesTest, VideoIniReadingRules)
{
    struct Case {
        const char* file;
        bool windowed;
        int width, height, bits;
        Format depth;
        int multisample;
        int brightness;
    } cases[] = {
        // Everything taken.
        {"FullScreen=0\nWidth=1024\nHeigth=768\nBitCount=16\nZBuffer_Depth=24\nMultiSampleType=2\nBrightness=130\n",
         true, 1024, 768, 16, FMT_D24X8, 2, 130},
        // A size no mode has keeps the default mode; the other lines still apply.
        {"FullScreen=0\nWidth=1000\nHeigth=700\nBitCount=32\nZBuffer_Depth=16\nMultiSampleType=4\nBrightness=80\n",
         true, 640, 480, 16, FMT_D16, 4, 80},
        // The depth line holds bits, not a format code; unsupported multisampling is ignored.
        {"FullScreen=1\nWidth=800\nHeigth=600\nBitCount=32\nZBuffer_Depth=77\nMultiSampleType=3\nBrightness=100\n",
         false, 800, 600, 32, FMT_D32, 0, 100},
        // An unreadable first line counts as full screen; 5 keeps the current choice.
        {"FullScreen=yes\n", false, 640, 480, 16, FMT_D32, 0, 100},
        {"FullScreen=5\nWidth=800\n", false, 640, 480, 16, FMT_D32, 0, 100},
        // The key text is matched, and the lines are read in their fixed order.
        {"FullScreen=0\nHeigth=600\nWidth=800\nBitCount=32\n", true, 640, 480, 16, FMT_D32, 0, 100},
    };
    // A fresh directory and a fresh enumeration in each pass mean every case starts from the
    // defaults and not from the previous case's result.
    for (const Case& c : cases) {
        TempDir dir;
        Use({M(640, 480, FMT_R5G6B5), M(800, 600, FMT_X8R8G8B8), M(1024, 768, FMT_R5G6B5)});
        WriteFile(dir / "video.ini", c.file);
        device.ReadVideoIni((dir / "video.ini").c_str());
        // Opened after reading, so that a failure in the checks below is labelled with the file
        // text.
        SCOPED_TRACE(c.file);
        EXPECT_EQ(device.windowed, c.windowed);
        EXPECT_EQ(device.width, c.width);
        EXPECT_EQ(device.height, c.height);
        EXPECT_EQ(device.bitCount, c.bits);
        EXPECT_EQ(device.depthFormat, c.depth);
        EXPECT_EQ(device.multiSampleType, c.multisample);
        EXPECT_EQ(device.brightness, c.brightness);
    }
}

TEST_F(ModesTest, SelectAndStepThroughModes)
{
    Use({M(640, 480, FMT_X8R8G8B8), M(800, 600, FMT_R5G6B5), M(800, 600, FMT_X8R8G8B8)});
    // The arguments are width, height, bits and multisample type. Here all of them match a mode
    // and a supported sample count.
    device.SelectMode(800, 600, 32, 4);
    EXPECT_EQ(device.backBufferFormat, FMT_X8R8G8B8);
    EXPECT_EQ(device.multiSampleType, 4);
    // Neither 1024x768 nor 7 is accepted, and the earlier choice of 800x600 with 4 samples
    // remains.
    device.SelectMode(1024, 768, 32, 7);
    EXPECT_EQ(device.width, 800) << "unmatched values leave the setting";
    EXPECT_EQ(device.multiSampleType, 4);

    // The mode order is 640x480x32, 800x600x16, 800x600x32. Starting from the last entry, NextMode
    // wraps to the first, and PreviousMode walks back one entry at a time.
    VideoSettings s = device;
    device.NextMode(s);
    EXPECT_EQ(s.width, 640) << "wraps at the end";
    device.PreviousMode(s);
    EXPECT_EQ(s.width, 800);
    EXPECT_EQ(s.bitCount, 32);
    device.PreviousMode(s);
    EXPECT_EQ(s.bitCount, 16);
    // A width that matches no entry makes NextMode go to the first entry and PreviousMode go to
    // the last one.
    s.width = 123;
    device.NextMode(s);
    EXPECT_EQ(s.width, 640) << "an unknown mode steps to the first";
    s.width = 123;
    device.PreviousMode(s);
    EXPECT_EQ(s.width, 800) << "or back to the last";
    EXPECT_EQ(s.bitCount, 32);
}

TEST(BrightnessRamp, Values)
{
    uint16_t ramp[256];
    // At 100 each entry is 256*i. For 50 the last entry is (2*50+56)*255, so at 100 and below each
    // entry fits (2b+56)*i.
    BrightnessRamp(100, ramp);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(ramp[i], 256 * i);
    // Above 100, k = 256 - (b-100)*1.5 and entry i = 65355 - (255-i)*k. For 120, k = 226, so entry
    // 0 is 65355 - 255*226 = 7725.
    BrightnessRamp(120, ramp);
    EXPECT_EQ(ramp[0], 7725); // k = 226
    EXPECT_EQ(ramp[255], 65355);
    EXPECT_EQ(ramp[100], 65355 - 155 * 226);
    BrightnessRamp(50, ramp);
    EXPECT_EQ(ramp[255], (2 * 50 + 56) * 255);
    BrightnessRamp(300, ramp); // k = -44: the entries wrap to 16 bits as the formula says
    EXPECT_EQ(ramp[0], uint16_t(65355 + 255 * 44));
    // video.ini takes any integer; the extremes still give the formula's low 16 bits.
    BrightnessRamp(INT32_MIN, ramp);
    EXPECT_EQ(ramp[1], uint16_t(int64_t(INT32_MIN) * 2 + 56));
    BrightnessRamp(INT32_MAX, ramp);
    // The expected value uses the same formula in 64-bit arithmetic and then keeps its low 16
    // bits.
    int64_t k = int64_t(256.0 - (double(INT32_MAX) - 100.0) * 1.5);
    EXPECT_EQ(ramp[0], uint16_t(65355 - 255 * k));
}

TEST(Projection, BuiltFromTheStatedBitPatterns)
{
    Matrix p = MakeProjection();
    uint32_t b33, b43;
    // _33 and _43 are compared bit for bit through memcpy, because EXPECT_FLOAT_EQ would also pass
    // for values a few ulps away.
    std::memcpy(&b33, &p._33, 4);
    std::memcpy(&b43, &p._43, 4);
    EXPECT_EQ(b33, 0x3F800576u);
    EXPECT_EQ(b43, 0xBD4CD58Au);
    // _11 and _22 are the cotangents of half of each field-of-view angle in radians.
    EXPECT_FLOAT_EQ(p._11, 1.0f / std::tan(0.70685835f / 2.0f));
    EXPECT_FLOAT_EQ(p._22, 1.0f / std::tan(0.5759587f / 2.0f));
    EXPECT_EQ(p._34, 1.0f);
    EXPECT_EQ(p._44, 1.0f);
    EXPECT_EQ(p._12, 0.0f);
    EXPECT_EQ(p._41, 0.0f);
}

// Sends the global log to a temporary file while body runs. Closing the log before reading the
// file means the whole output is in it.
std::string CaptureLog(const std::function<void()>& body)
{
    TempDir dir;
    GetLog().Open((dir / "log.txt").c_str());
    body();
    GetLog().Close();
    return ReadFile(dir / "log.txt");
}

TEST(DeviceCreation, FallsBackToSafeModeOnceThenGivesUp)
{
    testsupport::HeadlessDevice headless(320, 240);
    ASSERT_TRUE(headless.Ok());
    RenderDevice& d = GetRenderDevice();
    d.SetSizeOverride(0, 0);
    d.width = 800;
    d.height = 600;
    int result = -1;
    std::string log = CaptureLog([&] {
        // One failing creation makes the chosen 800x600 mode fail, so the safe mode of 640x480
        // with R5G6B5 and D16 is used instead.
        SetFailingDeviceCreations(1);
        result = d.CreateDevice(headless.Window());
    });
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.find("Cant create HAL D3D_Device, try use safe mode.\r\n"), std::string::npos);
    EXPECT_EQ(d.BackBufferWidth(), 640u);
    EXPECT_EQ(d.BackBufferHeight(), 480u);
    EXPECT_EQ(d.BackBufferFormat(), FMT_R5G6B5);
    EXPECT_EQ(d.presentParams.autoDepthStencilFormat, FMT_D16);

    log = CaptureLog([&] {
        // With two failures the safe mode fails as well: the result is 2 and no device remains.
        SetFailingDeviceCreations(2);
        result = d.CreateDevice(headless.Window());
    });
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(d.HasDevice());
    EXPECT_NE(log.find("Cant create any HAL D3D_Device!\r\n"), std::string::npos);
    // The counter goes back to 0 so that later tests create devices normally.
    SetFailingDeviceCreations(0);
}

// A reset that cannot give the chosen mode falls back to the safe mode, as creation does.
TEST(DeviceCreation, ResetFallsBackToSafeMode)
{
    testsupport::HeadlessDevice headless(320, 240);
    ASSERT_TRUE(headless.Ok());
    RenderDevice& d = GetRenderDevice();
    // The first reset attempt fails on this size, which sends it down the safe-mode path.
    d.SetSizeOverride(1 << 20, 240); // larger than any GL takes
    int result = -1;
    std::string log = CaptureLog([&] { result = d.Reset(headless.Window()); });
    EXPECT_EQ(result, 0);
    EXPECT_NE(log.find("Cant create HAL D3D_Device, try use safe mode.\r\n"), std::string::npos);
    EXPECT_EQ(d.TestCooperativeLevel(), S_OK);
    EXPECT_EQ(d.BackBufferWidth(), 640u);
    EXPECT_EQ(d.BackBufferHeight(), 480u);
    EXPECT_EQ(d.BackBufferFormat(), FMT_R5G6B5);
    EXPECT_EQ(d.presentParams.autoDepthStencilFormat, FMT_D16);
    // The safe-mode device draws and presents.
    GfxDevice* g = headless.Device();
    EXPECT_EQ(g->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00u, 1.0f, 0), S_OK);
    // (600, 400) lies outside the 320x240 size the helper was made with but inside the 640x480
    // safe back buffer, so this check depends on the new buffer size.
    EXPECT_EQ(headless.Pixel(600, 400) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(d.Present(), S_OK);
}

TEST(DeviceCreation, WindowedBackBufferIsTheClientAreaInTheDesktopFormat)
{
    testsupport::HeadlessDevice headless(320, 240);
    ASSERT_TRUE(headless.Ok());
    RenderDevice& d = GetRenderDevice();
    d.SetSizeOverride(0, 0);
    d.windowed = true;
    ASSERT_EQ(d.CreateDevice(headless.Window()), 0);
    // With no size override and windowed set, the back buffer is 800x600 and uses the desktop's
    // format.
    EXPECT_EQ(d.BackBufferWidth(), 800u);
    EXPECT_EQ(d.BackBufferHeight(), 600u);
    EXPECT_EQ(d.BackBufferFormat(), d.desktop.format);
    EXPECT_TRUE(d.presentParams.windowed);
    // The device is shared by all tests, so windowed is set back to off for the tests that follow.
    d.windowed = false;
}

} // namespace
