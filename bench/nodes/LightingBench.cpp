// The frame time of a scene of 10 models lit per pixel by one ambient and 4 point lights (five
// draws per model), against the same scene with the models drawing themselves unlit, on the
// headless device at 640 x 480; printed as the lit / unlit ratio per repetition pair.
//   voxra_bench_lighting [Google Benchmark options]
#include "app/ICore.h"
#include "nodes/TNode_Model.h"
#include "nodes/TNode_PointLight.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "render/BufferPool.h"
#include "render/EmdWriter.h"
#include "render/Mesh.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "scene/Registry.h"
#include "scene/Scene.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace voxra;
using namespace voxra::platform;

namespace {

constexpr int kModels = 10;
constexpr int kPointLights = 4;

LRESULT QuietProc(Window*, uint32_t, WPARAM, LPARAM) { return 0; }

// The device, the managers and a Data folder with the shaders and one sphere mesh, made once.
class World {
public:
    static World& Get()
    {
        static World* world = new World; // kept to the end: nodes still refer to its resources
        return *world;
    }
    bool ok = false;

private:
    // Any failure returns early with ok false, which makes both benchmarks skip. The Data folder
    // with its shaders and the sphere is built inside the temporary folder.
    World() : dir(true)
    {
        InitDisplay(DisplayBackend::Headless);
        RegisterWindowClass(WindowClass{"VoxraBenchWindow", QuietProc});
        window = CreateWindow("VoxraBenchWindow", "bench", WS_POPUP, 0, 0, 640, 480);
        RenderDevice& d = GetRenderDevice();
        d.Enumerate();
        d.windowed = false;
        d.multiSampleType = 0;
        d.backBufferFormat = FMT_X8R8G8B8;
        d.bitCount = 32;
        d.SetSizeOverride(640, 480);
        if (d.CreateDevice(window) != 0)
            return;
        std::filesystem::create_directories(dir.Path() / "Data" / "Meshes");
        std::filesystem::copy(std::filesystem::path(VOXRA_SOURCE_DIR) / "data" / "Shaders",
                              dir.Path() / "Data" / "Shaders", std::filesystem::copy_options::recursive);
        if (!WriteEmdFile((dir.Path() / "Data" / "Meshes" / "ball.emd").string(), MakeSphereEmd(1.0f, 24, 32, "")))
            return;
        // Message boxes are answered IDOK at once, so no dialog stops the headless run.
        SetMessageBoxHandler([](const std::string&, const std::string&, uint32_t) { return int(IDOK); });
        GetTextureManager().Init(d.BackBufferFormat(), window);
        GetBufferPool().Init(window);
        GetMeshManager().Init(window);
        GetShaderManager().Init(window);
        SetupEditorRenderStates();
        d.SetProjection(MakeProjection());
        // The camera sits at (0, 2, -4) looking toward (0, 0, 6), so the models at z 4 to 7 are in
        // front of it.
        d.SetView(MatrixLookAtLH({0.0f, 2.0f, -4.0f}, {0.0f, 0.0f, 6.0f}, {0.0f, 1.0f, 0.0f}));
        d.SetRenderState(RS_ZENABLE, 1);
        // Depth test and culling are set once here, and every frame relies on them.
        d.SetRenderState(RS_CULLMODE, CULL_CCW);
        ok = true;
    }
    testsupport::TempDir dir;
    Window* window = nullptr;
};

// The scene of the benchmark: ten models in two rows, the lights between them; `lit` attaches
// the per-pixel modifier to every model.
void BuildScene(bool lit)
{
    Scene& scene = GetScene();
    // Cleared first, so each benchmark's scene replaces the previous one's nodes.
    scene.Clear();
    for (int i = 0; i < kModels; ++i) {
        auto* model = dynamic_cast<TNode_Model*>(CreateNode("Model"));
        model->SetMeshFile("ball.emd");
        // i % 5 gives x values -5, -2.5, 0, 2.5 and 5, and i / 5 picks the row at z 4 or z 7. For
        // example, model 7 goes to (0, 0, 7).
        model->position = {float(i % 5) * 2.5f - 5.0f, 0.0f, 4.0f + float(i / 5) * 3.0f};
        model->dirtyCount = 2;
        scene.SceneObjects().push_back(model);
        if (lit) {
            // The modifier is both attached to the model and added to its modifiers list.
            TNode_GFX* gfx = CreateGfx("DynamicLghting");
            gfx->AttachTo(*model);
            model->modifiers.push_back(gfx);
        }
    }
    if (lit) {
        scene.SceneObjects().push_back(CreateNode("AmbientLight"));
        for (int i = 0; i < kPointLights; ++i) {
            auto* lamp = dynamic_cast<TNode_PointLight*>(CreateNode("PointLight"));
            // The lamps sit at x -4.5, -1.5, 1.5 and 4.5, at height 1.5 and z 5.5, between the two
            // rows.
            lamp->position = {float(i) * 3.0f - 4.5f, 1.5f, 5.5f};
            lamp->Radius = 6.0f;
            scene.SceneObjects().push_back(lamp);
        }
    }
    // The scene is started and updated once before any frame is drawn.
    scene.Start();
    scene.Update(0.0f);
}

void Frame()
{
    RenderDevice& d = GetRenderDevice();
    // Colour and depth are cleared every frame, so no frame depends on the one before.
    d.Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0);
    d.BeginScene();
    GetScene().Render();
    d.EndScene();
    d.Present();
}

// For each benchmark function, holds the real time of each repetition in order. main pairs lit[i]
// with unlit[i].
std::map<std::string, std::vector<double>> gTimes;

void RunFrames(benchmark::State& state, bool lit)
{
    if (!World::Get().ok) {
        state.SkipWithError("no headless device");
        return;
    }
    BuildScene(lit);
    Frame(); // shaders compiled and buffers uploaded before timing
    for (auto _ : state) {
        // Only Frame is timed, and with UseManualTime this time replaces the one Google Benchmark
        // would measure itself.
        auto t0 = std::chrono::steady_clock::now();
        Frame();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // Stopped and cleared so the next benchmark starts from an empty scene.
    GetScene().Stop();
    GetScene().Clear();
}

void BM_LitFrame(benchmark::State& state) { RunFrames(state, true); }
void BM_UnlitFrame(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_LitFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnlitFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                gTimes[r.run_name.function_name].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
};

// Takes a copy, so callers' order is kept. For an even count it returns the upper middle value, so
// {1, 2, 3, 4} gives 3. An empty list gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // operator[] inserts an empty list for a benchmark that did not run, so the loop below simply
    // makes no pairs.
    const std::vector<double>& lit = gTimes["BM_LitFrame"];
    const std::vector<double>& unlit = gTimes["BM_UnlitFrame"];
    std::vector<double> ratios;
    // Pairs up to the shorter list. The summary prints only if both benchmarks ran at least once.
    for (size_t i = 0; i < std::min(lit.size(), unlit.size()); ++i)
        ratios.push_back(lit[i] / unlit[i]);
    if (!ratios.empty())
        std::printf("\nlit / unlit frame time (10 models, 1 ambient + 4 point lights), median over %zu runs: "
                    "%.3f ms / %.3f ms = ratio %.2f (%.2f-%.2f)\n",
                    ratios.size(), Median(lit), Median(unlit), Median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    benchmark::Shutdown();
    return 0;
}
