// One frame of an editor-sized GUI (about 300 widgets in five windows, drawn with our own skin
// and font on the headless device): the mouse processing plus Render, with its draw calls and
// quads as counters. Its peer draws the same quads one draw each, as an unbatched toolkit
// would; the layout alone (no device) shows the CPU share of building the quads.
//   voxra_bench_gui [Google Benchmark options]
#include "gui/GUI_Manager.h"
#include "platform/Window.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "render/Screen2D.h"
#include "render/TextureManager.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace voxra;
using namespace voxra::platform;

namespace {

// Ignores every message and returns 0.
LRESULT QuietProc(Window*, uint32_t, WPARAM, LPARAM) { return 0; }

// Builds the text the GUI parser reads, one line per widget, with begin and end enclosing
// children. This gives 5 windows holding 40 tool buttons, a list and a filter box, a collector
// with 6 rollouts of 24 controls each, a tab control with 20 buttons, and 70 settings controls.
std::string EditorGui()
{
    std::string t;
    char line[200];
    // Each line is formatted into a 200-character buffer, and snprintf cuts off anything longer.
    auto add = [&](const char* format, auto... args) {
        std::snprintf(line, sizeof line, format, args...);
        t += line;
        t += '\n';
    };
    // A tool bar of 40 buttons.
    t += "Window IDW_Tools 0 0 1024 80 \"Tools\" begin\n";
    for (int i = 0; i < 40; ++i)
        add("Button IDB_Tool%d %d 4 24 22 1 0 \"%c\"", i, 4 + i * 25, 'A' + i % 26);
    t += "end\n";
    // A node list with 80 items added later, and a filter box.
    t += "Window IDW_Nodes 0 90 260 670 \"Scene nodes\" begin\n"
         "ListBox IDL_Nodes 6 40 240 560 \"\"\nEditBox IDE_Filter 6 8 240 24 \"\"\nend\n";
    // Properties: a collector with 6 rollouts of 6 rows (label, slider, edit box, check box).
    t += "Window IDW_Props 760 90 264 670 \"Properties\" begin\n"
         "RolloutCollector IDR_Props 0 0 252 620 \"\" begin\n";
    for (int r = 0; r < 6; ++r) {
        add("Rollout IDR_%d 0 0 240 170 \"Group %d\" begin", r, r);
        for (int i = 0; i < 6; ++i) {
            add("Static IDS_%d_%d 4 %d 60 20 0 0 0 \"Prop %d\"", r, i, 4 + i * 24, i);
            add("Slider IDSL_%d_%d 66 %d 90 20 \"\"", r, i, 4 + i * 24);
            add("EditBox IDE_%d_%d 160 %d 44 20 \"0.5\"", r, i, 4 + i * 24);
            add("Button IDC_%d_%d 208 %d 20 20 0 2 \"\"", r, i, 4 + i * 24);
        }
        t += "end\n";
    }
    t += "end\nend\n";
    // A tool window with a tab control and panels of 20 controls each.
    t += "Window IDW_Tab 280 560 460 200 \"Terrain brush\" begin\nTabControl IDT_Brush 4 4 440 150 \"\"\n";
    for (int i = 0; i < 20; ++i)
        add("Button IDB_Brush%d %d %d 70 20 1 0 \"Brush %d\"", i, 4 + (i % 6) * 74, 160 - (i / 6) * 0, i);
    t += "end\n";
    // A settings window of 35 labelled check boxes.
    t += "Window IDW_Settings 280 90 460 460 \"Settings\" begin\n";
    for (int i = 0; i < 35; ++i) {
        // The check boxes form two columns 220 apart, with rows 22 apart, and each label sits 24
        // to the right of its box. For example, i = 5 gives a box at (228, 52).
        add("Button IDC_Set%d %d %d 20 20 0 2 \"\"", i, 8 + (i % 2) * 220, 8 + (i / 2) * 22);
        add("Static IDS_Set%d %d %d 180 20 0 0 0 \"Option %d\"", i, 32 + (i % 2) * 220, 8 + (i / 2) * 22, i);
    }
    t += "end\n";
    return t;
}

class Fixture {
public:
    // Built on first use and shared by all three benchmarks, which see the same widget tree and
    // skin.
    static Fixture& Get()
    {
        static Fixture f;
        return f;
    }
    bool ok = false;
    GUI_Manager gui;
    int widgets = 0;

private:
    Fixture()
    {
        // Every later load runs relative to the source tree. If chdir fails, ok stays false and
        // every benchmark skips.
        if (chdir(VOXRA_SOURCE_DIR) != 0)
            return;
        InitDisplay(DisplayBackend::Headless);
        RegisterWindowClass(WindowClass{"VoxraBenchWindow", QuietProc});
        window = CreateWindow("VoxraBenchWindow", "bench", WS_POPUP, 0, 0, 1024, 768);
        RenderDevice& d = GetRenderDevice();
        d.Enumerate();
        // These device settings must be made before CreateDevice. A nonzero result leaves ok
        // false.
        d.windowed = false;
        d.multiSampleType = 0;
        d.backBufferFormat = FMT_X8R8G8B8;
        d.bitCount = 32;
        d.SetSizeOverride(1024, 768);
        if (d.CreateDevice(window) != 0)
            return;
        GetTextureManager().Init(d.BackBufferFormat(), window);
        GetBufferPool().Init(window);
        gui.Init(true);
        gui.ParseWindows(EditorGui(), "bench");
        // Parse problems are printed but do not stop the run.
        for (const std::string& problem : gui.LoadProblems())
            std::fprintf(stderr, "%s\n", problem.c_str());
        // Every top-level window except the colour picker is shown.
        for (Base_Widget* w : gui.root.children)
            if (w != gui.colorPicker)
                w->Show();
        // The list's 80 items are added by name after parsing.
        for (int i = 0; i < 80; ++i)
            gui.AddItemByName("IDL_Nodes", ("Node " + std::to_string(i)).c_str());
        // Walks the whole tree depth first, counting the visible widgets. Children of a hidden
        // widget are still pushed, so a visible widget under a hidden parent is counted.
        std::vector<Base_Widget*> stack(gui.root.children.begin(), gui.root.children.end());
        while (!stack.empty()) {
            Base_Widget* w = stack.back();
            stack.pop_back();
            if (w->visible)
                ++widgets;
            stack.insert(stack.end(), w->children.begin(), w->children.end());
        }
        // The benchmarks run only if the skin's element count equals SkinElementsUsed.
        ok = gui.skin->ElementCount() == SkinElementsUsed;
    }
    Window* window = nullptr;
};

// Draws every quad as it comes, one draw each: the toolkit without batching.
class PerQuadSink : public GuiQuadSink {
public:
    // The one screen buffer is created on the first quad. Each quad then binds its own texture,
    // rewrites the buffer's corners and colours, and is drawn on its own, so each quad costs one
    // draw.
    void AddQuad(int texture, const GuiQuad& q) override
    {
        if (buffer < 0)
            CreateScreenBuffer(buffer, 4);
        GetTextureManager().Bind(0, texture);
        WriteQuadColors(buffer, q.x, q.y, q.w, q.h, q.colors[0], q.colors[1], q.colors[2], q.colors[3], q.u0, q.v0,
                        q.u1, q.v1);
        DrawQuad(buffer);
        ++draws;
    }
    void Barrier() override {}
    int buffer = -1;
    int draws = 0;
};

// Counts quads without touching the device, which isolates the CPU cost of building them.
class CountingSink : public GuiQuadSink {
public:
    void AddQuad(int, const GuiQuad&) override { ++quads; }
    void Barrier() override {}
    int quads = 0;
};

// The mouse x steps by 0.001 each frame from 0.3 to 0.399, then wraps, so hover input changes on
// each of those 100 frames with no clicks.
GuiInput Hover(int frame)
{
    GuiInput in;
    in.mouseX = 0.3f + 0.001f * float(frame % 100);
    in.mouseY = 0.5f;
    return in;
}

void BM_GuiFrame_Batched(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    if (!f.ok) {
        state.SkipWithError("no device or no skin");
        return;
    }
    RenderDevice& d = GetRenderDevice();
    int frame = 0, draws = 0;
    for (auto _ : state) {
        // The draws counter keeps the last frame's value only.
        f.gui.ProcessInput(Hover(frame++), true);
        d.BeginScene();
        draws = f.gui.Render();
        d.EndScene();
    }
    state.counters["widgets"] = f.widgets;
    state.counters["draws"] = draws;
    state.counters["quads"] = f.gui.skin->batcher.LastQuads();
}

void BM_GuiFrame_PerQuadPeer(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    if (!f.ok) {
        state.SkipWithError("no device or no skin");
        return;
    }
    RenderDevice& d = GetRenderDevice();
    PerQuadSink sink;
    // The sink is swapped in for this run only and restored afterwards, so other benchmarks keep
    // the skin's own sink. DrawTree feeds the sink directly instead of going through Render.
    GuiQuadSink* saved = f.gui.skin->sink;
    f.gui.skin->sink = &sink;
    int frame = 0;
    for (auto _ : state) {
        // Reset every frame so the counter reports one frame's draws.
        sink.draws = 0;
        f.gui.ProcessInput(Hover(frame++), true);
        d.BeginScene();
        f.gui.DrawTree();
        d.EndScene();
    }
    f.gui.skin->sink = saved;
    state.counters["draws"] = sink.draws;
}

void BM_GuiLayoutOnly(benchmark::State& state)
{
    Fixture& f = Fixture::Get();
    if (!f.ok) {
        state.SkipWithError("no device or no skin");
        return;
    }
    CountingSink sink;
    // Same swap-and-restore as the peer. No BeginScene is called because nothing reaches the
    // device.
    GuiQuadSink* saved = f.gui.skin->sink;
    f.gui.skin->sink = &sink;
    for (auto _ : state) {
        sink.quads = 0;
        f.gui.DrawTree();
    }
    f.gui.skin->sink = saved;
    state.counters["quads"] = sink.quads;
}

// Keeps each benchmark's CPU time per iteration to print the batched / peer ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps the adjusted CPU time of each repetition, in order. Finalize pairs the i-th batched
    // run with the i-th peer run, so three repetitions print three ratio lines, and extra runs on
    // either side are ignored.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                cpu[r.benchmark_name()].push_back(r.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // If either benchmark was filtered out or failed, no ratios are printed.
        auto a = cpu.find("BM_GuiFrame_Batched"), b = cpu.find("BM_GuiFrame_PerQuadPeer");
        if (a == cpu.end() || b == cpu.end())
            return;
        size_t n = std::min(a->second.size(), b->second.size());
        std::printf("\nCPU per frame, batched vs one draw per quad (same run):\n");
        for (size_t i = 0; i < n; ++i)
            std::printf("  batched %.3f ms  per-quad peer %.3f ms  ratio %.3f\n", a->second[i], b->second[i],
                        a->second[i] / b->second[i]);
    }
    std::map<std::string, std::vector<double>> cpu;
};

} // namespace

BENCHMARK(BM_GuiFrame_Batched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiFrame_PerQuadPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GuiLayoutOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
