// Writes seed clips for the ESA fuzzer with our own writer: an even and an uneven clip, one with
// fewer rotation than position keys, one of length 0 and one with equal key times.
#include "anim/EsaFormat.h"
#include "core/Text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    using namespace voxra;
    if (argc != 2)
        return 2;
    std::filesystem::create_directories(argv[1]);
    auto clip = [](int32_t length, int32_t interval, std::initializer_list<int32_t> times, size_t rotations) {
        EsaClip c;
        c.length = length;
        c.interval = interval;
        c.tracks.resize(2);
        CopyName(c.tracks[0].name, "Root");
        CopyName(c.tracks[1].name, "Child");
        c.tracks[1].parent = 0;
        for (EsaTrack& t : c.tracks) {
            for (int32_t time : times) {
                t.positions.push_back({time, {float(time), 1.0f, 2.0f}});
                if (t.rotations.size() < rotations)
                    t.rotations.push_back({time, {0.0f, 0.38268343f, 0.0f, 0.9238795f}});
            }
        }
        return c;
    };
    const EsaClip seeds[] = {clip(300, 100, {0, 100, 200, 300}, 4), clip(533, 100, {0, 100, 200, 300, 400, 500, 533}, 7),
                             clip(300, 100, {0, 100, 200, 300}, 1), clip(0, 0, {0}, 1),
                             clip(200, 100, {0, 100, 100, 200}, 4)};
    int n = 0;
    for (const EsaClip& c : seeds) {
        std::vector<uint8_t> bytes = WriteEsa(c);
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(n++) + ".esa", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return 0;
}
