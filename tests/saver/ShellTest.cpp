// The shell in-process on the headless display: frames counted to the end, Shutdown twice, the
// exit rules through the real window procedure, the URL opener's refusals and the scripted
// dialog twin.
#include "platform/ConfigDialog.h"
#include "platform/Window.h"
#include "render/RenderDevice.h"
#include "saver/CSSWrapper.h"
#include "saver/Registry.h"
#include "saver/SingleInstance.h"
#include "sound/SoundSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace voxra;
using namespace voxra::platform;
using testsupport::ReadFile;
using testsupport::TempDir;

// Sends the runtime and config folders to a temporary directory and uses the headless display. The
// display is shut down again after each test.
class ShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        InitDisplay(DisplayBackend::Headless);
    }
    void TearDown() override { ShutdownDisplay(); }

    // A command for full saver mode that ends by itself after the given number of frames.
    SaverCommand Saver(int frames)
    {
        SaverCommand c;
        c.runMode = kRunSaver;
        c.headless = true;
        c.frames = frames;
        return c;
    }
    TempDir dir;
};

TEST_F(ShellTest, RunsCountedFramesAndShutsDownTwiceSafely)
{
    // An empty archive: the shell runs with no packed data.
    CSSWrapper saver{MediaArchive{}};
    ASSERT_TRUE(saver.CreateSaverWindow(Saver(3)));
    EXPECT_EQ(saver.RunSaver(), 0);
    EXPECT_EQ(saver.frameSteps, 3u);
    // After RunSaver returns, the render device is gone and the brightness ramp is back at 100.
    EXPECT_FALSE(GetRenderDevice().HasDevice());
    EXPECT_EQ(GetRenderDevice().brightness, 100) << "the ramp goes back to neutral";
    // A second Shutdown after the first must do nothing harmful, and quit stays set.
    saver.Shutdown();
    saver.Shutdown();
    EXPECT_TRUE(saver.quit);
}

// The sound system's volumes as the shell left them once its device was made.
class ListeningSaver : public CSSWrapper {
public:
    using CSSWrapper::CSSWrapper;
    void ShowLoadingScreen() override
    {
        // The base runs first, so the volumes read here are those the shell has already set.
        CSSWrapper::ShowLoadingScreen();
        SoundSystem& sound = GetSoundSystem();
        master = sound.GetMasterVolume(), music = sound.GetStreamVolume(), effects = sound.GetSampleVolume();
    }
    // -1 shows the hook never ran.
    int master = -1, music = -1, effects = -1;
};

// The stored master volume passes through unchanged. A switched-off stream or sample channel reads
// 0, and the one left on reads 100.
TEST_F(ShellTest, StoredVolumesAndSwitchesReachTheSoundSystem)
{
    struct Case {
        int masterVolume;
        bool music, effects;
        int wantMusic, wantEffects;
    } cases[] = {
        {40, false, true, 0, 100}, // music off silences the streams only
        {75, true, false, 100, 0},
    };
    for (const Case& c : cases) {
        SaverSettings stored;
        stored.MasterVolume = c.masterVolume;
        stored.EnableMusic = c.music;
        stored.EnableSFX = c.effects;
        std::string error;
        // Written to the temporary config home before the saver is made, so the saver reads it at
        // start.
        ASSERT_TRUE(WriteRegistry(kDefaultRegPath, stored, error)) << error;
        ListeningSaver saver{MediaArchive{}};
        ASSERT_TRUE(saver.CreateSaverWindow(Saver(1)));
        EXPECT_EQ(saver.RunSaver(), 0);
        EXPECT_EQ(saver.master, c.masterVolume);
        EXPECT_EQ(saver.music, c.wantMusic) << c.masterVolume;
        EXPECT_EQ(saver.effects, c.wantEffects) << c.masterVolume;
    }
}

// A device that must be reset skips that frame, is reset in place and draws again after.
class LosingSaver : public CSSWrapper {
public:
    using CSSWrapper::CSSWrapper;
    void Render() override
    {
        CSSWrapper::Render();
        // After the second draw, the device reports that it needs a reset.
        if (++renders == 2)
            GetRenderDevice().Device()->SimulateDeviceState(ERR_DEVICENOTRESET);
    }
    int renders = 0;
};

TEST_F(ShellTest, ResetsALostDeviceAndGoesOn)
{
    LosingSaver saver{MediaArchive{}};
    ASSERT_TRUE(saver.CreateSaverWindow(Saver(6)));
    EXPECT_EQ(saver.RunSaver(), 0);
    EXPECT_EQ(saver.frameSteps, 6u);
    // Of 6 steps: steps 1 and 2 draw, step 3 finds the device needing a reset and resets it
    // instead of drawing, and steps 4 to 6 draw, for 5 draws.
    EXPECT_EQ(saver.renders, 5) << "the step that reset the device drew nothing";
}

