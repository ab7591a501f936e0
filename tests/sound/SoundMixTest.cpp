// What the listener hears, mixed by the loopback device: the master volume, the pan rule, a
// playing sample left alone, the end of a stream reported on the main thread, and streams that
// ran dry carrying on.
#include "sound/SoundFixture.h"

namespace voxra::soundtest {
namespace {

class SoundMixTest : public LoopbackFixture {};

TEST_F(SoundMixTest, MasterVolumeScalesEverythingAndTheGlobalVolumesTheirOwnKind)
{
    WriteSound("Data/Sound/tone.wav", ToneWav(2.0f));
    int sample = Sound().LoadSample("Data\\Sound\\tone.wav", 0);
    int stream = Sound().LoadStream("Data\\Sound\\tone.wav", 0);
    ASSERT_GE(sample, 0);
    ASSERT_GE(stream, 0);
    enum Knob { Master, StreamVolume, SampleVolume };
    struct Case {
        bool useStream;
        Knob knob;
        int volume;
        double expected;
    } cases[] = {
        {false, Master, 50, 0.5},      {false, Master, 20, 0.2},     {true, Master, 50, 0.5},
        {true, Master, 0, 0.0},        {true, StreamVolume, 40, 0.4}, {false, StreamVolume, 40, 1.0},
        {false, SampleVolume, 30, 0.3}, {true, SampleVolume, 30, 1.0},
    };
    auto set = [&](Knob knob, int volume) {
        if (knob == Master)
            Sound().SetMasterVolume(volume);
        else if (knob == StreamVolume)
            Sound().SetStreamVolume(volume);
        else
            Sound().SetSampleVolume(volume);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.useStream ? "stream" : "sample") << ", knob " << c.knob << " at "
                                        << c.volume);
        auto play = [&] {
            Sound().StopSample(sample);
            Sound().StopStream(stream);
            if (c.useStream)
                Sound().PlayStream(stream, true);
            else
                Sound().PlaySample(sample, true);
        };
        set(c.knob, 100);
        play();
        double full = Render(8192).Rms(-1, 2048, 8192);
        // Set while playing: the change reaches what plays now.
        set(c.knob, c.volume);
        double scaled = Render(8192).Rms(-1, 2048, 8192);
        set(c.knob, 100);
        ASSERT_GT(full, 0.05);
        EXPECT_NEAR(scaled / full, c.expected, 0.02);
    }
}

TEST_F(SoundMixTest, PanMinusOneKeepsThePanAndMinusTwoSetsIt)
{
    WriteSound("Data/Sound/tone.wav", ToneWav(1.0f));
    int sample = Sound().LoadSample("Data\\Sound\\tone.wav", 0);
    ASSERT_GE(sample, 0);
    auto leftToRight = [&] {
        Sound().StopSample(sample);
        Sound().PlaySample(sample, false);
        Mix m = Render(4096);
        return m.Rms(0) / std::max(m.Rms(1), 1e-9);
    };
    EXPECT_NEAR(leftToRight(), 1.0, 0.05);
    Sound().SetSampleInfo(sample, -1, -1, 100);
    double right = leftToRight();
    EXPECT_LT(right, 0.05);
    Sound().SetSampleInfo(sample, -1, -1, -1);
    EXPECT_NEAR(leftToRight(), right, 0.01) << "pan -1 must leave the pan alone";
    Sound().SetSampleInfo(sample, -1, -1, -100);
    EXPECT_GT(leftToRight(), 20.0);
    Sound().SetSampleInfo(sample, -1, -1, -2);
    double slight = leftToRight();
    EXPECT_GT(slight, 1.0) << "pan -2 is the slightest pan to the left";
    EXPECT_LT(slight, 1.2);
}

TEST_F(SoundMixTest, PlayingASampleThatPlaysDoesNotRestartIt)
{
    // 0.25 s of tone, then 0.25 s of silence: a restart would bring the tone back.
    WriteSound("Data/Sound/blip.wav", MakeWav(kRate / 2, 1, [](int f, int) {
                   return f < kRate / 4 ? 0.5f * std::sin(float(f) * 0.0627f) : 0.0f;
               }));
    int sample = Sound().LoadSample("Data\\Sound\\blip.wav", 0);
    ASSERT_GE(sample, 0);
    Sound().PlaySample(sample, false);
    EXPECT_GT(Render(kRate / 8).Rms(), 0.1);
    Render(kRate / 4); // into the silent half
    ASSERT_TRUE(Sound().IsSamplePlaying(sample));
    Sound().PlaySample(sample, false);
    EXPECT_LT(Render(kRate / 16).Rms(), 1e-4);
    // Once it has ended, playing starts it again.
    Render(kRate / 4);
    EXPECT_FALSE(Sound().IsSamplePlaying(sample));
    Sound().PlaySample(sample, false);
    EXPECT_GT(Render(kRate / 8).Rms(), 0.1);
}

