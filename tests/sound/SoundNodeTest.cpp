// The Music and Sound nodes in a running scene, heard through the loopback device: the linear
// gain between the fall-off distance and the distance, the loop's fade-in, the start piece
// followed by the loop, stopping, release, and their properties through the scene file.
#include "sound/SoundFixture.h"

#include "core/Text.h"
#include "nodes/TNode_Music.h"
#include "nodes/TNode_Sound.h"
#include "scene/Scene.h"

#include <tinyxml.h>

#include <cstring>

namespace voxra::soundtest {
namespace {

class SoundNodeTest : public LoopbackFixture {
protected:
    void SetUp() override
    {
        LoopbackFixture::SetUp();
        if (IsSkipped())
            return;
        GetScene().Stop();
        GetScene().Clear();
        // At the origin, looking along +z.
        SceneCamera = {};
        SceneCamera.alpha = 90.0f;
    }
    void TearDown() override
    {
        GetScene().Stop();
        GetScene().Clear();
        SceneCamera = {};
        LoopbackFixture::TearDown();
    }

    // The property table has been read (the fields are set by hand): what loading does next.
    static const TiXmlElement& NoProperties()
    {
        static const TiXmlElement empty("Properties");
        return empty;
    }

    template <class T> T* Add(const char* type, const char* name)
    {
        TNode* node = CreateNode(type);
        node->SetName(name);
        GetScene().SceneObjects().push_back(node);
        return dynamic_cast<T*>(node);
    }

