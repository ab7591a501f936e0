// The saver under Xvfb as a user and XScreenSaver meet it: test mode ends on the space bar and
// not on other keys, a second saver leaves at once, XScreenSaver's window and a preview box
// another program made are drawn into, and the dialog's OK stores the values in order while
// Cancel stores nothing. The hack as built, with the sample scene, shows it in test mode.
#include "saver/SaverTestData.h"

#include <gtest/gtest.h>
// Xlib's macros (None, Bool, Status) must come after GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <signal.h>

using testsupport::ChildProcess;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// SDL unloads the X11 libraries it opened when it shuts down, so what they keep is reported as
// leaked from a module no suppression can name; our own code's leaks are checked in-process.
const std::string kNoLeakCheck = "LSAN_OPTIONS=detect_leaks=0";

Window FindByName(Display* display, Window root, const std::string& name)
{
    Window parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        XWindowAttributes a;
        if (XFetchName(display, children[i], &title) && title) {
            if (name == title && XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(title);
        }
        if (!found)
            found = FindByName(display, children[i], name);
    }
    if (children)
        XFree(children);
    return found;
}

Window WaitForWindow(Display* display, const std::string& name)
{
    for (int i = 0; i < 600; ++i) {
        if (Window w = FindByName(display, DefaultRootWindow(display), name))
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

void PressKey(Display* display, Window window, KeySym key)
{
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

unsigned long PixelAt(Display* display, Window window, int x, int y)
{
    XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

// How many colours the window shows; 0 when it cannot be read.
size_t ColoursIn(Display* display, Window window)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a))
        return 0;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image)
        return 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < a.height; y += 2)
        for (int x = 0; x < a.width; x += 2)
            colours.insert(XGetPixel(image, x, y) & 0xFFFFFF);
    XDestroyImage(image);
    return colours.size();
}

class SaverDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "needs an X display (runs under its own Xvfb)";
        saver = sampletest::PackedSaver();
        ASSERT_FALSE(saver.empty()) << "the test saver could not be packed";
        env = {kNoLeakCheck, "XDG_RUNTIME_DIR=" + dir.Path().string(),
               "XDG_CONFIG_HOME=" + (dir / "config").string()};
    }
    void TearDown() override
    {
        if (display)
            XCloseDisplay(display);
    }
    std::string Output(const char* name = "output.txt") { return ReadFile(dir / name); }

    Display* display = nullptr;
    TempDir dir;
    std::filesystem::path saver;
    std::vector<std::string> env;
};

TEST_F(SaverDisplay, TestModeIgnoresKeysButSpaceAndASecondInstanceLeavesAtOnce)
{
    ChildProcess first;
    ASSERT_TRUE(first.Start(saver, {"/t"}, dir.Path(), dir / "output.txt", env));
    Window window = WaitForWindow(display, "Voxra 3D Saver");
    ASSERT_NE(window, 0u) << Output();

    ChildProcess second;
    ASSERT_TRUE(second.Start(saver, {"/s"}, dir.Path(), dir / "second.txt", env));
    EXPECT_EQ(second.Wait(std::chrono::seconds(30)), 0);
    EXPECT_EQ(Output("second.txt"), "voxra-saver: another instance is running\n");

    PressKey(display, window, XK_a);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_NE(FindByName(display, DefaultRootWindow(display), "Voxra 3D Saver"), 0u) << "\"a\" closed test mode";
    PressKey(display, window, XK_space);
    EXPECT_EQ(first.Wait(std::chrono::seconds(60)), 0) << Output();
}

TEST_F(SaverDisplay, TheHackShowsTheSampleSceneInTestModeAndEndsOnSpace)
{
    const std::filesystem::path hack = testpaths::BinDir() / ".." / "hack" / "voxra-saver";
    ASSERT_TRUE(std::filesystem::exists(hack)) << "build the voxra_saver_hack target first";
    ChildProcess child;
    ASSERT_TRUE(child.Start(hack, {"/t"}, dir.Path(), dir / "output.txt", env));
    Window window = WaitForWindow(display, "Voxra 3D Saver");
    ASSERT_NE(window, 0u) << Output();
    // The shell's loading screen and clear colour are a handful of colours; the sky, the lit
    // models and the fireflies are many.
    size_t colours = 0;
    for (int i = 0; i < 600 && colours <= 1000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        colours = ColoursIn(display, window);
    }
    EXPECT_GT(colours, 1000u) << Output();
    PressKey(display, window, XK_space);
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0) << Output();
}

