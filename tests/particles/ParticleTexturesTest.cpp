// voxra-texgen particles as a user runs it: the textures it writes are the ones checked in under
// data/Textures byte for byte, they look like what they are named (black edges for additive
// drawing, a bright centre, the flake's six arms), and bad arguments write nothing.
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <stb/stb_image.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int RunTexgen(const std::vector<std::string>& args, const fs::path& dir)
{
    std::vector<std::string> all{"particles"};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::RunProgram(testpaths::BinDir() / "voxra-texgen", all, dir, {}, std::chrono::seconds(60));
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    // Brightest channel at a point given in -1 .. 1 (y up).
    int At(double x, double y) const
    {
        int px = std::min(w - 1, int((x + 1.0) / 2.0 * w)), py = std::min(h - 1, int((1.0 - y) / 2.0 * h));
        const uint8_t* p = &rgb[(size_t(py) * w + px) * 3];
        return std::max({int(p[0]), int(p[1]), int(p[2])});
    }
};

Picture Decode(const std::string& bytes)
{
    Picture p;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), int(bytes.size()), &p.w,
                                          &p.h, &channels, 3);
    if (data) {
        p.rgb.assign(data, data + size_t(p.w) * p.h * 3);
        stbi_image_free(data);
    }
    return p;
}

TEST(ParticleTextures, GeneratorRemakesTheCheckedInFilesAndTheyLookTheirPart)
{
    testsupport::TempDir dir;
    ASSERT_EQ(RunTexgen({dir.Path().string()}, dir.Path()), 0);
    for (const char* name : {"particle.jpg", "spark.jpg", "snowflake.jpg"}) {
        SCOPED_TRACE(name);
        const std::string made = ReadFile(dir.Path() / name);
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made, ReadFile(testpaths::SourceDir() / "data" / "Textures" / name))
            << "data/Textures is stale: rebuild it with the generate_particle_textures target";
        Picture p = Decode(made);
        ASSERT_EQ(p.w, 128);
        ASSERT_EQ(p.h, 128);
        // Added to the picture: the corners must add nothing, the centre a lot.
        for (double cx : {-0.99, 0.99})
            for (double cy : {-0.99, 0.99})
                EXPECT_LE(p.At(cx, cy), 6) << "corner " << cx << ", " << cy;
        EXPECT_GE(p.At(0.0, 0.0), 200);
    }

    Picture glow = Decode(ReadFile(dir.Path() / "particle.jpg"));
    // Round and falling off steadily from the centre.
    int previous = 256;
    for (double r = 0.0; r < 0.95; r += 0.15) {
        int along = glow.At(r, 0.0);
        EXPECT_LE(along, previous + 2) << "radius " << r;
        EXPECT_NEAR(along, glow.At(0.0, -r), 4) << "radius " << r;
        EXPECT_NEAR(along, glow.At(r * 0.7071, r * 0.7071), 4) << "radius " << r;
        previous = along;
    }

    Picture flake = Decode(ReadFile(dir.Path() / "snowflake.jpg"));
    // Arms every 60 degrees; half-way between two arms, far out, is dark.
    for (int k = 0; k < 6; ++k) {
        const double arm = k * M_PI / 3.0, between = arm + M_PI / 6.0;
        EXPECT_GE(flake.At(0.8 * std::cos(arm), 0.8 * std::sin(arm)), 150) << "arm " << k;
        EXPECT_LE(flake.At(0.85 * std::cos(between), 0.85 * std::sin(between)), 40) << "gap " << k;
    }
}

TEST(ParticleTextures, BadArgumentsWriteNothing)
{
    testsupport::TempDir dir;
    const std::vector<std::vector<std::string>> cases = {
        {}, {"--size", "8", "out"}, {"out", "--size"}, {"out", "--size", "12x"}, {"out", "extra"}};
    for (const auto& args : cases) {
        EXPECT_EQ(RunTexgen(args, dir.Path()), 2) << (args.empty() ? "(none)" : args[0]);
    }
    EXPECT_TRUE(fs::is_empty(dir.Path()));
    EXPECT_EQ(RunTexgen({(dir.Path() / "missing" / "folder").string()}, dir.Path()), 1);
}

} // namespace
