// libFuzzer targets over the animation files. ESA: the clip reader, then the clip played by a
// graph (twice, the second clip read with the first one's skeleton) through transitions and
// poses at many times. EAP (built with VOXRA_FUZZ_EAP): the graph reader, the graph built from
// it (its clips are looked up below the working directory and are normally absent), played, and
// written out again.
#include "anim/AnimGraph.h"

#include <cstddef>
#include <cstdint>

namespace {

void Play(voxra::TAnimGraph& graph)
{
    for (int step = 0; step < 40; ++step) {
        graph.Update(0.037f * float(step % 7));
        graph.ComputePose();
    }
    graph.Update(1e9f);
    graph.ComputePose();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace voxra;
#ifdef VOXRA_FUZZ_EAP
    EapGraph doc;
    if (!ParseEap(reinterpret_cast<const char*>(data), size, doc))
        return 0;
    TAnimGraph graph;
    graph.LoadGraph(doc);
    EsaClip clip;
    clip.length = 250;
    clip.interval = 100;
    clip.tracks.resize(2);
    clip.tracks[0].positions = {{0, {}}, {100, {1, 0, 0}}, {250, {0, 1, 0}}};
    clip.tracks[1].rotations = {{0, {}}};
    graph.AddClip("f.esa", "", clip);
    for (size_t i = 0; i < graph.nodes.size() && i < 8; ++i) {
        graph.Play(int(i));
        Play(graph);
    }
    std::string text = WriteEap(doc);
    EapGraph again;
    if (!ParseEap(text.data(), text.size(), again) || again.nodes.size() != doc.nodes.size() ||
        again.sequences.size() != doc.sequences.size())
        __builtin_trap();
#else
    EsaClip clip;
    if (!ParseEsa(data, size, clip))
        return 0;
    TAnimGraph graph;
    graph.AddClip("a.esa", "", clip);
    // The second clip keeps the first one's bones, whatever its own count.
    EsaClip shorter = clip;
    if (!shorter.tracks.empty())
        shorter.tracks.pop_back();
    graph.AddClip("b.esa", "", shorter);
    AnimNode a, b;
    a.sequence = 0;
    a.defLink = 0;
    a.links.resize(1);
    b.sequence = 1;
    b.looped = true;
    graph.nodes = {a, b};
    graph.nodes[0].links[0].target[0] = 0;
    graph.nodes[1].name[0] = 0;
    graph.Play(0);
    Play(graph);
#endif
    return 0;
}
