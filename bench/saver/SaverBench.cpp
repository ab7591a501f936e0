// Saver benchmarks (Google Benchmark), headless on the EGL device:
//   (1) start to first frame: the shell's whole start (windows, device and services, loading
//       screen, overlay glyphs, Data\Scene.xml) up to the first presented frame of the scene,
//       against (2) decoding every file of the same archive once, its peer in the same run;
//   (3) the floor under (1): a bare window, the device and its services and one cleared frame;
//   (4) frame time of the running scene: median and 95th percentile over 200 frames.
//   voxra_bench_saver [--archive FILE] [benchmark flags]   (default: the hack's media.rar, which
//   carries the sample scene; the nodes counter says how many nodes and modifiers it loaded)
// At exit it prints start/decode as a ratio of the best repetitions (the aim is within 2x).
#include "app/EngineServices.h"
#include "archive/MediaArchive.h"
#include "nodes/NodeTypes.h"
#include "render/BufferPool.h"
#include "render/Mesh.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "render/RenderDevice.h"
#include "platform/Window.h"
#include "saver/CSSWrapper.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> archiveBytes;
double bestStart = 0, bestDecode = 0, bestDevice = 0;

voxra::MediaArchive Archive() { return {archiveBytes.data(), uint32_t(archiveBytes.size())}; }

// The shell with a clock on its first presented frame and on every frame after it.
class TimedSaver : public voxra::CSSWrapper {
public:
    using CSSWrapper::CSSWrapper;
    void Render() override
    {
        CSSWrapper::Render();
        frames.push_back(Clock::now());
        nodes = voxra::GetScene().CountNodes();
    }
    // Where the start's time goes: the device made, the loading screen shown, the glyphs loaded.
    void SetupRenderStates() override
    {
        deviceMade = Clock::now();
        CSSWrapper::SetupRenderStates();
    }
    void ShowLoadingScreen() override
    {
        CSSWrapper::ShowLoadingScreen();
        loadingShown = Clock::now();
    }
    void AfterOverlayTextures() override { glyphsLoaded = Clock::now(); }
    std::vector<Clock::time_point> frames;
    Clock::time_point deviceMade, loadingShown, glyphsLoaded;
    int nodes = 0;
};

voxra::SaverCommand Command(int frames)
{
    voxra::SaverCommand c;
    c.runMode = voxra::kRunSaver;
    c.headless = true;
    c.frames = frames;
    return c;
}

// One saver start per process is the product's case; the bench starts it again and again, so the
// resource caches (whose GL names died with the last device) are emptied between the runs.
void ForgetResources()
{
    voxra::GetMeshManager().ResetForTests();
    voxra::GetShaderManager().ResetForTests();
    voxra::GetTextureManager().ResetForTests();
    voxra::GetBufferPool().ResetForTests();
}

void Keep(double& best, double seconds) { best = best == 0 ? seconds : std::min(best, seconds); }

void BM_StartToFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        voxra::platform::InitDisplay(voxra::platform::DisplayBackend::Headless);
        auto start = Clock::now();
        TimedSaver saver(Archive());
        saver.CreateSaverWindow(Command(1));
        saver.RunSaver();
        if (saver.frames.empty()) {
            state.SkipWithError("no frame was presented");
            break;
        }
        auto ms = [](Clock::time_point a, Clock::time_point b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        state.counters["device_ms"] = ms(start, saver.deviceMade);
        state.counters["loading_ms"] = ms(saver.deviceMade, saver.loadingShown);
        state.counters["glyphs_ms"] = ms(saver.loadingShown, saver.glyphsLoaded);
        state.counters["scene_frame_ms"] = ms(saver.glyphsLoaded, saver.frames.front());
        state.counters["nodes"] = saver.nodes;
        double seconds = std::chrono::duration<double>(saver.frames.front() - start).count();
        state.SetIterationTime(seconds);
        Keep(bestStart, seconds);
        ForgetResources();
        voxra::platform::ShutdownDisplay();
    }
}

