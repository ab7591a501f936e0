// voxra-texgen sky: the six sides of a day sky box. Every pixel is coloured from the direction
// it shows, found the way the SkyBox node maps each side's texture onto its face, so the sides
// meet without a seam: a gradient from the zenith to a pale horizon, a hazy ground below it, and
// clouds of layered value noise on a plane overhead. Pure arithmetic on integer hashes, so every
// run writes the same files.
#include "Common.h"
#include "Subcommand.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultSize = 256;
constexpr int kJpegQuality = 92;
// The node's texture coordinates run from 0.0025 to 0.9975 across a face.
constexpr double kInset = 0.0025;

struct Vec3 {
    double x, y, z;
};

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

double SmoothStep(double e0, double e1, double x)
{
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Where texture coordinates (u, v) of a side lie on the box (x and z +-1000, y +-750), as the
// SkyBox node's vertex table places them. Side order: front, back, right, left, up, down.
Vec3 BoxPoint(int side, double u, double v)
{
    double a = (std::clamp(u, kInset, 1.0 - kInset) - kInset) / (1.0 - 2.0 * kInset); // 0..1
    double b = (std::clamp(v, kInset, 1.0 - kInset) - kInset) / (1.0 - 2.0 * kInset);
    switch (side) {
    case 0: return {1000.0 * (1.0 - 2.0 * a), 750.0 * (1.0 - 2.0 * b), 1000.0};
    case 1: return {1000.0 * (2.0 * a - 1.0), 750.0 * (1.0 - 2.0 * b), -1000.0};
    case 2: return {1000.0, 750.0 * (1.0 - 2.0 * b), 1000.0 * (2.0 * a - 1.0)};
    case 3: return {-1000.0, 750.0 * (1.0 - 2.0 * b), 1000.0 * (1.0 - 2.0 * a)};
    case 4: return {1000.0 * (2.0 * b - 1.0), 750.0, 1000.0 * (2.0 * a - 1.0)};
    default: return {1000.0 * (2.0 * a - 1.0), -750.0, 1000.0 * (1.0 - 2.0 * b)};
    }
}

double Hash(int x, int y)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFFFu) / double(0xFFFFFF);
}

double ValueNoise(double x, double y)
{
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    double fx = x - ix, fy = y - iy;
    fx = fx * fx * (3.0 - 2.0 * fx);
    fy = fy * fy * (3.0 - 2.0 * fy);
    double a = Hash(ix, iy), b = Hash(ix + 1, iy), c = Hash(ix, iy + 1), d = Hash(ix + 1, iy + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

double Fbm(double x, double y)
{
    double sum = 0.0, amplitude = 0.5;
    for (int octave = 0; octave < 5; ++octave) {
        sum += ValueNoise(x, y) * amplitude;
        x = x * 2.03 + 17.0;
        y = y * 2.03 + 31.0;
        amplitude *= 0.5;
    }
    return sum / 0.96875;
}

Rgb SkyColour(Vec3 p)
{
    double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    Vec3 d{p.x / length, p.y / length, p.z / length};
    const Rgb zenith{0.16, 0.34, 0.72}, horizon{0.72, 0.82, 0.93}, haze{0.55, 0.60, 0.62}, ground{0.17, 0.21, 0.16};
    if (d.y < 0.0) {
        // A band of haze where the ground meets the sky, then the ground darkening downwards.
        return Mix(Mix(haze, ground, SmoothStep(0.0, 0.35, -d.y)), horizon, 1.0 - SmoothStep(0.0, 0.03, -d.y));
    }
    Rgb sky = Mix(horizon, zenith, std::pow(d.y, 0.55));
    // Clouds on a plane overhead: nearer the horizon they shrink and thin out into the haze.
    double height = d.y + 0.08;
    double cx = d.x / height * 1.6, cz = d.z / height * 1.6;
    double cover = SmoothStep(0.48, 0.78, Fbm(cx, cz)) * SmoothStep(0.02, 0.3, d.y);
    double shade = 0.82 + 0.18 * SmoothStep(0.4, 0.9, Fbm(cx * 2.0 + 5.0, cz * 2.0 + 9.0));
    Rgb cloud{0.97 * shade, 0.97 * shade, 0.99 * shade};
    return Mix(sky, cloud, cover);
}

int Run(int argc, char** argv)
{
    int size = kDefaultSize;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0) {
            if (i + 1 >= argc || !texgen::ParseWholeNumber(argv[i + 1], 16, 2048, size)) {
                std::fputs("voxra-texgen sky: --size takes a whole number from 16 to 2048\n", stderr);
                return 2;
            }
            ++i;
        } else if (!folder && argv[i][0] != '-') {
            folder = argv[i];
        } else {
            std::fprintf(stderr, "voxra-texgen sky: unexpected argument \"%s\"\n", argv[i]);
            return 2;
        }
    }
    if (!folder) {
        std::fputs("voxra-texgen sky: no output folder given\n", stderr);
        return 2;
    }
    static const char* const kNames[6] = {"day_front.jpg", "day_back.jpg", "day_right.jpg",
                                          "day_left.jpg",  "day_up.jpg",   "day_down.jpg"};
    for (int side = 0; side < 6; ++side) {
        std::vector<uint8_t> rgb(size_t(size) * size * 3);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                Rgb c = SkyColour(BoxPoint(side, (x + 0.5) / size, (y + 0.5) / size));
                uint8_t* out = &rgb[(size_t(y) * size + x) * 3];
                out[0] = uint8_t(std::lround(std::clamp(c.r, 0.0, 1.0) * 255.0));
                out[1] = uint8_t(std::lround(std::clamp(c.g, 0.0, 1.0) * 255.0));
                out[2] = uint8_t(std::lround(std::clamp(c.b, 0.0, 1.0) * 255.0));
            }
        std::vector<uint8_t> jpeg;
        if (!stbi_write_jpg_to_func(texgen::AppendBytes, &jpeg, size, size, 3, rgb.data(), kJpegQuality)) {
            std::fprintf(stderr, "voxra-texgen sky: %s: could not encode\n", kNames[side]);
            return 1;
        }
        if (!texgen::WriteOutput("sky", folder, kNames[side], jpeg))
            return 1;
    }
    return 0;
}

const bool kRegistered = texgen::RegisterSubcommand(
    {"sky",
     "  sky FOLDER [--size N]\n"
     "      Writes the six sides of a day sky box into FOLDER, N by N pixels (16 to 2048, default\n"
     "      256): day_front, day_back, day_right, day_left, day_up and day_down (.jpg), in the\n"
     "      SkyBox node's side order, meeting without seams.\n",
     Run});

} // namespace
