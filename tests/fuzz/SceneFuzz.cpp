// Fuzzes the scene loader: any bytes must load what they can or fail cleanly. Whatever loads
// must also save, load back with the same nodes, and after that one save reproduce itself byte
// for byte (the first save may normalise names that were not UTF-8), and play a few frames.
// The nesting check must measure exactly the tree the parser builds: a difference at any depth
// is a way past it.
#include "scene/Scene.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string TempPath(const char* tag)
{
    std::filesystem::path dir = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                      : std::filesystem::temp_directory_path();
    return (dir / ("voxra-scene-fuzz-" + std::to_string(getpid()) + "-" + tag + ".xml")).string();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct TreeShape {
    int depth = 0;
    size_t nodes = 0;
    size_t attributes = 0;
};

void AddShape(const TiXmlNode& node, int depth, TreeShape& shape)
{
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        ++shape.nodes;
        int childDepth = depth;
        if (const TiXmlElement* element = child->ToElement()) {
            shape.depth = std::max(shape.depth, ++childDepth);
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
                ++shape.attributes;
            }
        }
        AddShape(*child, childDepth, shape);
    }
}

void CheckMeasureAgreesWithParser(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    text.append(16, '\0');
    const voxra::XmlMarkupLimits limits{.maxDepth = 256, .maxTreeBytes = 256u << 20, .maxAttributesPerElement = 64};
    voxra::XmlMarkupShape measured = voxra::MeasureXmlMarkup(text.c_str(), limits);
    if (measured.stopped != voxra::XmlMarkupShape::Stop::None) {
        return;
    }
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    TreeShape parsed;
    AddShape(doc, 0, parsed);
    if (parsed.depth != measured.depth || parsed.nodes != measured.nodes || parsed.attributes != measured.attributes) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string first = TempPath("a");
    static const std::string second = TempPath("b");
    CheckMeasureAgreesWithParser(data, size);
    voxra::Scene& scene = voxra::GetScene();
    scene.Clear();
    voxra::SceneCamera = {};
    if (scene.LoadFromMemory(reinterpret_cast<const char*>(data), size) == 0) {
        int32_t count = scene.CountNodes();
        if (scene.Save(first.c_str()) != 0) {
            __builtin_trap();
        }
        scene.Clear();
        if (scene.Load(first.c_str()) != 0 || scene.CountNodes() != count || scene.Save(second.c_str()) != 0) {
            __builtin_trap();
        }
        scene.Clear();
        if (scene.Load(second.c_str()) != 0 || scene.Save(first.c_str()) != 0 || ReadAll(first) != ReadAll(second)) {
            __builtin_trap();
        }
        // Playing what loaded must end as well: paths walked (a huge step too), triggers fired,
        // the controller flying its tracks.
        scene.Start();
        for (float step : {0.5f, 0.0f, 0.25f, 1.0e6f, 0.016f}) {
            scene.Update(step);
        }
        scene.Stop();
    }
    scene.Clear();
    return 0;
}
