// What the sound tests share: WAV files written by hand, a working folder with a Data/Sound
// folder, the process's sound system on a loopback device that mixes into memory, and levels
// measured on what it mixed.
#pragma once
#include "core/Log.h"
#include "platform/audio/AudioDevice.h"
#include "sound/SoundSystem.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace voxra::soundtest {

constexpr int kRate = 44100;

inline void Put16(std::string& s, uint32_t v)
{
    s.push_back(char(v & 0xFF));
    s.push_back(char((v >> 8) & 0xFF));
}
inline void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A 16-bit PCM WAV file; `sample(frame, channel)` gives values in -1..1.
inline std::string MakeWav(int frames, int channels, const std::function<float(int, int)>& sample, int rate = kRate)
{
    std::string data;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            Put16(data, uint16_t(int16_t(std::lrint(sample(f, c) * 32767.0f))));
    std::string s = "RIFF";
    Put32(s, uint32_t(36 + data.size()));
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, uint32_t(channels));
    Put32(s, uint32_t(rate));
    Put32(s, uint32_t(rate * channels * 2));
    Put16(s, uint32_t(channels * 2));
    Put16(s, 16);
    s += "data";
    Put32(s, uint32_t(data.size()));
    return s + data;
}

// A steady sine of the given amplitude.
inline std::string ToneWav(float seconds, float hz = 440.0f, float amplitude = 0.5f, int channels = 1)
{
    return MakeWav(int(seconds * kRate), channels, [=](int f, int) {
        return amplitude * std::sin(2.0f * std::numbers::pi_v<float> * hz * float(f) / float(kRate));
    });
}

// Interleaved stereo floats as the loopback device mixes them.
struct Mix {
    std::vector<float> v;
    size_t Frames() const { return v.size() / 2; }
    // Root mean square of one channel (0 left, 1 right, -1 both) over frames [from, to).
    double Rms(int channel, size_t from, size_t to) const
    {
        to = std::min(to, Frames());
        double sum = 0.0;
        size_t n = 0;
        for (size_t f = from; f < to; ++f)
            for (int c = 0; c < 2; ++c)
                if (channel < 0 || channel == c) {
                    sum += double(v[f * 2 + c]) * double(v[f * 2 + c]);
                    ++n;
                }
        return n ? std::sqrt(sum / double(n)) : 0.0;
    }
    double Rms(int channel = -1) const { return Rms(channel, 0, Frames()); }
};

class LoopbackFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "Data/Sound");
        std::string why;
        auto device = platform::OpenLoopbackAudioDevice(kRate, why);
        if (!device)
            GTEST_SKIP() << "no loopback device: " << why;
        loopback = device.get();
        Sound().InitWithDevice(std::move(device));
        ASSERT_TRUE(Sound().IsAvailable());
    }
    void TearDown() override
    {
        Sound().Unload();
        Sound().SetMasterVolume(100);
        Sound().SetStreamVolume(100);
        Sound().SetSampleVolume(100);
        Sound().useArchive = false;
    }

    static SoundSystem& Sound() { return GetSoundSystem(); }

    void WriteSound(const std::string& name, const std::string& bytes) { testsupport::WriteFile(dir / name, bytes); }

    // Mixes `frames` frames, stepping the main loop (the sound system's Update, after the decoder
    // has caught up) every `step` frames, and calling `perStep` before each step's mix.
    Mix Render(size_t frames, size_t step = 1024, const std::function<void()>& perStep = {})
    {
        Mix mix;
        mix.v.resize(frames * 2);
        for (size_t done = 0; done < frames;) {
            if (perStep)
                perStep();
            Sound().WaitForDecoder();
            Sound().Update();
            size_t n = std::min(step, frames - done);
            loopback->Render(mix.v.data() + done * 2, n);
            done += n;
        }
        return mix;
    }

    testsupport::TempDir dir{true};
    platform::AudioDevice* loopback = nullptr; // owned by the sound system
};

} // namespace voxra::soundtest