struct EndRecord {
    int calls = 0;
    int stream = -1;
    std::thread::id thread;
};

void RecordEnd(int stream, void* user)
{
    auto* r = static_cast<EndRecord*>(user);
    ++r->calls;
    r->stream = stream;
    r->thread = std::this_thread::get_id();
    // The table grows inside the callback, as a node loading another piece would make it.
    for (int i = 0; i < 8; ++i)
        GetSoundSystem().LoadStream(("Data\\Sound\\more" + std::to_string(i) + ".wav").c_str(), 0);
}

TEST_F(SoundMixTest, StreamEndCallbackRunsOnceOnTheMainThreadAndCanBeCleared)
{
    WriteSound("Data/Sound/short.wav", ToneWav(0.5f));
    for (int i = 0; i < 8; ++i)
        WriteSound("Data/Sound/more" + std::to_string(i) + ".wav", ToneWav(0.1f));
    // Longer than the blocks decoded at loading, so the decoder thread supplies the rest.
    WriteSound("Data/Sound/long.wav", ToneWav(1.0f));
    int stream = Sound().LoadStream("Data\\Sound\\long.wav", 0);
    ASSERT_GE(stream, 0);
    int streams = Sound().StreamCount();
    EndRecord record;
    Sound().SetStreamEndCallback(stream, kStreamSyncEnd, &RecordEnd, &record);
    Sound().PlayStream(stream, false);
    Mix m = Render(kRate * 3 / 2);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.stream, stream);
    EXPECT_EQ(record.thread, std::this_thread::get_id());
    EXPECT_FALSE(Sound().IsStreamPlaying(stream));
    EXPECT_EQ(Sound().StreamCount(), streams + 8);
    // The whole second was played, without a hole.
    for (size_t at = 0; at + 4410 <= size_t(kRate); at += 4410)
        EXPECT_GT(m.Rms(-1, at, at + 4410), 0.2) << "at frame " << at;

    // A callback that belongs to someone else is kept; one that is cleared is never called.
    Sound().ClearStreamEndCallback(stream, nullptr);
    Sound().PlayStream(stream, false);
    Render(kRate * 3 / 2);
    EXPECT_EQ(record.calls, 2);
    Sound().ClearStreamEndCallback(stream, &record);
    Sound().PlayStream(stream, false);
    Render(kRate * 3 / 2);
    EXPECT_EQ(record.calls, 2);
    // Stopping is not ending.
    Sound().SetStreamEndCallback(stream, kStreamSyncEnd, &RecordEnd, &record);
    Sound().PlayStream(stream, false);
    Render(4096);
    Sound().StopStream(stream);
    Render(kRate);
    EXPECT_EQ(record.calls, 2);
}

TEST_F(SoundMixTest, ALoopingStreamRunsPastItsEndAndAStarvedOneResumes)
{
    WriteSound("Data/Sound/loop.wav", ToneWav(0.3f));
    int stream = Sound().LoadStream("Data\\Sound\\loop.wav", kSoundLoop);
    ASSERT_GE(stream, 0);
    Sound().PlayStream(stream, true);
    Mix m = Render(kRate * 2);
    for (size_t at = 0; at + 4410 <= m.Frames(); at += 4410)
        EXPECT_GT(m.Rms(-1, at, at + 4410), 0.2) << "at frame " << at;
    EXPECT_TRUE(Sound().IsStreamPlaying(stream));

    // Mixing on without the main loop's refills lets the queue run dry; the next Update goes on.
    std::vector<float> dry(size_t(kRate) * 2);
    loopback->Render(dry.data(), kRate);
    Mix after = Render(kRate / 2);
    EXPECT_GT(after.Rms(-1, 4096, after.Frames()), 0.2);
}

} // namespace
} // namespace voxra::soundtest
