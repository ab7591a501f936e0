// The editors' frame driven headless with an injected clock: elapsed time and its wrap rule,
// time after a device reset, lost devices, the mouse record across a resize, message routing
// and a whole run that closes itself after a number of frames.
#include "app/ICore.h"
#include "core/Log.h"
#include "app/ProgramOptions.h"
#include "platform/Clock.h"
#include "platform/Input.h"
#include "scene/Scene.h"
#include "render/RenderDevice.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace voxra;
using namespace voxra::platform;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

uint32_t fakeNow = 1000;
uint32_t FakeClock() { return fakeNow; }

class RecordingApp : public ICore {
public:
    std::vector<float> updates;
    std::vector<uint32_t> handled;
    std::vector<std::chrono::steady_clock::time_point> renderTimes;
    int renders = 0, lost = 0, restored = 0, destroyed = 0;

    void SetupRenderStates() override { SetupEditorRenderStates(); }
    void Update(float ms) override { updates.push_back(ms); }
    // Render counts itself into FramesThisSecond, which the WM_TIMER case below expects ICore to
    // move into FramesPerSecond and reset to zero, then presents the device to finish the frame.
    void Render() override
    {
        ++renders;
        renderTimes.push_back(std::chrono::steady_clock::now());
        FramesThisSecond += 1.0f;
        GetRenderDevice().Present();
    }
    void OnDeviceLost() override { ++lost; }
    void OnDeviceRestored() override { ++restored; }
    void OnDestroy() override { ++destroyed; }
    // Each message id is recorded before ICore's own handling runs, so the message-routing test
    // can tell which messages reach this hook while default behaviour still happens.
    LRESULT HandleMessage(Window* w, uint32_t m, WPARAM wp, LPARAM lp) override
    {
        handled.push_back(m);
        return ICore::HandleMessage(w, m, wp, lp);
    }
};

class ICoreTest : public ::testing::Test {
protected:
    TempDir dir{true};
    std::unique_ptr<RecordingApp> app;

    // Program options go back to defaults before the app is built, so a frame limit set by one
    // test does not carry into the next; the injected clock is in place before the window is
    // created.
    void SetUp() override
    {
        InitDisplay(DisplayBackend::Headless);
        ResetWindowingForTests();
        fakeNow = 1000;
        SetTimeSource(FakeClock);
        GetProgramOptions() = ProgramOptions{};
        app = std::make_unique<RecordingApp>();
        ASSERT_TRUE(app->CreateMainWindow(nullptr));
    }
    // The window is destroyed only if it still exists, since the WM_CLOSE test destroys it itself;
    // the size override is cleared and the injected clock removed so later tests see neither.
    void TearDown() override
    {
        if (app && IsWindow(app->window))
            DestroyWindow(app->window);
        app.reset();
        GetLog().Close();
        GetRenderDevice().Release();
        GetRenderDevice().SetSizeOverride(0, 0);
        SetTimeSource(nullptr);
        ResetWindowingForTests();
    }
    // lastFrameTime is set to the current injected reading, so the first Frame's elapsed time is
    // exactly fakeNow minus it, e.g. 1016 - 1000 = 16.
    void StartDevice()
    {
        app->CreateDevice();
        ASSERT_TRUE(GetRenderDevice().HasDevice());
        app->SetupRenderStates();
        app->lastFrameTime = timeGetTime();
    }
};

TEST_F(ICoreTest, ElapsedTimeIsExactAndAWrappedClockGivesZero)
{
    StartDevice();
    fakeNow = 1016;
    app->Frame();
    ASSERT_EQ(app->updates.size(), 1u);
    EXPECT_EQ(app->updates.back(), 16.0f);

    // After some five and a half hours a float of the clock no longer holds single milliseconds.
    app->lastFrameTime = 20000000;
    fakeNow = 20000001;
    app->Frame();
    EXPECT_EQ(app->updates.back(), 1.0f);

    // The last reading is 0xFFFFFFF0 and the new one 0x10, so the unsigned difference would be 32;
    // a reading below the last one must give 0 instead, and the following frame from 0x10 to 0x20
    // gives 16 again.
    app->lastFrameTime = 0xFFFFFFF0u;
    fakeNow = 0x10;
    app->Frame();
    EXPECT_EQ(app->updates.back(), 0.0f) << "a reading below the last one counts as no time";
    fakeNow = 0x20;
    app->Frame();
    EXPECT_EQ(app->updates.back(), 16.0f);
    // Four renders for four frames: a frame with zero elapsed time still draws.
    EXPECT_EQ(app->renders, 4);
}

