// libFuzzer target over the sound loaders: each input is one file of an in-memory media
// archive, loaded as a sample (as is and folded to mono for 3D) and as a stream, which then plays
// through a loopback device while the decoder thread reads it to its end.
#include "archive/RarWriter.h"
#include "platform/audio/AudioDevice.h"
#include "render/ResourcePath.h"
#include "sound/SoundSystem.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// libsndfile keeps the Vorbis header it began reading when an OGG file turns out malformed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace voxra;
    static const char* kName = "Data\\Sound\\fuzz.snd";
    std::vector<RarEntry> entries = {{"Data/Sound/fuzz.snd", std::vector<uint8_t>(data, data + size)}};
    std::vector<uint8_t> archive;
    std::string error;
    RarWriteOptions stored;
    stored.compress = false;
    if (!WriteRarArchive(entries, stored, archive, error))
        return 0;
    SetResourceArchive(MediaArchive{archive.data(), static_cast<uint32_t>(archive.size())});

    std::string why;
    auto device = platform::OpenLoopbackAudioDevice(22050, why);
    if (!device)
        __builtin_trap();
    platform::AudioDevice* mixer = device.get();
    // A system of its own per input: streams are never freed, and sources are few.
    SoundSystem sound;
    sound.useArchive = true;
    sound.InitWithDevice(std::move(device));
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
        mixer->Render(mix.data(), 4096);
    }
    sound.FreeSample(flat);
    sound.FreeSample(placed);
    sound.Unload();
    SetResourceArchive(MediaArchive{});
    return 0;
}
