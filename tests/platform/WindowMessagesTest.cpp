// The message layer in its headless form: posting, peeking and dispatching, sent messages,
// timers on an injected clock (including its wrap), the quit message and the letterbox that
// maps the back buffer into a larger window.
#include "platform/Clock.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

#include <gtest/gtest.h>

#include <vector>

using namespace voxra::platform;

namespace {

// The log of message and wParam pairs that RecordingProc sees, shared by all tests. SetUp clears
// it.
std::vector<std::pair<uint32_t, WPARAM>> received;
uint32_t fakeNow = 0;
// The time source for timers. Tests move fakeNow by hand, so when a timer comes due is exact.
uint32_t FakeClock() { return fakeNow; }

// Each message is recorded and then passed on to DefWindowProc, so default handling such as
// destroying on WM_CLOSE still happens.
LRESULT RecordingProc(Window* w, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    received.emplace_back(message, wParam);
    return DefWindowProc(w, message, wParam, lParam);
}

class WindowMessages : public ::testing::Test {
protected:
    Window* window = nullptr;
    void SetUp() override
    {
        // The headless backend is chosen first, and the windowing state is reset before the class
        // is registered and the window is created.
        InitDisplay(DisplayBackend::Headless);
        ResetWindowingForTests();
        fakeNow = 5000;
        SetTimeSource(FakeClock);
        received.clear();
        ASSERT_TRUE(RegisterWindowClass(WindowClass{"Quellix", RecordingProc}));
        window = CreateWindow("Quellix", "Voxra", WS_POPUP | WS_CAPTION, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600);
        ASSERT_NE(window, nullptr);
        // The log is cleared again, so messages sent while the window was being created don't
        // count in any test.
        received.clear();
    }
    void TearDown() override
    {
        ResetWindowingForTests();
        SetTimeSource(nullptr);
    }
    // Takes and dispatches everything queued; returns the messages taken.
    std::vector<uint32_t> Drain()
    {
        std::vector<uint32_t> taken;
        Msg msg;
        while (PeekMessage(msg, true)) {
            taken.push_back(msg.message);
            // WM_QUIT is recorded but not dispatched, and draining stops at it.
            if (msg.message == WM_QUIT)
                break;
            DispatchMessage(msg);
        }
        return taken;
    }
};

TEST_F(WindowMessages, PostedMessagesArePeekedTakenAndDispatchedInOrder)
{
    EXPECT_EQ(CreateWindow("NoSuchClass", "x", 0, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(GetWindowTitle(window), "Voxra");
    EXPECT_EQ(GetWindowClassName(window), "Quellix");
    PostMessage(window, WM_KEYDOWN, 'A', 0);
    PostMessage(window, WM_MOUSEMOVE, 0, MakeLParam(3, 4));
    Msg msg;
    ASSERT_TRUE(PeekMessage(msg, false));
    EXPECT_EQ(msg.message, uint32_t(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessage(msg, false));
    EXPECT_EQ(msg.message, uint32_t(WM_KEYDOWN)) << "peeking leaves it queued";
    EXPECT_EQ(Drain(), (std::vector<uint32_t>{WM_KEYDOWN, WM_MOUSEMOVE}));
    EXPECT_EQ(received.size(), 2u);
    EXPECT_FALSE(PeekMessage(msg, true));
}

// Showing twice queues two activations but only one paint. UpdateWindow then delivers the pending
// paint at once, so only the activation is left in the queue.
TEST_F(WindowMessages, ShowingActivatesAndPaintsOnce)
{
    ShowWindow(window);
    ShowWindow(window);
    std::vector<uint32_t> taken = Drain();
    EXPECT_EQ(std::count(taken.begin(), taken.end(), uint32_t(WM_PAINT)), 1) << "paints coalesce";
    EXPECT_EQ(std::count(taken.begin(), taken.end(), uint32_t(WM_ACTIVATE)), 2);
    EXPECT_EQ(received.front().second, WA_ACTIVE);

    ShowWindow(window);
    received.clear();
    UpdateWindow(window);
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.front().first, uint32_t(WM_PAINT)) << "UpdateWindow sends the pending paint at once";
    EXPECT_EQ(Drain(), std::vector<uint32_t>{WM_ACTIVATE});
}

// Dispatching WM_CLOSE delivers WM_DESTROY inside the same call. After that the window is gone,
// and posting to it fails.
TEST_F(WindowMessages, DestroyingSendsDestroyAndDropsWhatWasQueued)
{
    PostMessage(window, WM_KEYDOWN, 'A', 0);
    PostMessage(window, WM_CLOSE, 0, 0);
    Msg msg;
    ASSERT_TRUE(PeekMessage(msg, true));
    DispatchMessage(msg); // the key
    ASSERT_TRUE(PeekMessage(msg, true));
    received.clear();
    DispatchMessage(msg); // WM_CLOSE: DefWindowProc destroys
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].first, uint32_t(WM_CLOSE));
    EXPECT_EQ(received[1].first, uint32_t(WM_DESTROY));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, WM_KEYDOWN, 0, 0));
}

