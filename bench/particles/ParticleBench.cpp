// Particle emitters per frame, each printed with its ratio to a peer measured in the same run:
// (1) the simulation of 16 point emitters kept at their 400 particles, in ns per particle,
//     against a bare loop integrating as many particles of the same record;
// (2) the quad path of those 16 emitters on the headless device (one buffer update and one
//     draw each), against drawing the same quads from buffers filled once, with the heap
//     allocations counted per frame;
// (3) a model emitter drawing 400 instances of a Model node, against 400 Model nodes of the
//     same mesh drawn by the scene.
//   voxra_bench_particles [Google Benchmark options]
#include "nodes/TNode_Model.h"
#include "nodes/TNode_ParticaleEmmiter.h"
#include "nodes/TNode_ParticaleModelEmmiter.h"
#include "platform/Window.h"
#include "render/BufferPool.h"
#include "render/EmdWriter.h"
#include "render/Mesh.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "scene/Scene.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

// Every heap allocation of the process is counted, so a frame can show it made none. GCC takes
// the replaced operators' malloc and free for a mismatch with the built-in new.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> allocations{0};
}
void* operator new(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace voxra;
using namespace voxra::platform;
namespace fs = std::filesystem;

namespace {

constexpr int kEmitters = 16;
constexpr float kFrame = 1.0f / 60.0f;

LRESULT QuietProc(Window*, uint32_t, WPARAM, LPARAM) { return 0; }

Window* window = nullptr;

// The process device, headless, made on first use and kept.
bool DeviceReady()
{
    static bool ok = [] {
        InitDisplay(DisplayBackend::Headless);
        RegisterWindowClass(WindowClass{"VoxraBenchWindow", QuietProc});
        window = CreateWindow("VoxraBenchWindow", "bench", WS_POPUP, 0, 0, 800, 600);
        RenderDevice& d = GetRenderDevice();
        d.Enumerate();
        d.windowed = false;
        d.multiSampleType = 0;
        d.backBufferFormat = FMT_X8R8G8B8;
        d.bitCount = 32;
        d.SetSizeOverride(800, 600);
        if (d.CreateDevice(window) != 0)
            return false;
        GetBufferPool().Init(window);
        GetTextureManager().Init(d.BackBufferFormat(), window);
        GetMeshManager().Init(window);
        GetMeshManager().Quiet = true;
        GetTextureManager().Quiet = true;
        d.SetRenderState(RS_LIGHTING, 0);
        d.SetRenderState(RS_ZENABLE, 0);
        d.SetRenderState(RS_CULLMODE, CULL_NONE);
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        d.SetView(MatrixLookAtLH({0.0f, 2.0f, -12.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        d.SetProjection(MakeProjection());
        return true;
    }();
    return ok;
}

// A fountain that keeps its pool full: 41 births every 0.1 s, living 1 to 1.25 s.
void Fountain(ParticleEmitter& e, int index)
{
    e.dirtyCount = 0; // no marker mesh here
    e.position = {float(index % 4) * 2.0f - 3.0f, 0.0f, float(index / 4) * 2.0f};
    e.settings.TimeToSpawn = 0.1f;
    e.settings.NumPerSpawn = 41;
    e.settings.MinTimeLife = 1.0f;
    e.settings.MaxTimeLife = 1.25f;
    e.settings.SpawnMaxConus = 30.0f;
    e.settings.Gravity = 1.0f;
    for (int frame = 0; frame < 120; ++frame)
        e.Update(kFrame);
}

struct NodeDeleter {
    void operator()(TNode* node) const
    {
        node->Release();
        delete node;
    }
};

// Never destroyed: their buffers must not be let go after the device at exit.
std::vector<std::unique_ptr<TNode_ParticaleEmmiter, NodeDeleter>>& Emitters()
{
    static auto* list = new std::vector<std::unique_ptr<TNode_ParticaleEmmiter, NodeDeleter>>([] {
        GetMeshManager().Quiet = true;
        GetTextureManager().Quiet = true;
        std::vector<std::unique_ptr<TNode_ParticaleEmmiter, NodeDeleter>> made;
        for (int i = 0; i < kEmitters; ++i) {
            made.emplace_back(static_cast<TNode_ParticaleEmmiter*>(TNode_ParticaleEmmiter_Desc::Instance().Create()));
            Fountain(*made.back(), i);
        }
        return made;
    }());
    return *list;
}

int LiveParticles()
{
    int n = 0;
    for (auto& e : Emitters())
        n += e->liveCount;
    return n;
}

// ---- (1) simulation

void BM_Update_Emitters(benchmark::State& state)
{
    auto& emitters = Emitters();
    double live = 0.0;
    for (auto _ : state) {
        for (auto& e : emitters)
            e->Update(kFrame);
        live += LiveParticles();
    }
    state.counters["particles"] = live / double(state.iterations());
}

// The floor: the same records integrated by a bare loop, a dead particle simply restarted.
void BM_Update_BareLoop(benchmark::State& state)
{
    static std::vector<Particle> particles = [] {
        std::vector<Particle> made(size_t(kEmitters) * kParticleCapacity);
        for (size_t i = 0; i < made.size(); ++i) {
            made[i].alive = 1;
            made[i].speed = 2.5f;
            made[i].direction = {0.1f, 0.98f, 0.1f};
            made[i].life = 1.0f + float(i % 16) / 64.0f;
            made[i].age = float(i % 60) / 60.0f;
        }
        return made;
    }();
    const float gravity = 1.0f;
    for (auto _ : state) {
        for (Particle& p : particles) {
            if (!p.alive)
                continue;
            p.direction.y -= kFrame * gravity;
            const float step = kFrame * p.speed;
            p.position.x += step * p.direction.x;
            p.position.y += step * p.direction.y;
            p.position.z += step * p.direction.z;
            p.age += kFrame;
            if (p.age > p.life) {
                p.age = 0.0f;
                p.position = {};
                p.direction.y = 0.98f;
            }
        }
        benchmark::DoNotOptimize(particles.data());
    }
    state.counters["particles"] = double(particles.size());
}

// ---- (2) the quad path

// Times the submission; the GL work is finished outside the timed part. One untimed round first
// (shader compiles on first use).
template <typename Submit> void SubmitLoop(benchmark::State& state, Submit submit)
{
    submit();
    glFinish();
    uint64_t allocated = 0;
    for (auto _ : state) {
        uint64_t before = allocations.load(std::memory_order_relaxed);
        auto t0 = std::chrono::steady_clock::now();
        submit();
        auto t1 = std::chrono::steady_clock::now();
        allocated += allocations.load(std::memory_order_relaxed) - before;
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["allocs_per_frame"] = double(allocated) / double(state.iterations());
}

void BM_Quads_Emitters(benchmark::State& state)
{
    if (!DeviceReady()) {
        state.SkipWithError("no headless device");
        return;
    }
    GetScene().Start();
    auto& emitters = Emitters();
    RenderDevice& d = GetRenderDevice();
    SubmitLoop(state, [&] {
        d.BeginScene();
        for (auto& e : emitters)
            e->Render();
        d.EndScene();
    });
    uint32_t drawn = 0;
    for (auto& e : emitters)
        drawn += e->drawnCount;
    state.counters["quads"] = drawn;
    GetScene().Stop();
}

// The same quads, written once into buffers of their own and drawn with the same states.
void BM_Quads_FilledOnce(benchmark::State& state)
{
    if (!DeviceReady()) {
        state.SkipWithError("no headless device");
        return;
    }
    auto& emitters = Emitters();
    RenderDevice& d = GetRenderDevice();
    BufferPool& pool = GetBufferPool();
    GetScene().Start();
    std::vector<int> buffers(emitters.size(), -1);
    std::vector<uint32_t> counts(emitters.size());
    for (size_t i = 0; i < emitters.size(); ++i) {
        emitters[i]->Render();
        counts[i] = emitters[i]->drawnCount;
        pool.CreateVertexBuffer(buffers[i], FormatLit, kParticleCapacity * 6);
        void* to = pool.LockVertices(buffers[i]);
        void* from = pool.LockVertices(emitters[i]->vertexBuffer);
        if (to && from)
            std::memcpy(to, from, size_t(counts[i]) * 6 * sizeof(VertexLit));
        pool.UnlockVertices(emitters[i]->vertexBuffer);
        pool.UnlockVertices(buffers[i]);
    }
    GetScene().Stop();
    SubmitLoop(state, [&] {
        d.BeginScene();
        for (size_t i = 0; i < emitters.size(); ++i) {
            d.SetWorld(Matrix());
            pool.BindVertices(0, buffers[i]);
            d.SetRenderState(RS_ZWRITEENABLE, 0);
            d.SetRenderState(RS_ALPHABLENDENABLE, 1);
            GetTextureManager().Bind(0, emitters[i]->texture.index);
            d.DrawPrimitive(PT_TRIANGLELIST, 0, 2 * counts[i]);
            d.SetRenderState(RS_ZWRITEENABLE, 1);
            d.SetRenderState(RS_ALPHABLENDENABLE, 0);
        }
        d.EndScene();
    });
    for (int& b : buffers)
        pool.ReleaseVertexBuffer(b);
}

// ---- (3) the model path

// A working directory holding the project's shaders and a small box mesh, made once.
bool ModelDataReady()
{
    static bool ok = [] {
        if (!DeviceReady())
            return false;
        std::error_code ec;
        fs::path dir = fs::temp_directory_path() / ("voxra-bench-particles-" + std::to_string(getpid()));
        fs::create_directories(dir / "Data/Meshes", ec);
        fs::copy(fs::path(VOXRA_SOURCE_DIR) / "data", dir / "Data",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        if (ec || !WriteEmdFile((dir / "Data/Meshes/box.EMD").string(), MakeBoxEmd(0.2f, 0.2f, 0.2f, "")))
            return false;
        fs::current_path(dir, ec);
        std::atexit([] {
            std::error_code ignored;
            fs::path made = fs::current_path(ignored);
            fs::current_path(fs::temp_directory_path(), ignored);
            fs::remove_all(made, ignored);
        });
        GetShaderManager().Init(window);
        return !ec;
    }();
    return ok;
}

TNode_Model* MakeBoxModel(const char* name, Vector3 at)
{
    auto* model = static_cast<TNode_Model*>(TNode_Model_Desc::Instance().Create());
    model->SetName(name);
    model->SetMeshFile("box.EMD");
    model->SetPosition(at.x, at.y, at.z);
    model->Update(0.0f);
    return model;
}

void BM_Model_Emitter(benchmark::State& state)
{
    if (!ModelDataReady()) {
        state.SkipWithError("no device or data");
        return;
    }
    std::unique_ptr<TNode, NodeDeleter> model(MakeBoxModel("Box", {0.0f, -50.0f, 0.0f}));
    std::unique_ptr<TNode_ParticaleModelEmmiter, NodeDeleter> emitter(
        static_cast<TNode_ParticaleModelEmmiter*>(TNode_ParticaleModelEmmiter_Desc::Instance().Create()));
    std::strcpy(emitter->ModelName, "Box");
    Fountain(*emitter, 5);
    emitter->settings.TimeToSpawn = 1000.0f; // the pool stays as it is while timed
    emitter->settings.MinTimeLife = emitter->settings.MaxTimeLife = 1000.0f;
    emitter->settings.NumPerSpawn = kParticleCapacity;
    emitter->settings.spawnCountdown = 0.0f;
    emitter->Update(kFrame);
    emitter->Burst(); // refills what that frame's advance let die
    GetScene().Start();
    RenderDevice& d = GetRenderDevice();
    SubmitLoop(state, [&] {
        d.BeginScene();
        emitter->Render();
        d.EndScene();
    });
    state.counters["instances"] = emitter->drawnCount;
    GetScene().Stop();
}

// The peer: as many Model nodes of the same mesh, placed once, each drawn as the scene draws it.
void BM_Model_Nodes(benchmark::State& state)
{
    if (!ModelDataReady()) {
        state.SkipWithError("no device or data");
        return;
    }
    std::vector<std::unique_ptr<TNode, NodeDeleter>> models;
    for (int i = 0; i < kParticleCapacity; ++i)
        models.emplace_back(MakeBoxModel("Box", {float(i % 20) * 0.5f - 5.0f, float(i / 20) * 0.3f, 4.0f}));
    GetScene().Start();
    RenderDevice& d = GetRenderDevice();
    SubmitLoop(state, [&] {
        d.BeginScene();
        for (auto& m : models)
            m->Render();
        d.EndScene();
    });
    state.counters["instances"] = double(models.size());
    GetScene().Stop();
}

// Keeps each repetition's time per iteration and prints ratios to the peers at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration) {
                times[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
                cpu[r.benchmark_name()].push_back(r.GetAdjustedCPUTime());
                auto p = r.counters.find("particles");
                if (p != r.counters.end())
                    particles[r.benchmark_name()] = p->second.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios()
    {
        // CPU time beside wall time: on a machine shared with builds the wall clock also counts
        // the time other processes held the core.
        std::printf("\nper particle per frame (median over repetitions):\n");
        for (const char* name : {"BM_Update_Emitters", "BM_Update_BareLoop"}) {
            auto t = times.find(name);
            auto c = cpu.find(name);
            auto n = particles.find(name);
            if (t != times.end() && c != cpu.end() && n != particles.end() && n->second > 0.0)
                std::printf("  %-28s %6.2f ns wall  %6.2f ns CPU  (%.0f particles)\n", name,
                            Median(t->second) * 1000.0 / n->second, Median(c->second) * 1000.0 / n->second, n->second);
        }
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_Update_Emitters", "BM_Update_BareLoop"},
            {"BM_Quads_Emitters/manual_time", "BM_Quads_FilledOnce/manual_time"},
            {"BM_Model_Emitter/manual_time", "BM_Model_Nodes/manual_time"},
        };
        std::printf("\nratio to the peer measured in this run (median over repetitions, min-max):\n");
        for (const auto& [subject, peer] : pairs) {
            auto a = times.find(subject), b = times.find(peer);
            if (a == times.end() || b == times.end())
                continue;
            size_t n = std::min(a->second.size(), b->second.size());
            std::vector<double> ratios;
            for (size_t i = 0; i < n; ++i)
                if (b->second[i] > 0.0)
                    ratios.push_back(a->second[i] / b->second[i]);
            if (ratios.empty())
                continue;
            std::printf("  %-34s %10.3f  peer %10.3f  ratio %.2f (%.2f-%.2f, %zu runs)\n", subject,
                        Median(a->second), Median(b->second), Median(ratios),
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()), ratios.size());
        }
    }

private:
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    std::map<std::string, std::vector<double>> times; // per iteration, in each benchmark's unit
    std::map<std::string, std::vector<double>> cpu;
    std::map<std::string, double> particles;
};

} // namespace

BENCHMARK(BM_Update_BareLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Update_Emitters)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Quads_FilledOnce)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Quads_Emitters)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Model_Nodes)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Model_Emitter)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
