// The per-frame cost of skinned models: for 50 instances of a 37-bone model (Testwuson's size:
// clips of 37 keys per bone), Update, ComputePose and the upload of the skinning matrices to
// the compiled "Simple_Anim" vertex shader, reported in ns per bone. Measured playing steadily
// and while cross-fading (every instance just made a transition); the peer, timed in the same
// run, only copies and uploads the same matrices. At exit the ratios to the peer are printed.
//   voxra_bench_anim [benchmark options]
#include "anim/AnimGraph.h"
#include "core/Text.h"
#include "render/ShaderManager.h"
#include "support/HeadlessDevice.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace voxra;

// Report counts kInstances × kBones bones per iteration: 50 × 37 = 1850.
constexpr int kInstances = 50;
constexpr int kBones = 37;

// Builds one clip of kBones tracks. Each bone's parent is the bone before it, and bone 0 gets -1,
// so the bones form one chain. Keys fall every 100 from 0 to 3600 inclusive, which gives 3600 /
// 100 + 1 = 37 keys per track.
EsaClip WalkClip()
{
    EsaClip clip;
    clip.length = 3600;
    clip.interval = 100;
    clip.tracks.resize(kBones);
    for (int b = 0; b < kBones; ++b) {
        CopyName(clip.tracks[size_t(b)].name, ("Bone" + std::to_string(b)).c_str());
        clip.tracks[size_t(b)].parent = b - 1;
        for (int32_t t = 0; t <= clip.length; t += clip.interval) {
            // The phase depends on both time and bone index, so no two bones share keys. The
            // position traces a circle of radius 1 in x and z at height b × 0.1.
            float a = float(t) * 0.002f + float(b);
            clip.tracks[size_t(b)].positions.push_back({t, {std::sin(a), float(b) * 0.1f, std::cos(a)}});
            clip.tracks[size_t(b)].rotations.push_back(
                {t, QuaternionRotationAxis(Vec3Normalize({1.0f, float(b), 0.5f}), a)});
        }
    }
    return clip;
}