    // Mixes while the scene runs at 60 frames a second: each step updates the scene by 1/60 s.
    Mix RunScene(size_t frames)
    {
        constexpr size_t kStep = kRate / 60;
        return Render(frames, kStep, [] { GetScene().Update(1.0f / 60.0f); });
    }
};

TEST(SoundNodeGain, LinearBetweenFallOffAndDistanceWithoutDivisionByZero)
{
    struct Case {
        float d, distance, fallOff, gain;
    } cases[] = {
        {5.0f, 30.0f, 10.0f, 1.0f},   {10.0f, 30.0f, 10.0f, 1.0f}, {20.0f, 30.0f, 10.0f, 0.5f},
        {25.0f, 30.0f, 10.0f, 0.25f}, {30.0f, 30.0f, 10.0f, 0.0f}, {30.01f, 30.0f, 10.0f, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},     {1.0f, 0.0f, 0.0f, 0.0f},    {12.0f, 10.0f, 10.0f, 0.0f},
        {12.0f, 5.0f, 10.0f, 0.0f},   {8.0f, 5.0f, 10.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(TNode_Sound::DistanceGain(c.d, c.distance, c.fallOff), c.gain)
            << c.d << " " << c.distance << " " << c.fallOff;
}

TEST_F(SoundNodeTest, A3DSoundAt20UnitsWithDistance30AndFallOff10PlaysAtHalfGain)
{
    WriteSound("Data/Sound/hum.wav", ToneWav(1.0f, 220.0f));
    auto* sound = Add<TNode_Sound>("Sound", "S");
    CopyName(sound->file, "Data\\Sound\\hum.wav");
    sound->looped = true;
    auto levelAt = [&](Vector3 where) {
        GetScene().Stop();
        sound->position = where;
        GetScene().Start();
        return RunScene(kRate / 4).Rms(-1, 2048, kRate / 4);
    };
    double near = levelAt({0.0f, 0.0f, 5.0f});
    ASSERT_GT(near, 0.05);
    EXPECT_NEAR(levelAt({0.0f, 0.0f, 20.0f}) / near, 0.5, 0.05);
    EXPECT_NEAR(levelAt({0.0f, 0.0f, 10.0f}) / near, 1.0, 0.05);
    EXPECT_LT(levelAt({0.0f, 0.0f, 31.0f}) / near, 0.01);
    // The camera turned away and moved: distance is from the camera, whatever its direction.
    SceneCamera.zc = 40.0f;
    SceneCamera.alpha = 0.0f;
    EXPECT_NEAR(levelAt({0.0f, 0.0f, 20.0f}) / near, 0.5, 0.05);
}

TEST_F(SoundNodeTest, A3DSoundIsPannedByItsDirectionFromTheCamera)
{
    WriteSound("Data/Sound/hum.wav", ToneWav(1.0f, 220.0f));
    auto* sound = Add<TNode_Sound>("Sound", "S");
    CopyName(sound->file, "Data\\Sound\\hum.wav");
    sound->looped = true;
    auto ratioAt = [&](Vector3 where) {
        GetScene().Stop();
        sound->position = where;
        GetScene().Start();
        Mix m = RunScene(kRate / 4);
        return m.Rms(0, 2048, m.Frames()) / std::max(m.Rms(1, 2048, m.Frames()), 1e-9);
    };
    // Looking along +z with y up, +x is to the right (the renderer's left-handed view).
    EXPECT_LT(ratioAt({5.0f, 0.0f, 0.0f}), 0.5);
    EXPECT_GT(ratioAt({-5.0f, 0.0f, 0.0f}), 2.0);
    EXPECT_NEAR(ratioAt({0.0f, 0.0f, 5.0f}), 1.0, 0.05);
    // At the camera itself: straight ahead.
    EXPECT_NEAR(ratioAt({0.0f, 0.0f, 0.0f}), 1.0, 0.05);
}

TEST_F(SoundNodeTest, LoopOnlyMusicFadesInToHalfVolumeAfterOneSecond)
{
    WriteSound("Data/Sound/loop.wav", ToneWav(0.5f));
    auto* music = Add<TNode_Music>("Music", "M");
    CopyName(music->loopFile, "Data\\Sound\\loop.wav");
    music->LoadProperties(NoProperties());
    ASSERT_GE(music->loopStream, 0);
    GetScene().Start();
    Mix m = RunScene(kRate * 3);
    size_t window = kRate / 20;
    double atStart = m.Rms(-1, 0, window);
    double atOne = m.Rms(-1, kRate - window / 2, kRate + window / 2);
    double full = m.Rms(-1, kRate * 5 / 2, kRate * 3);
    ASSERT_GT(full, 0.1);
    EXPECT_LT(atStart / full, 0.05);
    EXPECT_NEAR(atOne / full, 0.5, 0.05);
    EXPECT_NEAR(music->fadeLevel, 1.0f, 1e-6f);
}

TEST_F(SoundNodeTest, StartPieceOnceThenTheLoopWithoutAGap)
{
    // Two pitches, so the output tells which piece plays.
    WriteSound("Data/Sound/start.wav", ToneWav(0.7f, 300.0f));
    WriteSound("Data/Sound/loop.wav", ToneWav(0.4f, 600.0f));
    auto* music = Add<TNode_Music>("Music", "M");
    CopyName(music->startFile, "Data\\Sound\\start.wav");
    CopyName(music->loopFile, "Data\\Sound\\loop.wav");
    music->LoadProperties(NoProperties());
    ASSERT_GE(music->startStream, 0);
    ASSERT_GE(music->loopStream, 0);
    GetScene().Start();
    Mix m = RunScene(kRate * 2);
    // Full volume at once, as the loop later: no fade with a start piece.
    EXPECT_NEAR(m.Rms(-1, 0, 2048) / m.Rms(-1, kRate * 3 / 2, kRate * 2), 1.0, 0.05);
    // The longest run of silence after the first sound, up to the end of the mix.
    size_t longest = 0, run = 0;
    for (size_t f = 0; f < m.Frames(); ++f) {
        bool silent = std::fabs(m.v[f * 2]) < 1e-3f && std::fabs(m.v[f * 2 + 1]) < 1e-3f;
        run = silent ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // A sine crosses zero; a real gap is far longer than the few frames near a crossing.
    EXPECT_LT(longest, size_t(SoundSystem::kBlockFrames));
    EXPECT_TRUE(GetSoundSystem().IsStreamPlaying(music->loopStream));
    EXPECT_FALSE(GetSoundSystem().IsStreamPlaying(music->startStream));
    // 600 Hz (the loop) well after the start piece: count zero crossings over 0.1 s.
    size_t crossings = 0;
    for (size_t f = kRate * 3 / 2; f < kRate * 3 / 2 + kRate / 10; ++f)
        crossings += (m.v[f * 2] < 0.0f) != (m.v[f * 2 + 2] < 0.0f);
    EXPECT_NEAR(double(crossings), 120.0, 4.0);
}

TEST_F(SoundNodeTest, DeactivatingMusicStopsItAndStopTheSceneStopsBoth)
{
    WriteSound("Data/Sound/start.wav", ToneWav(0.7f));
    WriteSound("Data/Sound/loop.wav", ToneWav(0.4f));
    auto* music = Add<TNode_Music>("Music", "M");
    CopyName(music->startFile, "Data\\Sound\\start.wav");
    CopyName(music->loopFile, "Data\\Sound\\loop.wav");
    music->LoadProperties(NoProperties());
    GetScene().Start();
    RunScene(4096);
    ASSERT_TRUE(GetSoundSystem().IsStreamPlaying(music->startStream));
    music->SetActive(false);
    EXPECT_FALSE(GetSoundSystem().IsStreamPlaying(music->startStream));
    // The start piece does not end while stopped, so the loop never follows.
    Mix m = RunScene(kRate);
    EXPECT_LT(m.Rms(), 1e-4);
    EXPECT_FALSE(GetSoundSystem().IsStreamPlaying(music->loopStream));

    music->Command("Activate", 0, "");
    RunScene(kRate); // the start piece ends, the loop follows
    ASSERT_TRUE(GetSoundSystem().IsStreamPlaying(music->loopStream));
    GetScene().Stop();
    EXPECT_FALSE(GetSoundSystem().IsStreamPlaying(music->loopStream));
    EXPECT_LT(Render(4096).Rms(-1, 1024, 4096), 1e-4);
}

TEST_F(SoundNodeTest, AReleasedMusicNodeIsNeverCalledBackThroughItsSharedStartPiece)
{
    WriteSound("Data/Sound/start.wav", ToneWav(0.3f));
    WriteSound("Data/Sound/loop.wav", ToneWav(0.3f));
    auto* first = Add<TNode_Music>("Music", "First");
    CopyName(first->startFile, "Data\\Sound\\start.wav");
    CopyName(first->loopFile, "Data\\Sound\\loop.wav");
    first->LoadProperties(NoProperties());
    GetScene().Start();
    int startStream = first->startStream;
    // Deleted while its start piece plays: its callback must go with it.
    GetScene().Clear();
    // Another user of the same (shared) start piece plays it to its end.
    GetSoundSystem().PlayStream(startStream, false);
    Render(kRate);
    EXPECT_FALSE(GetSoundSystem().IsStreamPlaying(startStream));
}

TEST_F(SoundNodeTest, SoundSampleLivesWhileTheSceneRunsAndIsNotRestarted)
{
    WriteSound("Data/Sound/hum.wav", ToneWav(0.5f));
    auto* sound = Add<TNode_Sound>("Sound", "S");
    CopyName(sound->file, "Data\\Sound\\hum.wav");
    sound->is3D = false;
    int entries = GetSoundSystem().SampleCount();
    sound->LoadProperties(NoProperties());
    EXPECT_EQ(sound->sample, -1);
    EXPECT_EQ(GetSoundSystem().SampleCount(), entries + 1) << "the file is tried once at loading";

    sound->activeOnStartUp = false;
    GetScene().Start();
    ASSERT_GE(sound->sample, 0);
    sound->SetActive(false); // not playing: nothing happens
    EXPECT_FALSE(GetSoundSystem().IsSamplePlaying(sound->sample));
    sound->SetActive(true);
    Mix full = RunScene(kRate / 4);
    sound->SetActive(true); // playing: not restarted, so it ends on time
    RunScene(kRate / 4 + 2048);
    EXPECT_FALSE(GetSoundSystem().IsSamplePlaying(sound->sample));
    int index = sound->sample;
    GetScene().Stop();
    EXPECT_EQ(sound->sample, -1);
    EXPECT_FALSE(GetSoundSystem().IsSamplePlaying(index));

    // Not 3D: the node's volume is the sample's own.
    sound->volume = 0.5f;
    sound->activeOnStartUp = true;
    GetScene().Start();
    Mix half = RunScene(kRate / 4);
    ASSERT_GT(full.Rms(-1, 2048, full.Frames()), 0.05);
    EXPECT_NEAR(half.Rms(-1, 2048, half.Frames()) / full.Rms(-1, 2048, full.Frames()), 0.5, 0.02);
}


TEST_F(SoundNodeTest, PropertiesGoThroughTheSceneFileByteForByte)
{
    WriteSound("Data/Sound/start.wav", ToneWav(0.2f));
    WriteSound("Data/Sound/loop.wav", ToneWav(0.2f));
    WriteSound("Data/Sound/fx.wav", ToneWav(0.2f));
    auto* music = Add<TNode_Music>("Music", "M");
    CopyName(music->startFile, "Data\\Sound\\start.wav");
    CopyName(music->loopFile, "Data\\Sound\\loop.wav");
    music->volume = 0.75f;
    auto* sound = Add<TNode_Sound>("Sound", "S");
    CopyName(sound->file, "Data\\Sound\\fx.wav");
    sound->is3D = false;
    sound->looped = true;
    sound->distance = 42.5f;
    sound->distToFall = 7.25f;
    sound->volume = 0.3f;
    sound->position = {1.0f, 2.0f, 3.0f};
    std::string first = (dir / "first.xml").string();
    std::string second = (dir / "second.xml").string();
    ASSERT_EQ(GetScene().Save(first.c_str()), 0);
    std::string text = testsupport::ReadFile(first);
    const char* musicProps = "          <Start val=\"Data\\Sound\\start.wav\">\r\n</Start>\r\n"
                             "          <Loop val=\"Data\\Sound\\loop.wav\">\r\n</Loop>\r\n"
                             "          <Volume val=\"0.750000\">\r\n</Volume>\r\n"
                             "        </Properties>\r\n";
    const char* soundProps = "          <SFX val=\"Data\\Sound\\fx.wav\">\r\n</SFX>\r\n"
                             "          <SND3D val=\"0\">\r\n</SND3D>\r\n"
                             "          <Looped val=\"1\">\r\n</Looped>\r\n"
                             "          <Distance val=\"42.500000\">\r\n</Distance>\r\n"
                             "          <DistToFall val=\"7.250000\">\r\n</DistToFall>\r\n"
                             "          <Volume val=\"0.300000\">\r\n</Volume>\r\n"
                             "        </Properties>\r\n";
    EXPECT_NE(text.find(musicProps), std::string::npos) << text;
    EXPECT_NE(text.find(soundProps), std::string::npos) << text;

    GetScene().Clear();
    ASSERT_EQ(GetScene().Load(first.c_str()), 0);
    ASSERT_EQ(GetScene().SceneObjects().size(), 2u);
    auto* loadedMusic = dynamic_cast<TNode_Music*>(GetScene().SceneObjects()[0]);
    auto* loadedSound = dynamic_cast<TNode_Sound*>(GetScene().SceneObjects()[1]);
    ASSERT_TRUE(loadedMusic && loadedSound);
    EXPECT_GE(loadedMusic->startStream, 0);
    EXPECT_GE(loadedMusic->loopStream, 0);
    EXPECT_EQ(loadedSound->sample, -1);
    ASSERT_EQ(GetScene().Save(second.c_str()), 0);
    EXPECT_EQ(testsupport::ReadFile(second), text);

    // A clone shares the streams and copies the settings, not the running sample.
    TNode* copy = loadedMusic->GetDesc().Clone(*loadedMusic);
    auto* musicCopy = dynamic_cast<TNode_Music*>(copy);
    ASSERT_NE(musicCopy, nullptr);
    EXPECT_EQ(musicCopy->loopStream, loadedMusic->loopStream);
    EXPECT_STREQ(musicCopy->startFile, loadedMusic->startFile);
    EXPECT_FLOAT_EQ(musicCopy->volume, 0.75f);
    copy->Release();
    delete copy;
}

TEST_F(SoundNodeTest, ASceneWithoutVolumeKeysPlaysAtVolumeOne)
{
    const char* scene = "<Scene><SceneObjects>"
                        "<Node><Type val=\"Music\"/><Properties><Loop val=\"Data\\Sound\\loop.wav\"/></Properties></Node>"
                        "<Node><Type val=\"Sound\"/><Properties><SFX val=\"Data\\Sound\\fx.wav\"/></Properties></Node>"
                        "</SceneObjects></Scene>";
    ASSERT_EQ(GetScene().LoadFromMemory(scene, std::strlen(scene)), 0);
    ASSERT_EQ(GetScene().SceneObjects().size(), 2u);
    auto* music = dynamic_cast<TNode_Music*>(GetScene().SceneObjects()[0]);
    auto* sound = dynamic_cast<TNode_Sound*>(GetScene().SceneObjects()[1]);
    ASSERT_TRUE(music && sound);
    EXPECT_FLOAT_EQ(music->volume, 1.0f);
    EXPECT_FLOAT_EQ(sound->volume, 1.0f);
    EXPECT_TRUE(sound->is3D);
    EXPECT_FALSE(sound->looped);
    EXPECT_FLOAT_EQ(sound->distance, 30.0f);
    EXPECT_FLOAT_EQ(sound->distToFall, 10.0f);
    // The files are missing: the nodes stay silent through a whole run.
    EXPECT_EQ(music->loopStream, -1);
    GetScene().Start();
    EXPECT_EQ(sound->sample, -1);
    EXPECT_LT(RunScene(4096).Rms(), 1e-6);
}

} // namespace
} // namespace voxra::soundtest