void BM_DecodeArchive(benchmark::State& state)
{
    for (auto _ : state) {
        auto start = Clock::now();
        voxra::ArchiveFileReader reader(Archive());
        uint64_t bytes = 0;
        while (reader.Next()) {
            uint8_t* data = nullptr;
            uint32_t size = 0;
            if (reader.Read(&data, &size))
                bytes += size;
            std::free(data);
        }
        benchmark::DoNotOptimize(bytes);
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        Keep(bestDecode, seconds);
    }
}

voxra::platform::LRESULT BareProc(voxra::platform::Window* w, uint32_t m, voxra::platform::WPARAM wp,
                                  voxra::platform::LPARAM lp)
{
    return voxra::platform::DefWindowProc(w, m, wp, lp);
}

void BM_DeviceAlone(benchmark::State& state)
{
    using namespace voxra;
    for (auto _ : state) {
        platform::InitDisplay(platform::DisplayBackend::Headless);
        auto start = Clock::now();
        platform::RegisterWindowClass({"bare", BareProc});
        platform::Window* window = platform::CreateWindow("bare", "bare", platform::WS_POPUP, 0, 0, 1024, 768);
        RenderDevice& d = GetRenderDevice();
        d.Enumerate();
        d.windowed = true;
        d.SetSizeOverride(1024, 768);
        GetEngineServices().CreateDevice(window);
        d.Clear(0, nullptr, platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
        d.BeginScene();
        d.EndScene();
        d.Present();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        Keep(bestDevice, seconds);
        GetEngineServices().Shutdown();
        platform::ShutdownDisplay();
    }
}

void BM_SceneFrameTime(benchmark::State& state)
{
    for (auto _ : state) {
        voxra::platform::InitDisplay(voxra::platform::DisplayBackend::Headless);
        TimedSaver saver(Archive());
        saver.CreateSaverWindow(Command(201));
        saver.RunSaver();
        ForgetResources();
        std::vector<double> ms;
        for (size_t i = 1; i < saver.frames.size(); ++i)
            ms.push_back(std::chrono::duration<double, std::milli>(saver.frames[i] - saver.frames[i - 1]).count());
        voxra::platform::ShutdownDisplay();
        if (ms.empty()) {
            state.SkipWithError("no frames were presented");
            break;
        }
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
        state.counters["nodes"] = saver.nodes;
        state.SetIterationTime(ms[ms.size() / 2] / 1000.0);
    }
}

} // namespace

BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_DecodeArchive)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_DeviceAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
BENCHMARK(BM_SceneFrameTime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

int main(int argc, char** argv)
{
    std::string path = VOXRA_HACK_ARCHIVE;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--archive") == 0 && i + 1 < argc)
            path = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    // As the program's start does; without the types a scene loads as nothing.
    voxra::RegisterBuiltinNodeTypes();
    std::ifstream in(path, std::ios::binary);
    archiveBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (archiveBytes.empty()) {
        std::fprintf(stderr, "voxra_bench_saver: cannot read the archive %s\n", path.c_str());
        return 1;
    }
    // The shell takes the instance lock and reads stored settings: keep both out of the user's.
    std::string scratch = "/tmp/voxra-bench-saver-" + std::to_string(getpid());
    setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    setenv("XDG_CONFIG_HOME", scratch.c_str(), 1);
    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (bestStart > 0 && bestDecode > 0)
        std::printf("start to first frame / archive decode (best of each): %.1f ms / %.2f ms = %.1fx (aim: 2x)\n",
                    bestStart * 1e3, bestDecode * 1e3, bestStart / bestDecode);
    if (bestStart > 0 && bestDevice > 0)
        std::printf("start to first frame / bare device and one frame (best of each): %.1f ms / %.1f ms = %.2fx\n",
                    bestStart * 1e3, bestDevice * 1e3, bestStart / bestDevice);
    return 0;
}