TEST_F(ICoreTest, LostDeviceSkipsTheFrameAndAResetRestartsTheClock)
{
    StartDevice();
    GfxDevice* d = GetRenderDevice().Device();
    // With the device reporting lost, Frame calls OnDeviceLost and neither updates nor draws.
    d->SimulateDeviceState(ERR_DEVICELOST);
    fakeNow += 500;
    app->Frame();
    EXPECT_EQ(app->lost, 1);
    EXPECT_TRUE(app->updates.empty());

    // A device that reports not-reset is reset by the next Frame, which calls OnDeviceRestored;
    // after it the device is cooperative again.
    d->SimulateDeviceState(ERR_DEVICENOTRESET);
    fakeNow += 2000;
    app->Frame();
    EXPECT_EQ(app->restored, 1);
    EXPECT_TRUE(app->updates.empty()) << "the restoring pass neither updates nor draws";
    EXPECT_EQ(GetRenderDevice().TestCooperativeLevel(), S_OK);

    // The 2500 ms spent lost and resetting are not reported: only the 7 ms since the restoring
    // pass, so that pass must set lastFrameTime itself.
    fakeNow += 7;
    app->Frame();
    ASSERT_EQ(app->updates.size(), 1u);
    EXPECT_EQ(app->updates.back(), 7.0f) << "only the time since the reset finished";

    // The log is closed first so its text is on disk before it is read.
    GetLog().Close();
    std::string log = ReadFile(dir / "Log.txt");
    EXPECT_NE(log.find("Restoring device.\r\n"), std::string::npos);
    EXPECT_NE(log.find("Restore state to complete.\r\n\r\n"), std::string::npos);
}

TEST_F(ICoreTest, MouseIsKeptRelativeToTheBackBufferAcrossAResize)
{
    StartDevice();
    EXPECT_EQ(app->mouseState.width, 800.0f);
    EXPECT_EQ(app->mouseState.scale, 2.25f);
    EXPECT_FLOAT_EQ(app->mouseState.x, 0.2f);
    app->active = app->running = true;
    // The window is marked active and running before messages are fed; on the 800-wide back
    // buffer, pixel (400, 150) gives x 400/800 = 0.5 and y 0.25.
    app->WindowProcedure(app->window, WM_MOUSEMOVE, 0, MakeLParam(400, 150));
    EXPECT_FLOAT_EQ(app->mouseState.x, 0.5f);
    EXPECT_FLOAT_EQ(app->mouseState.y, 0.25f);

    // The size override plus a not-reset state make the next Frame reset the device to 640x480;
    // the relative position is kept, so pixels become 0.5 * 640 = 320 and 0.25 * 480 = 120.
    GetRenderDevice().SetSizeOverride(640, 480);
    GetRenderDevice().Device()->SimulateDeviceState(ERR_DEVICENOTRESET);
    app->Frame();
    EXPECT_EQ(app->mouseState.width, 640.0f);
    EXPECT_FLOAT_EQ(app->mouseState.pixelX, 320.0f);
    EXPECT_FLOAT_EQ(app->mouseState.pixelY, 120.0f);

    app->WindowProcedure(app->window, WM_MOUSEMOVE, 0, MakeLParam(-10, 5));
    EXPECT_FLOAT_EQ(app->mouseState.pixelX, -10.0f) << "coordinates are signed words";
    // With mouseFrozen set, moves are ignored and the pixel position stays at -10.
    app->mouseFrozen = true;
    app->WindowProcedure(app->window, WM_MOUSEMOVE, 0, MakeLParam(100, 100));
    EXPECT_FLOAT_EQ(app->mouseState.pixelX, -10.0f);
}

TEST_F(ICoreTest, EscapeStopsAPlayingSceneAndActivationTakesTheKeyboardBack)
{
    StartDevice();
    // The feed is reset before and after, so keys pressed here do not reach other tests through
    // the shared input source.
    InputFeed& feed = SystemInputFeed();
    feed.Reset();
    InputDevice& input = GetInputDevice();
    ASSERT_TRUE(input.Init(app->window, false));
    GetScene().Start();
    app->Frame();
    EXPECT_TRUE(GetScene().IsRunning());
    feed.PressKey(DIK_ESCAPE);
    app->Frame();
    EXPECT_FALSE(GetScene().IsRunning()) << "Escape pressed this frame ends play";

    // Another window took the focus: nothing arrives until the window is active again.
    feed.SetFocus(false);
    feed.SetFocus(true);
    feed.PressKey(DIK_A);
    // A is pressed before activation and must not be seen; B is pressed after it and must be.
    app->WindowProcedure(app->window, WM_ACTIVATE, WA_ACTIVE, 0);
    feed.PressKey(DIK_B);
    app->Frame();
    EXPECT_FALSE(input.KeyDown(DIK_A, 1));
    EXPECT_TRUE(input.KeyDown(DIK_B, 1));
    input.Release();
    feed.Reset();
}