TEST_F(SaverDisplay, DrawsTheSceneIntoAWindowAnotherProgramMade)
{
    Window foreign = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 320, 240, 0, 0,
                                         WhitePixel(display, DefaultScreen(display)));
    XMapWindow(display, foreign);
    XSync(display, False);
    ChildProcess child;
    ASSERT_TRUE(child.Start(saver, {"-window-id", std::to_string(foreign)}, dir.Path(), dir / "output.txt", env));
    // The shell clears to blue before the (empty) scene.
    unsigned long pixel = 0;
    for (int i = 0; i < 600 && pixel != 0x0000FF; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pixel = PixelAt(display, foreign, 100, 100);
    }
    EXPECT_EQ(pixel, 0x0000FFu) << Output();
    // Our window is still where and what its owner made it.
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(display, foreign, &a));
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240);
    // XScreenSaver ends a hack with SIGTERM.
    kill(child.Pid(), SIGTERM);
    EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0) << Output();

    // XScreenSaver's other form names the window in the environment. And when the window's
    // owner destroys it first, the saver notices and ends cleanly.
    std::vector<std::string> rootEnv = env;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%lx", (unsigned long)foreign);
    rootEnv.push_back(std::string("XSCREENSAVER_WINDOW=") + hex);
    ChildProcess again;
    ASSERT_TRUE(again.Start(saver, {"-root"}, dir.Path(), dir / "output.txt", rootEnv));
    pixel = 0;
    XSetWindowBackground(display, foreign, WhitePixel(display, DefaultScreen(display)));
    XClearWindow(display, foreign);
    XSync(display, False);
    for (int i = 0; i < 600 && pixel != 0x0000FF; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pixel = PixelAt(display, foreign, 100, 100);
    }
    XDestroyWindow(display, foreign);
    XSync(display, False);
    EXPECT_EQ(again.Wait(std::chrono::seconds(30)), 0) << Output();
}

TEST_F(SaverDisplay, PreviewPaintsThePictureAndWaitsWithoutSpinning)
{
    Window box = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 152, 112, 0, 0,
                                     WhitePixel(display, DefaultScreen(display)));
    XMapWindow(display, box);
    XSync(display, False);
    ChildProcess child;
    ASSERT_TRUE(child.Start(saver, {"/p", std::to_string(box)}, dir.Path(), dir / "output.txt", env));
    unsigned long expected = (unsigned long)sampletest::kPreviewR << 16 | sampletest::kPreviewG << 8 |
                             sampletest::kPreviewB;
    unsigned long pixel = 0;
    for (int i = 0; i < 600 && pixel != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pixel = PixelAt(display, box, 10, 10);
    }
    EXPECT_EQ(pixel, expected) << Output();
    EXPECT_EQ(PixelAt(display, box, 100, 80), 0u) << "outside the picture the box is black";
    // Idle: in two seconds of waiting the preview takes next to no processor time.
    double before = child.CpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_LT(child.CpuSeconds() - before, 0.3);
    // The control panel closes the preview by destroying its box.
    XDestroyWindow(display, box);
    XSync(display, False);
    EXPECT_EQ(child.Wait(std::chrono::seconds(30)), 0) << Output();
}

TEST_F(SaverDisplay, DialogOkWritesInOrderAndCancelWritesNothing)
{
    std::filesystem::path stored = dir / "config/voxra/Software/Voxra/Test Saver.ini";
    std::vector<std::string> cancelEnv = env;
    cancelEnv.push_back("VOXRA_DIALOG_SCRIPT=ShowFps=0;Gamma=150;cancel");
    ChildProcess cancel;
    ASSERT_TRUE(cancel.Start(saver, {"/c"}, dir.Path(), dir / "output.txt", cancelEnv));
    EXPECT_EQ(cancel.Wait(std::chrono::seconds(60)), 0) << Output();
    EXPECT_FALSE(std::filesystem::exists(stored));
    EXPECT_FALSE(std::filesystem::exists(dir / "config"));

    std::vector<std::string> okEnv = env;
    okEnv.push_back("VOXRA_DIALOG_SCRIPT=ShowFps=0;Gamma=150;Clock24h=0;MaxFps=30;ok");
    ChildProcess ok;
    ASSERT_TRUE(ok.Start(saver, {}, dir.Path(), dir / "output.txt", okEnv));
    EXPECT_EQ(ok.Wait(std::chrono::seconds(60)), 0) << Output();
    // The archive's defaults (UseDktpSet=true, 800 x 600) with the script's changes.
    EXPECT_EQ(ReadFile(stored), "ShowFPS=1\r\nDigClock_24H=1\r\nShowTime=2\r\nExitOnMouseMove=2\r\n"
                                "UseDesktopSettings=2\r\nEnableMusic=2\r\nEnableSFX=2\r\nGmCntrl=150\r\n"
                                "Height=600\r\nWidth=800\r\nBitCount=32\r\nFSAA=0\r\nMusicVolume=100\r\n"
                                "MaxFPS=30\r\nAllMonitors=1\r\n");
}

TEST_F(SaverDisplay, VisitHandsTheAddressToTheUrlHandlerAsOneArgument)
{
    std::filesystem::path bin = dir / "bin";
    std::filesystem::create_directories(bin);
    testsupport::WriteFile(bin / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"" +
                                                 (dir / "opened.txt").string() + "\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    std::vector<std::string> visitEnv = env;
    visitEnv.push_back("VOXRA_DIALOG_SCRIPT=click=Visit;cancel");
    visitEnv.push_back("PATH=" + bin.string() + ":/usr/bin:/bin");
    ChildProcess child;
    ASSERT_TRUE(child.Start(saver, {"/c"}, dir.Path(), dir / "output.txt", visitEnv));
    EXPECT_EQ(child.Wait(std::chrono::seconds(60)), 0) << Output();
    for (int i = 0; i < 100 && !std::filesystem::exists(dir / "opened.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadFile(dir / "opened.txt"), "[https://voxra.example.org/download?from=saver&x=1]\n");
}

} // namespace
