// Writes the EMD fuzzer's seeds: our marker shapes in both versions, and a file using every
// part of the format (bones, weights, several normal and coordinate variants, two objects).
#include "render/EmdWriter.h"
#include "core/Text.h"
#include "render/ResourcePath.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv)
{
    using namespace voxra;
    // Exits with 2 for a wrong argument count, apart from the 1 that reports a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: emd_fuzz_seeds DIR\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    auto write = [&](const std::string& name, const EmdDocument& doc) {
        return WriteEmdFile((std::filesystem::path(argv[1]) / name).string(), doc);
    };
    // The rich document is built once, and each pass of the version loop below only resets its
    // version, so the same content is written as both a 0300 and a 0303 file.
    EmdDocument rich = MakeBoxEmd(1, 2, 3, "box.tga");
    rich.materials.push_back(MakeEmdMaterial("a.tga", "light.tga"));
    EmdBone root, child;
    CopyName(root.name, "Root");
    CopyName(child.name, "Child");
    child.parent = 0;
    // A unit quaternion, since 2 × 0.7071068² ≈ 1.
    child.rotation = {0, 0.7071068f, 0, 0.7071068f};
    rich.bones = {root, child};
    // Each vertex gets two bone weights summing to 1.0 (0.75 on Root, 0.25 on Child) and a second
    // coordinate channel.
    for (EmdWriteVertex& v : rich.objects[0].vertices) {
        v.weights = {{0, 0.75f}, {1, 0.25f}};
        v.channels.push_back({{0.5f, 0.5f}, {0.25f, 0.75f}});
    }
    // The first group gets a second channel index list of 36 entries, all naming channel 1.
    rich.objects[0].groups[0].channelIndex.push_back(std::vector<int32_t>(36, 1));
    // The second object comes from a quad document with an empty texture name.
    rich.objects.push_back(MakeQuadEmd(1, 1, "").objects[0]);
    bool ok = true;
    for (uint16_t version : {kEmdVersion0300, kEmdVersion0303}) {
        std::string suffix = version == kEmdVersion0300 ? "-0300.emd" : "-0303.emd";
        EmdDocument quad = MakeQuadEmd(1, 1, "q.tga"), box = MakeBoxEmd(1, 1, 1, "b.tga"),
                    sphere = MakeSphereEmd(1, 4, 5, "s.tga");
        for (EmdDocument* d : {&quad, &box, &sphere, &rich})
            d->version = version;
        // With ok last, a failure in the 0300 pass does not skip the 0303 writes; within one pass
        // the chain stops at the first failed write.
        ok = write("quad" + suffix, quad) && write("box" + suffix, box) && write("sphere" + suffix, sphere) &&
             write("rich" + suffix, rich) && ok;
    }
    return ok ? 0 : 1;
}
