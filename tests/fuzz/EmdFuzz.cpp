// libFuzzer target over the EMD reader: parsing arbitrary bytes, then welding every object the
// way the mesh loader does, checking that every index it makes names a render vertex.
#include "render/EmdFormat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace voxra;
    EmdFile file;
    if (!ParseEmd(data, size, file))
        return 0;
    for (const EmdObject& object : file.objects) {
        WeldedObject welded;
        if (!WeldEmdObject(object, welded))
            continue;
        if (welded.vertices.size() > kMaxRenderVertices || welded.groupIndices.size() != object.groups.size())
            __builtin_trap();
        for (const auto& indices : welded.groupIndices)
            for (uint16_t i : indices)
                if (i >= welded.vertices.size())
                    __builtin_trap();
    }
    return 0;
}