// The quit message is posted first but is delivered after the key. GetMessage returns false for
// it, and its wParam carries 7.
TEST_F(WindowMessages, QuitComesAfterEverythingElse)
{
    PostQuitMessage(7);
    PostMessage(window, WM_KEYDOWN, 'B', 0);
    Msg msg;
    ASSERT_TRUE(GetMessage(msg));
    EXPECT_EQ(msg.message, uint32_t(WM_KEYDOWN));
    EXPECT_FALSE(GetMessage(msg));
    EXPECT_EQ(msg.message, uint32_t(WM_QUIT));
    EXPECT_EQ(msg.wParam, 7u);
}

// A timer set at 5000 is due at 6000, not at 5999. Across the wrap, the elapsed time works out by
// unsigned subtraction: from 0xFFFFFF00, 1000 ms later is 0x2E8, since 256 ms reach zero and 744
// more follow.
TEST_F(WindowMessages, TimersFireEachPeriodAcrossAClockWrap)
{
    SetTimer(window, 7, 1000);
    Msg msg;
    fakeNow += 999;
    EXPECT_FALSE(PeekMessage(msg, true));
    fakeNow += 1;
    ASSERT_TRUE(PeekMessage(msg, false));
    EXPECT_EQ(msg.message, uint32_t(WM_TIMER));
    ASSERT_TRUE(PeekMessage(msg, true)) << "a peek does not use up the period";
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessage(msg, true)) << "one tick per period";

    fakeNow = 0xFFFFFF00u;
    SetTimer(window, 7, 1000); // restart just before the wrap
    fakeNow = 0x2E7;           // 999 ms later, after the wrap
    EXPECT_FALSE(PeekMessage(msg, true));
    fakeNow = 0x2E8;
    ASSERT_TRUE(PeekMessage(msg, true));
    EXPECT_EQ(msg.message, uint32_t(WM_TIMER));

    EXPECT_TRUE(KillTimer(window, 7));
    fakeNow += 5000;
    EXPECT_FALSE(PeekMessage(msg, true));
}

// The back buffer is scaled by the smaller of the two ratios and then centred. At 1920x1080 the
// scale is min(2.4, 1.8) = 1.8, which gives 1440x1080 with x = (1920 - 1440) / 2 = 240. At
// 1000x1000 the scale is 1.25, which gives 1000x750 with y = 125.
TEST_F(WindowMessages, BackBufferIsLetterboxedIntoALargerWindow)
{
    SetWindowPos(window, 0, 0, 1920, 1080, false);
    int x, y, w, h;
    GetContentRect(window, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 1920, 1080})) << "no mouse space: the client";
    SetMouseSpace(window, 800, 600);
    GetContentRect(window, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{240, 0, 1440, 1080}));
    SetWindowPos(window, 0, 0, 1000, 1000, false);
    GetContentRect(window, x, y, w, h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 125, 1000, 750}));
}

} // namespace
