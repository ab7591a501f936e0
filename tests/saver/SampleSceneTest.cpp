// The sample scene as the installed hack carries it: the archive packed into build/hack is played
// headless for a few frames, its sound into a loopback device; every file the scene names must be
// found (no message box, no missing or damaged file in the log), its nodes must all load, its
// music and hum must play, and the frame must show a lit scene, not the shell's blue nor black.
#include "core/Log.h"
#include "core/MessageBox.h"
#include "nodes/NodeTypes.h"
#include "platform/audio/AudioDevice.h"
#include "render/Mesh.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "saver/CSSWrapper.h"
#include "scene/Scene.h"
#include "sound/SoundSystem.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <strings.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace voxra;
using namespace voxra::platform;
using testsupport::ReadFile;
using testsupport::TempDir;

// The shell with its log switched on for this run, loud textures, and the last frame kept.
class WatchedSaver : public CSSWrapper {
public:
    WatchedSaver(MediaArchive archive, std::string logPath) : CSSWrapper(archive), logPath(std::move(logPath)) {}
    void ShowLoadingScreen() override
    {
        CSSWrapper::ShowLoadingScreen();
        GetLog().SetEnabled(true);
        GetLog().Open(logPath.c_str());
        // The shell keeps missing textures quiet for a user; here each one must be heard.
        GetTextureManager().Quiet = false;
        // A device that mixes into memory, so the scene's sound files are read and played even
        // where the machine has no sound card.
        std::string why;
        GetSoundSystem().InitWithDevice(OpenLoopbackAudioDevice(44100, why));
        EXPECT_TRUE(GetSoundSystem().IsAvailable()) << why;
    }
    void Render() override
    {
        CSSWrapper::Render();
        if (nodes == 0) {
            nodes = GetScene().CountNodes();
            // Textures read from the archive are skipped without a word when missing; every
            // material texture a loaded mesh names must have found its file.
            MeshManager& meshes = GetMeshManager();
            for (int i = 0; i < meshes.EntryCount(); ++i)
                if (Mesh* mesh = meshes.GetMesh(i))
                    for (const MeshMaterial& m : mesh->materials)
                        if (m.texture.name[0] && strcasecmp(m.texture.name, "none") != 0 && m.texture.index < 0)
                            missingTextures.push_back(m.texture.name);
        }
        SoundSystem& sound = GetSoundSystem();
        for (int i = 0; i < sound.StreamCount(); ++i)
            streamsPlaying += sound.IsStreamPlaying(i);
        for (int i = 0; i < sound.SampleCount(); ++i)
            samplesPlaying += sound.IsSamplePlaying(i);
        uint32_t w = 0, h = 0;
        GetRenderDevice().Device()->ReadPresentedFrame(argb, w, h);
        width = w, height = h;
    }
    std::string logPath;
    std::vector<uint32_t> argb;
    uint32_t width = 0, height = 0;
    int32_t nodes = 0;
    std::vector<std::string> missingTextures;
    int streamsPlaying = 0, samplesPlaying = 0; // summed over the frames
};

TEST(SampleSceneTest, TheHacksSceneLoadsEveryFileAndDrawsALitFrame)
{
    const std::string packed = ReadFile(testpaths::BinDir() / ".." / "hack" / "media.rar");
    ASSERT_FALSE(packed.empty()) << "build the voxra_saver_hack target first";
    TempDir dir;
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    std::vector<std::string> boxes;
    SetMessageBoxHandler([&](const std::string& text, const std::string&, uint32_t) {
        boxes.push_back(text);
        return int(IDOK);
    });
    RegisterBuiltinNodeTypes(); // as the program's start does
    InitDisplay(DisplayBackend::Headless);
    {
        WatchedSaver saver(MediaArchive{reinterpret_cast<const uint8_t*>(packed.data()), uint32_t(packed.size())},
                           (dir / "Saver_Log.txt").string());
        SaverCommand c;
        c.runMode = kRunSaver;
        c.headless = true;
        c.frames = 4;
        ASSERT_TRUE(saver.CreateSaverWindow(c));
        EXPECT_EQ(saver.RunSaver(), 0);

        // Sky, three lights and the sun, wuson and duck, the wuson's trail, fireflies, music, a
        // sound, two camera tracks and the controller, and the per-pixel lighting, flare and
        // track modifiers.
        EXPECT_EQ(saver.nodes, 18);
        EXPECT_TRUE(saver.missingTextures.empty()) << saver.missingTextures.front();
        EXPECT_GT(saver.streamsPlaying, 0) << "no music";
        EXPECT_GT(saver.samplesPlaying, 0) << "no lantern hum";
        ASSERT_EQ(saver.argb.size(), size_t(saver.width) * saver.height);
        ASSERT_GT(saver.width, 0u);
        std::set<uint32_t> colours;
        size_t dark = 0, shellBlue = 0;
        for (uint32_t p : saver.argb) {
            colours.insert(p & 0xFFFFFFu);
            int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            dark += r + g + b < 24;
            shellBlue += (p & 0xFFFFFFu) == 0x0000FFu;
        }
        EXPECT_GT(colours.size(), 1000u) << "a scene of sky, models and light shows many colours";
        EXPECT_LT(dark, saver.argb.size() / 10) << "mostly black";
        EXPECT_LT(shellBlue, saver.argb.size() / 100) << "the shell's clear colour shows through: no sky box";
    }
    ShutdownDisplay();
    SetMessageBoxHandler({});

    EXPECT_TRUE(boxes.empty()) << boxes.front();
    const std::string log = ReadFile(dir / "Saver_Log.txt");
    EXPECT_NE(log.find("All Data Was Loaded."), std::string::npos) << log;
    for (const char* missing : {"not found", "not loaded", "damaged", "skipped", "Cant "})
        EXPECT_EQ(log.find(missing), std::string::npos) << log;
}

} // namespace
