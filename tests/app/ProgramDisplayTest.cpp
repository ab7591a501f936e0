// The scene editor in a real window under Xvfb: the window carries the title "Voxra", and
// closing it the way a window manager does (WM_DELETE_WINDOW) ends the program cleanly with
// its files written.
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
// Xlib's macros (None, Bool, Status) must come after GoogleTest's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

Window FindByName(Display* display, Window root, const std::string& name)
{
    Window parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        char* title = nullptr;
        if (XFetchName(display, children[i], &title) && title) {
            if (name == title)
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

TEST(EditorWindow, OpensTitledVoxraAndClosesCleanly)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "needs an X display (runs under its own Xvfb)";
    TempDir dir;
    testsupport::ChildProcess editor;
    // SDL unloads the X11 libraries it opened when it shuts down, so what they keep for the life
    // of the process is reported as leaked from an unknown module that no suppression can
    // name. Leaks of our own code are checked in-process by the headless frame tests.
    ASSERT_TRUE(editor.Start(testpaths::BinDir() / "voxra-editor", {}, dir.Path(), dir / "output.txt",
                             {"LSAN_OPTIONS=detect_leaks=0"}));

    Window window = 0;
    for (int i = 0; i < 600 && !window; ++i) {
        window = FindByName(display, DefaultRootWindow(display), "Voxra");
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(window, 0u) << ReadFile(dir / "output.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // let it draw a few frames

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
    EXPECT_EQ(editor.Wait(std::chrono::seconds(60)), 0) << ReadFile(dir / "output.txt");
    XCloseDisplay(display);

    std::string log = ReadFile(dir / "Log.txt");
    EXPECT_EQ(log.rfind("Log started\r\n", 0), 0u);
    ASSERT_GE(log.size(), 14u);
    EXPECT_EQ(log.substr(log.size() - 14), "Log finished\r\n");
    EXPECT_EQ(std::filesystem::file_size(dir / "game.ini"), 0u);
    EXPECT_EQ(ReadFile(dir / "video.ini"), "FullScreen=1\r\nWidth=800\r\nHeigth=600\r\nBitCount=32\r\n"
                                           "ZBuffer_Depth=24\r\nMultiSampleType=0\r\nBrightness=100\r\n");
}

} // namespace
