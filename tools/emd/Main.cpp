// voxra-emd: writes a simple EMD shape: a quad, a box or a sphere, with one textured material.
#include "render/EmdWriter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUsage[] =
    "usage: voxra-emd SHAPE OUT.emd [--texture NAME] [--size X Y Z] [--segments BANDS SECTORS]\n"
    "\n"
    "  SHAPE is quad (X by Y), box (X by Y by Z) or sphere (radius X). Sizes default to 1.\n"
    "  The texture name is stored as given and looked up in \"Data\\Textures\\\".\n";

bool ParseFloat(const char* text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv)
{
    using namespace voxra;
    if (argc < 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string shape = argv[1], out = argv[2], texture;
    float size[3] = {1.0f, 1.0f, 1.0f};
    int bands = 9, sectors = 10;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--texture") == 0 && i + 1 < argc) {
            texture = argv[++i];
        } else if (std::strcmp(argv[i], "--size") == 0 && i + 3 < argc) {
            for (float& s : size)
                if (!ParseFloat(argv[++i], s)) {
                    std::fputs(kUsage, stderr);
                    return 2;
                }
        } else if (std::strcmp(argv[i], "--segments") == 0 && i + 2 < argc) {
            bands = std::atoi(argv[++i]);
            sectors = std::atoi(argv[++i]);
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    EmdDocument doc;
    if (shape == "quad")
        doc = MakeQuadEmd(size[0], size[1], texture.c_str());
    else if (shape == "box")
        doc = MakeBoxEmd(size[0], size[1], size[2], texture.c_str());
    else if (shape == "sphere")
        doc = MakeSphereEmd(size[0], bands, sectors, texture.c_str());
    else {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (!WriteEmdFile(out, doc)) {
        std::fprintf(stderr, "voxra-emd: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