struct Setup {
    // The order matters: the shaders are copied and the working directory is moved into the
    // temporary folder before the shader manager is initialised and the shaders are looked up. Any
    // failure here is seen later only through Ok().
    Setup()
    {
        // The shaders are read from "Data\Shaders" below the working directory.
        std::filesystem::path dir = std::filesystem::temp_directory_path() / ("voxra-bench-anim-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir / "Data");
        // overwrite_existing lets a leftover folder with the same process id be reused rather than
        // make the copy throw.
        std::filesystem::copy(std::filesystem::path(VOXRA_SOURCE_DIR) / "data/Shaders", dir / "Data/Shaders",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(dir);
        device = std::make_unique<testsupport::HeadlessDevice>(64, 64);
        ShaderManager& shaders = GetShaderManager();
        shaders.Init(device->Window());
        vertex = shaders.FindVertexShader("Simple_Anim");
        pixel = shaders.FindPixelShader("Simple");
        // Ok() later requires that a vertex shader is bound after this call.
        shaders.SetShaders(&vertex, &pixel);
        EsaClip clip = WalkClip();
        for (int i = 0; i < kInstances; ++i) {
            auto g = std::make_unique<TAnimGraph>();
            g->AddClip("walk.esa", "", clip);
            g->AddClip("run.esa", "", clip);
            AnimNode walk, run;
            CopyName(walk.name, "Walk");
            walk.sequence = 0;
            walk.looped = true;
            CopyName(run.name, "Run");
            run.sequence = 1;
            run.looped = true;
            g->nodes = {walk, run};
            for (int b = 0; b < kBones; ++b) {
                // The bind pose lifts bone b by b × 0.1, the same height its clip keys use. The
                // inverse is computed rather than written by hand.
                Matrix bind = MatrixTranslation(0.0f, float(b) * 0.1f, 0.0f), inverse;
                MatrixInverse(inverse, bind);
                g->SetBindPose(b, bind, inverse);
            }
            g->Play(0);
            // Start times are staggered so the instances sample different keys. Instance 10 starts
            // at 710, and instance 49 starts at 3479 (49 × 71 = 3479, which is below 3600).
            g->time = i * 71 % 3600;
            graphs.push_back(std::move(g));
        }
        // The process leaves the folder before remove_all deletes it.
        std::filesystem::current_path(dir.parent_path());
        std::filesystem::remove_all(dir);
    }
    // Both benchmarks skip with an error unless the device came up, Simple_Anim was found (index
    // >= 0) and a vertex shader is bound.
    bool Ok() const { return device->Ok() && vertex.index >= 0 && GetShaderManager().HasBoundVertexShader(); }

    std::unique_ptr<testsupport::HeadlessDevice> device;
    VertexShaderRef vertex;
    PixelShaderRef pixel;
    std::vector<std::unique_ptr<TAnimGraph>> graphs;
    // This is scratch space for Upload. Only the first kBones entries are filled, so kShaderBones
    // must be at least kBones.
    Matrix upload[kShaderBones];
};

// Built on first call and never deleted. Both benchmarks share these graphs, so their play time
// and blend state carry over from one benchmark to the next.
Setup& Instances()
{
    static Setup* setup = new Setup();
    return *setup;
}

// Copies each bone's SkinningMatrix into the scratch array, then uploads all kBones of them to
// "Bones" in one call. Both benchmarks go through here, so the peer's time is exactly the
// copy-and-upload share.
void Upload(Setup& s, const TAnimGraph& g)
{
    for (int b = 0; b < kBones; ++b)
        s.upload[b] = g.SkinningMatrix(b);
    GetShaderManager().SetMatrixArray(s.vertex, "Bones", s.upload, kBones);
}

// kIsRate divides the value by elapsed seconds and kInvert flips the result, which gives seconds
// per bone × 1e9, that is ns per bone. Example: 1000 iterations make 1.85e6 bones, so the value is
// 1.85e-3. Over 0.37 s that is a rate of 0.005, inverted to 200 ns per bone.
void Report(benchmark::State& state)
{
    state.counters["ns_per_bone"] = benchmark::Counter(double(kInstances * kBones) * double(state.iterations()) / 1e9,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PoseAndUpload(benchmark::State& state)
{
    Setup& s = Instances();
    if (!s.Ok()) {
        state.SkipWithError("no headless device or no Simple_Anim shader");
        return;
    }
    // Arg(0) runs steady playback and Arg(1) runs with a cross-fade.
    const bool fading = state.range(0) != 0;
    for (auto _ : state) {
        for (auto& g : s.graphs) {
            if (fading && g->blendRemaining <= 0.0f) {
                // A transition every time the last one finished: the pose is always a blend.
                g->blendTotal = g->blendRemaining = 10.0f;
                for (AnimBone& b : g->bones) {
                    b.blendFromRotation = QuaternionRotationAxis({0.0f, 1.0f, 0.0f}, 0.3f);
                    b.blendFromTranslation = {0.1f, 0.2f, 0.3f};
                }
            }
            // Time must advance before ComputePose, and the pose must be computed before Upload,
            // so that this frame's matrices are the ones sent.
            g->Update(1.0f / 60.0f);
            g->ComputePose();
            Upload(s, *g);
        }
    }
    Report(state);
}
BENCHMARK(BM_PoseAndUpload)->Arg(0)->Arg(1)->ArgName("crossfade");

void BM_UploadOnly(benchmark::State& state)
{
    Setup& s = Instances();
    if (!s.Ok()) {
        state.SkipWithError("no headless device or no Simple_Anim shader");
        return;
    }
    for (auto _ : state)
        for (auto& g : s.graphs)
            Upload(s, *g);
    Report(state);
}
BENCHMARK(BM_UploadOnly);

// The console output is unchanged. Only per-repetition runs are kept, not aggregates, keyed by the
// full name including the crossfade argument, so a later repetition replaces an earlier one.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            auto it = r.counters.find("ns_per_bone");
            if (it != r.counters.end() && r.run_type == Run::RT_Iteration)
                perBone[r.benchmark_name()] = it->second;
        }
    }
    std::map<std::string, double> perBone;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Nothing is printed unless the peer ran and gave a positive value. Every other kept benchmark
    // is divided by it.
    auto peer = reporter.perBone.find("BM_UploadOnly");
    if (peer != reporter.perBone.end() && peer->second > 0.0)
        for (const auto& [name, ns] : reporter.perBone)
            if (name != peer->first)
                std::printf("%s: %.1f ns per bone, %.2f x the upload alone (%.1f ns per bone)\n", name.c_str(), ns,
                            ns / peer->second, peer->second);
    benchmark::Shutdown();
    return 0;
}