TEST_F(ICoreTest, MessagesReachTheHookExceptCloseAndDestroy)
{
    StartDevice();
    app->active = app->running = true;
    // A known count, so the kFpsTimer message can be checked to copy 37 into FramesPerSecond and
    // zero the running count.
    app->FramesThisSecond = 37.0f;
    struct Case {
        uint32_t message;
        WPARAM wParam;
    } cases[] = {{WM_PAINT, 0}, {WM_TIMER, ICore::kFpsTimer}, {WM_SETCURSOR, 0}, {WM_KEYDOWN, 'A'},
                 {WM_ACTIVATE, WA_INACTIVE}, {WM_LBUTTONDOWN, 0}};
    for (const Case& c : cases) {
        app->handled.clear();
        app->WindowProcedure(app->window, c.message, c.wParam, 0);
        // Each message reaches the hook exactly once.
        EXPECT_EQ(app->handled, std::vector<uint32_t>{c.message}) << "message " << c.message;
    }
    EXPECT_EQ(app->FramesPerSecond, 37.0f);
    EXPECT_EQ(app->FramesThisSecond, 0.0f);
    EXPECT_TRUE(app->active) << "deactivation does not pause the loop";
    EXPECT_FALSE(IsCursorVisible());

    app->handled.clear();
    // WM_CLOSE never reaches the hook: it destroys the window, calls OnDestroy once, releases the
    // device and leaves WM_QUIT in the queue.
    app->WindowProcedure(app->window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(app->handled.empty());
    EXPECT_FALSE(IsWindow(app->window));
    EXPECT_EQ(app->destroyed, 1);
    EXPECT_FALSE(GetRenderDevice().HasDevice());
    Msg msg;
    ASSERT_TRUE(PeekMessage(msg, true));
    EXPECT_EQ(msg.message, uint32_t(WM_QUIT));
}

TEST_F(ICoreTest, ARunWithAFrameLimitClosesItselfAndLeavesItsFiles)
{
    // With a limit of three frames, Run ends by itself after three renders and returns 0.
    GetProgramOptions().frames = 3;
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(app->renders, 3);
    EXPECT_EQ(app->destroyed, 1);
    std::string log = ReadFile(dir / "Log.txt");
    // The log opens with "Log started" and ends with "Log finished" plus CRLF, 14 bytes; game.ini
    // exists but is empty.
    EXPECT_EQ(log.rfind("Log started\r\n", 0), 0u);
    EXPECT_EQ(log.substr(log.size() - 14), "Log finished\r\n");
    EXPECT_NE(log.find("Creating D3DDevice successfull\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "game.ini"));
    EXPECT_EQ(std::filesystem::file_size(dir / "game.ini"), 0u);
    EXPECT_EQ(ReadFile(dir / "video.ini").substr(0, 14), "FullScreen=1\r\n");
}

// Frames are capped so an editor does not spin: a run cannot draw faster than one frame per
// period, whatever the injected clock says. (Only the first frame may come early after a slow
// start, so six periods hold for seven frames less one period of slack.)
TEST_F(ICoreTest, ARunDrawsAtMostOneFramePerPeriod)
{
    GetProgramOptions().frames = 7;
    GetRenderDevice().SetSizeOverride(64, 64); // quick frames: the cap, not the drawing, sets the pace
    EXPECT_EQ(app->Run(), 0);
    ASSERT_EQ(app->renderTimes.size(), 7u);
    // Seven renders span at least five frame periods.
    EXPECT_GE(app->renderTimes.back() - app->renderTimes.front(), 5 * ICore::kFramePeriod);
    // The injected clock never moves during Run, so every one of the seven updates gets 0 ms.
    EXPECT_EQ(app->updates, std::vector<float>(7, 0.0f)) << "the frames' time is the injected clock's";
}

TEST_F(ICoreTest, AFailedDeviceIsLoggedAsSuchAndFramesDoNothing)
{
    // Device creation is made to fail, then allowed again so later tests get a device.
    SetFailingDeviceCreations(2);
    app->CreateDevice();
    SetFailingDeviceCreations(0);
    EXPECT_FALSE(GetRenderDevice().HasDevice());
    GetProgramOptions().frames = 2;
    app->Frame();
    app->Frame();
    EXPECT_EQ(app->renders, 0);
    bool closing = false;
    Msg msg;
    // The queue is drained up to WM_QUIT, noting any WM_CLOSE, which the frame limit must post
    // even though nothing was rendered.
    while (PeekMessage(msg, true) && msg.message != WM_QUIT)
        closing |= msg.message == WM_CLOSE;
    EXPECT_TRUE(closing) << "a frame limit still ends a run without a device";
    GetLog().Close();
    std::string log = ReadFile(dir / "Log.txt");
    // The log carries the failure line and never the success line.
    EXPECT_EQ(log.find("Creating D3DDevice successfull"), std::string::npos);
    EXPECT_NE(log.find("Creating D3DDevice failed\r\n"), std::string::npos);
}

} // namespace