TEST_F(ShellTest, MouseMovesThroughTheWindowProcedure)
{
    for (int moves : {65, 66}) {
        CSSWrapper saver{MediaArchive{}};
        ASSERT_TRUE(saver.CreateSaverWindow(Saver(4)));
        // Messages are taken before frames, so every move is handled before the first frame.
        for (int i = 0; i < moves; ++i)
            PostMessage(saver.mainWindow, WM_MOUSEMOVE, 0, MakeLParam(i, i));
        EXPECT_EQ(saver.RunSaver(), 0);
        // 65 moves are tolerated and all 4 frames run. The 66th move ends the saver before its
        // first frame.
        EXPECT_EQ(saver.frameSteps, moves == 65 ? 4u : 0u) << moves << " moves";
    }
}

TEST_F(ShellTest, FocusLossEndsTheSaverButNotTestMode)
{
    for (int32_t mode : {kRunSaver, kRunTest}) {
        CSSWrapper saver{MediaArchive{}};
        SaverCommand c = Saver(4);
        c.runMode = mode;
        ASSERT_TRUE(saver.CreateSaverWindow(c));
        // Losing focus ends full saver mode before any frame, while test mode runs all 4 frames.
        PostMessage(saver.mainWindow, WM_ACTIVATE, WA_INACTIVE, 0);
        EXPECT_EQ(saver.RunSaver(), 0);
        EXPECT_EQ(saver.frameSteps, mode == kRunSaver ? 0u : 4u);
    }
}

TEST_F(ShellTest, ASecondInstanceDoesNotRun)
{
    InstanceLock held;
    std::string error;
    ASSERT_EQ(held.Acquire(error), InstanceLock::Acquired) << error;
    CSSWrapper saver{MediaArchive{}};
    // With the lock already held, window creation fails. RunSaver then returns 0 at once with no
    // frames and no window.
    EXPECT_FALSE(saver.CreateSaverWindow(Saver(3)));
    EXPECT_EQ(saver.RunSaver(), 0);
    EXPECT_EQ(saver.frameSteps, 0u);
    EXPECT_EQ(saver.mainWindow, nullptr);
    held.Release();
    InstanceLock again;
    // Release frees the lock, so a new holder can acquire it.
    EXPECT_EQ(again.Acquire(error), InstanceLock::Acquired) << "the lock goes with its holder";
}

TEST_F(ShellTest, PasswordModeSaysThereIsNone)
{
    CSSWrapper saver{MediaArchive{}};
    SaverCommand c;
    c.runMode = kRunPassword;
    // Output is captured across both calls so the message is caught at either step.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(saver.CreateSaverWindow(c));
    EXPECT_EQ(saver.RunSaver(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("no screensaver password"), std::string::npos);
}

TEST(OpenUrlTest, RefusesWhatIsNotHttpOrHttps)
{
    // Refused: other schemes, bare paths, a scheme with no host, an embedded newline, an empty
    // string and a leading '-'. Each refusal must also fill error.
    for (const char* url : {"file:///etc/passwd", "/bin/sh", "javascript:alert(1)", "ftp://example.org/",
                            "https://", "https://example.org/\nrm", "", "-https://x", "mailto:a@b"}) {
        std::string error;
        EXPECT_FALSE(OpenUrl(url, error)) << url;
        EXPECT_FALSE(error.empty()) << url;
    }
}

TEST(ScriptedDialogTest, PlaysStepsWithTheControlsRanges)
{
    DialogModel model;
    model.modes = {"a", "b"};
    int visits = 0;
    model.visit = [&] { ++visits; };
    model.defaults = [] {
        DialogValues v;
        v.gamma = 120;
        return v;
    };
    std::string error;
    // Steps are separated by ';'. "Name=value" sets a control, "click=X" presses a button, and
    // "ok" or "cancel" ends the script.
    model.script = "Gamma=150;ShowFps=1;cancel";
    EXPECT_EQ(RunScriptedConfigDialog(model, error), DialogResult::Cancel);
    EXPECT_EQ(model.values, DialogValues{}) << "Cancel hands nothing back";
    // RestoreDef loads model.defaults, so gamma goes back from 150 to 120. Visit calls model.visit
    // once; About does not.
    model.script = "Gamma=150;click=RestoreDef;MaxFps=25;click=Visit;click=About;ok";
    EXPECT_EQ(RunScriptedConfigDialog(model, error), DialogResult::Ok) << error;
    EXPECT_EQ(model.values.gamma, 120);
    EXPECT_EQ(model.values.maxFps, 25);
    EXPECT_EQ(visits, 1);
    // Each of these makes the whole run Failed: a value outside its control's range, an unknown
    // control, or an unknown button.
    for (const char* bad : {"Gamma=9;ok", "Gamma=201;ok", "MasterVolume=0;ok", "ShowFps=2;ok", "Nothing=1;ok",
                            "click=Nowhere;ok"}) {
        model.script = bad;
        EXPECT_EQ(RunScriptedConfigDialog(model, error), DialogResult::Failed) << bad;
    }
}

} // namespace
