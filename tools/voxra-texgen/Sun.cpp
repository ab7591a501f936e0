// voxra-texgen sun: the sun node's sprites as 32-bit TGA with alpha, which the node adds to the
// picture weighted by alpha: corona.tga (a white-hot core in a warm glow with faint rays),
// coronacircle.tga (a soft disc) and coronaringa.tga (a thin ring whose edge shifts from warm
// to cool, as lens rings do). Four by four samples per pixel; the same files on every run.
#include "Common.h"
#include "Subcommand.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultSize = 128;
constexpr int kSamples = 4;
constexpr double kPi = 3.14159265358979323846;

struct Rgba {
    double r, g, b, a;
};

// The sprite at (x, y), both from -1 to 1; colour 0..1 and coverage 0..1.
using Sprite = std::function<Rgba(double x, double y)>;

double SmoothStep(double e0, double e1, double x)
{
    double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

Rgba Corona(double x, double y)
{
    double r = std::sqrt(x * x + y * y);
    if (r >= 1.0)
        return {0, 0, 0, 0};
    double angle = std::atan2(y, x);
    double rays = 0.5 + 0.5 * std::cos(angle * 12.0) * std::cos(angle * 5.0 + 1.3);
    double glow = std::exp(-r * r * 9.0) + 0.25 * rays * std::exp(-r * 3.5);
    double core = 1.0 - SmoothStep(0.08, 0.16, r);
    double fade = 1.0 - SmoothStep(0.75, 1.0, r);
    double a = std::clamp((glow + core) * fade, 0.0, 1.0);
    // White at the core, warmer outwards.
    double warm = SmoothStep(0.05, 0.6, r);
    return {1.0, 1.0 - 0.1 * warm, 1.0 - 0.35 * warm, a};
}

Rgba Circle(double x, double y)
{
    double r = std::sqrt(x * x + y * y);
    double a = (1.0 - SmoothStep(0.7, 0.95, r)) * (0.55 + 0.45 * (1.0 - r * r));
    return {1.0, 1.0, 1.0, std::clamp(a, 0.0, 1.0)};
}

Rgba Ring(double x, double y)
{
    double r = std::sqrt(x * x + y * y);
    double a = std::exp(-std::pow((r - 0.78) / 0.07, 2.0)) + 0.12 * (1.0 - SmoothStep(0.0, 0.8, r));
    double t = std::clamp((r - 0.68) / 0.2, 0.0, 1.0); // across the ring: warm inside, cool out
    return {1.0 - 0.4 * t, 0.85 + 0.1 * std::sin(t * kPi), 0.6 + 0.4 * t, std::clamp(a, 0.0, 1.0)};
}

std::vector<uint8_t> Render(int size, const Sprite& sprite)
{
    std::vector<uint8_t> rgba(size_t(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            Rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    double x = ((px + (sx + 0.5) / kSamples) / size) * 2.0 - 1.0;
                    double y = 1.0 - ((py + (sy + 0.5) / kSamples) / size) * 2.0;
                    Rgba s = sprite(x, y);
                    sum.r += s.r * s.a, sum.g += s.g * s.a, sum.b += s.b * s.a, sum.a += s.a;
                }
            uint8_t* out = &rgba[(size_t(py) * size + px) * 4];
            double n = kSamples * kSamples;
            // Colour is the coverage-weighted average; a pixel nothing covers is black.
            double a = sum.a / n;
            double k = sum.a > 0.0 ? 1.0 / sum.a : 0.0;
            out[0] = uint8_t(std::lround(std::clamp(sum.r * k, 0.0, 1.0) * 255.0));
            out[1] = uint8_t(std::lround(std::clamp(sum.g * k, 0.0, 1.0) * 255.0));
            out[2] = uint8_t(std::lround(std::clamp(sum.b * k, 0.0, 1.0) * 255.0));
            out[3] = uint8_t(std::lround(std::clamp(a, 0.0, 1.0) * 255.0));
        }
    return rgba;
}

int Run(int argc, char** argv)
{
    int size = kDefaultSize;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0) {
            if (i + 1 >= argc || !texgen::ParseWholeNumber(argv[i + 1], 16, 2048, size)) {
                std::fputs("voxra-texgen sun: --size takes a whole number from 16 to 2048\n", stderr);
                return 2;
            }
            ++i;
        } else if (!folder && argv[i][0] != '-') {
            folder = argv[i];
        } else {
            std::fprintf(stderr, "voxra-texgen sun: unexpected argument \"%s\"\n", argv[i]);
            return 2;
        }
    }
    if (!folder) {
        std::fputs("voxra-texgen sun: no output folder given\n", stderr);
        return 2;
    }
    // Uncompressed, so any TGA reader takes them.
    stbi_write_tga_with_rle = 0;
    struct Picture {
        const char* file;
        Sprite sprite;
    } pictures[] = {{"corona.tga", Corona}, {"coronacircle.tga", Circle}, {"coronaringa.tga", Ring}};
    for (const Picture& p : pictures) {
        std::vector<uint8_t> rgba = Render(size, p.sprite);
        std::vector<uint8_t> tga;
        if (!stbi_write_tga_to_func(texgen::AppendBytes, &tga, size, size, 4, rgba.data())) {
            std::fprintf(stderr, "voxra-texgen sun: %s: could not encode\n", p.file);
            return 1;
        }
        if (!texgen::WriteOutput("sun", folder, p.file, tga))
            return 1;
    }
    return 0;
}

const bool kRegistered = texgen::RegisterSubcommand(
    {"sun",
     "  sun FOLDER [--size N]\n"
     "      Writes the sun's sprites into FOLDER as 32-bit TGA with alpha, N by N pixels (16 to\n"
     "      2048, default 128): corona.tga, coronacircle.tga and coronaringa.tga.\n",
     Run});

} // namespace
