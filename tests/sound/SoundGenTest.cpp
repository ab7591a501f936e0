// The sound generator: every file it writes decodes as what the data needs (the music in stereo,
// the effects in mono), and the loops it makes join up with themselves without a click.
#include "core/FileIO.h"
#include "platform/audio/AudioDevice.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace voxra {
namespace {

std::vector<int16_t> Decode(const std::filesystem::path& path, int& channels, int& rate)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadWholeFile(path.string(), bytes, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    auto decoder = platform::AudioDecoder::Open(std::move(bytes), false, error);
    if (!decoder) {
        ADD_FAILURE() << path << ": " << error;
        return {};
    }
    EXPECT_FALSE(decoder->Truncated());
    channels = decoder->Channels();
    rate = decoder->Rate();
    std::vector<int16_t> pcm(size_t(decoder->DeclaredFrames()) * size_t(channels));
    EXPECT_EQ(decoder->Read(pcm.data(), decoder->DeclaredFrames()), decoder->DeclaredFrames());
    return pcm;
}

TEST(SoundGenerator, WritesEveryFileAndTheLoopsHaveNoSeam)
{
    testsupport::TempDir dir;
    ASSERT_EQ(testsupport::RunProgram(std::filesystem::path(VOXRA_BIN_DIR) / "voxra-soundgen", {"Sound"}, dir.Path(),
                                      dir / "out.txt"),
              0)
        << testsupport::ReadFile(dir / "out.txt");
    struct Case {
        const char* file;
        int channels;
        double seconds;
        bool loops;
    } cases[] = {
        {"Ambient.ogg", 2, 16.0, true}, {"Start.ogg", 2, 6.0, false}, {"Chime.ogg", 1, 2.5, false},
        {"Drip.wav", 1, 0.35, false},   {"Hum.wav", 1, 2.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        int channels = 0, rate = 0;
        std::vector<int16_t> pcm = Decode(dir / "Sound" / c.file, channels, rate);
        ASSERT_FALSE(pcm.empty());
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(rate, 44100);
        size_t frames = pcm.size() / size_t(channels);
        EXPECT_NEAR(double(frames) / rate, c.seconds, 0.01);
        int peak = 0;
        for (int16_t v : pcm)
            peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 8000) << "audible";
        EXPECT_LT(peak, 32000) << "not clipped";
        if (!c.loops)
            continue;
        // The step from the last frame back to the first is no larger than the largest step
        // inside the sound (lossy coding adds a little).
        int largest = 0;
        for (size_t f = 1; f < frames; ++f)
            for (int ch = 0; ch < channels; ++ch)
                largest = std::max(largest, std::abs(pcm[f * channels + ch] - pcm[(f - 1) * channels + ch]));
        for (int ch = 0; ch < channels; ++ch)
            EXPECT_LE(std::abs(pcm[ch] - pcm[(frames - 1) * channels + ch]), largest * 1.2) << "channel " << ch;
    }
}

} // namespace
} // namespace voxra
