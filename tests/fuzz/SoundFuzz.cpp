// libFuzzer target over the sound loaders: each input is one file of an in-memory media
// archive, loaded as a sample (as is and folded to mono for 3D) and as a stream, which then plays
// through a loopback device while the decoder thread reads it to its end.
#include "archive/RarWriter.h"
#include "platform/audio/AudioDevice.h"
#include "render/ResourcePath.h"
#include "sound/SoundSystem.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// libsndfile keeps the Vorbis header it began reading when an OGG file turns out malformed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

namespace {

using namespace voxra::platform;

// One loopback device for the whole run (opening one per input costs far more than the input),
// lent to each input's sound system through this stand-in, which does not own it.
class LentDevice final : public AudioDevice {
public:
    explicit LentDevice(AudioDevice& d) : d(d) {}
    bool IsSilent() const override { return d.IsSilent(); }
    const std::string& Name() const override { return d.Name(); }
    AudioBuffer CreateBuffer() override { return d.CreateBuffer(); }
    bool FillBuffer(AudioBuffer b, const int16_t* pcm, size_t frames, int channels, int rate) override
    {
        return d.FillBuffer(b, pcm, frames, channels, rate);
    }
    void DeleteBuffer(AudioBuffer b) override { d.DeleteBuffer(b); }
    AudioSource CreateSource() override { return d.CreateSource(); }
    void DeleteSource(AudioSource s) override { d.DeleteSource(s); }
    void SetSourceBuffer(AudioSource s, AudioBuffer b) override { d.SetSourceBuffer(s, b); }
    void QueueBuffers(AudioSource s, const AudioBuffer* b, int n) override { d.QueueBuffers(s, b, n); }
    int UnqueueProcessed(AudioSource s, AudioBuffer* out, int max) override { return d.UnqueueProcessed(s, out, max); }
    int QueuedCount(AudioSource s) override { return d.QueuedCount(s); }
    void Play(AudioSource s) override { d.Play(s); }
    void Stop(AudioSource s) override { d.Stop(s); }
    bool IsPlaying(AudioSource s) override { return d.IsPlaying(s); }
    void SetLooping(AudioSource s, bool loop) override { d.SetLooping(s, loop); }
    void SetGain(AudioSource s, float g) override { d.SetGain(s, g); }
    void SetPitch(AudioSource s, float p) override { d.SetPitch(s, p); }
    void SetPan(AudioSource s, float pan, int channels) override { d.SetPan(s, pan, channels); }
    void SetPlacement(AudioSource s, bool relative, const float p[3], const float v[3]) override
    {
        d.SetPlacement(s, relative, p, v);
    }
    void SetPosition(AudioSource s, const float p[3], const float v[3]) override { d.SetPosition(s, p, v); }
    void SetDistances(AudioSource s, float r, float m) override { d.SetDistances(s, r, m); }
    void SetCone(AudioSource s, float i, float o, float g) override { d.SetCone(s, i, o, g); }
    void SetListenerGain(float g) override { d.SetListenerGain(g); }
    void SetRolloffScale(float f) override { d.SetRolloffScale(f); }
    bool Render(float* out, size_t frames) override { return d.Render(out, frames); }

private:
    AudioDevice& d;
};

AudioDevice& Loopback()
{
    static AudioDevice* device = [] {
        std::string why;
        auto d = OpenLoopbackAudioDevice(22050, why);
        if (!d)
            __builtin_trap();
        return d.release(); // kept for the whole run
    }();
    return *device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace voxra;
    using voxra::platform::AudioDevice;
    static const char* kName = "Data\\Sound\\fuzz.snd";
    std::vector<RarEntry> entries = {{"Data/Sound/fuzz.snd", std::vector<uint8_t>(data, data + size)}};
    std::vector<uint8_t> archive;
    std::string error;
    RarWriteOptions stored;
    stored.compress = false;
    if (!WriteRarArchive(entries, stored, archive, error))
        return 0;
    SetResourceArchive(MediaArchive{archive.data(), static_cast<uint32_t>(archive.size())});

    AudioDevice& mixer = Loopback();
    // A system of its own per input: streams are never freed, and sources are few.
    SoundSystem sound;
    sound.useArchive = true;
    sound.InitWithDevice(std::make_unique<LentDevice>(mixer));
    int flat = sound.LoadSample(kName, 0);
    int placed = sound.LoadSample(kName, kSound3D);
    int stream = sound.LoadStream(kName, 0);
    sound.PlaySample(flat, false);
    sound.PlaySample(placed, true);
    sound.SetSamplePosition(placed, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    sound.PlayStream(stream, false);
    std::vector<float> mix(4096 * 2);
    for (int round = 0; round < 64 && sound.IsStreamPlaying(stream); ++round) {
        sound.WaitForDecoder();
        sound.Update();
        mixer.Render(mix.data(), 4096);
    }
    sound.FreeSample(flat);
    sound.FreeSample(placed);
    sound.Unload();
    SetResourceArchive(MediaArchive{});
    return 0;
}
