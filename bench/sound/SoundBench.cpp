// Sound benchmarks (Google Benchmark), mixed by a loopback device in place of the audio thread:
//   BM_SceneFrame: the main thread's share of one 60 Hz frame of a running scene holding one
//     Music node (the generated ambient loop, OGG) and sixteen looping 3D Sound nodes: the
//     scene's Update (each Sound node places its sample and sets its gain) and the sound
//     system's Update (refilling the stream, end callbacks). The mix itself is not timed.
//   BM_InlineDecode: the peer, decoding the same frame's 735 frames of that music on the
//     calling thread, which is what the main thread would pay without the decoder thread.
// The ratio of the two medians is printed at the end. Run from anywhere: the data is read from
// the source tree's data folder.
#include "nodes/NodeTypes.h"
#include "nodes/TNode_Music.h"
#include "nodes/TNode_Sound.h"
#include "core/FileIO.h"
#include "core/Text.h"
#include "platform/audio/AudioDevice.h"
#include "scene/Scene.h"
#include "sound/SoundSystem.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace voxra;

constexpr int kRate = 44100;
constexpr int kFrameSamples = kRate / 60;

void BM_SceneFrame(benchmark::State& state)
{
    std::string why;
    auto device = platform::OpenLoopbackAudioDevice(kRate, why);
    if (!device) {
        state.SkipWithError(why.c_str());
        return;
    }
    platform::AudioDevice* mixer = device.get();
    SoundSystem& sound = GetSoundSystem();
    sound.InitWithDevice(std::move(device));
    Scene& scene = GetScene();
    scene.Clear();
    auto* music = static_cast<TNode_Music*>(CreateNode("Music"));
    CopyName(music->loopFile, "Data\\Sound\\Ambient.ogg");
    // The property table's fields are set by hand; loading then opens the stream.
    music->LoadProperties(TiXmlElement("Properties"));
    scene.SceneObjects().push_back(music);
    for (int i = 0; i < 16; ++i) {
        auto* s = static_cast<TNode_Sound*>(CreateNode("Sound"));
        CopyName(s->file, i % 2 ? "Data\\Sound\\Hum.wav" : "Data\\Sound\\Chime.ogg");
        s->looped = true;
        s->position = {float(i % 4) * 8.0f - 12.0f, 0.0f, float(i / 4) * 8.0f - 12.0f};
        scene.SceneObjects().push_back(s);
    }
    SceneCamera = {};
    scene.Start();
    if (music->loopStream < 0 || !sound.IsStreamPlaying(music->loopStream)) {
        state.SkipWithError("the music did not load");
        return;
    }
    std::vector<float> mix(size_t(kFrameSamples) * 2);
    float turn = 0.0f;
    for (auto _ : state) {
        // The camera turns, so every Sound node's direction changes each frame.
        turn += 1.0f;
        SceneCamera.alpha = turn;
        auto t0 = std::chrono::steady_clock::now();
        scene.Update(1.0f / 60.0f);
        sound.Update();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        mixer->Render(mix.data(), kFrameSamples);
        sound.WaitForDecoder();
    }
    bool playing = sound.IsStreamPlaying(music->loopStream);
    scene.Stop();
    scene.Clear();
    sound.Unload();
    if (!playing)
        state.SkipWithError("the music stopped");
}

void BM_InlineDecode(benchmark::State& state)
{
    std::vector<uint8_t> bytes;
    std::string error;
    std::string path = std::string(VOXRA_SOURCE_DIR) + "/data/Sound/Ambient.ogg";
    if (!ReadWholeFile(path, bytes, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto decoder = platform::AudioDecoder::Open(std::move(bytes), false, error);
    if (!decoder) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<int16_t> pcm(size_t(kFrameSamples) * 2);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        int64_t got = decoder->Read(pcm.data(), kFrameSamples);
        if (got < kFrameSamples) {
            decoder->Rewind();
            decoder->Read(pcm.data() + got * 2, kFrameSamples - got);
        }
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        benchmark::DoNotOptimize(pcm.data());
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio()
    {
        auto a = times.find("BM_SceneFrame/iterations:3000/manual_time");
        auto b = times.find("BM_InlineDecode/manual_time");
        if (a == times.end() || b == times.end())
            return;
        double frame = Median(a->second), peer = Median(b->second);
        std::printf("\nmain thread per frame: %.4f ms (target < 0.2 ms); decoding that frame's music inline: %.4f ms;"
                    " ratio %.2f\n",
                    frame / 1000.0, peer / 1000.0, peer > 0.0 ? frame / peer : 0.0);
    }

private:
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    std::map<std::string, std::vector<double>> times; // microseconds per iteration
};

} // namespace

BENCHMARK(BM_SceneFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_InlineDecode)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Stored names start with the Data folder; the source tree's is "data", matched in any case.
    std::error_code ec;
    std::filesystem::current_path(VOXRA_SOURCE_DIR, ec);
    RegisterBuiltinNodeTypes();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
