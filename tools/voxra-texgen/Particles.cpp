// voxra-texgen particles: the particle emitters' textures. They are added to the picture, so
// black is transparent and brightness is coverage: a soft round glow (particle.jpg, the
// emitters' default), a four-pointed spark and a six-armed snowflake. Everything is computed
// from distances, with four by four samples per pixel for smooth edges, so the files are the
// same on every run.
#include "Subcommand.h"

#include "core/FileIO.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kDefaultSize = 128;
constexpr int kMinSize = 16;
constexpr int kMaxSize = 2048;
constexpr int kSamples = 4;
constexpr int kJpegQuality = 95;
constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double r, g, b;
};

// Intensity 0..1 at a point of the square, x and y from -1 to 1 (y up).
using Shape = std::function<double(double x, double y)>;

// Distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// 1 inside a stroke of the given half width, falling to 0 over `soft` beyond it.
double Stroke(double distance, double halfWidth, double soft)
{
    if (distance <= halfWidth)
        return 1.0;
    return std::max(0.0, 1.0 - (distance - halfWidth) / soft);
}

// Bright in the middle, fading to exactly black at the edge of the circle: a smooth falloff
// with no ring where it meets the background.
double Glow(double x, double y)
{
    double r = std::sqrt(x * x + y * y);
    if (r >= 1.0)
        return 0.0;
    double f = 1.0 - r * r;
    return f * f * (0.35 + 0.65 * std::exp(-r * r * 6.0));
}

// A hot core with four long rays and four short diagonal ones, each thinning to its tip.
double Spark(double x, double y)
{
    double r = std::sqrt(x * x + y * y);
    double v = std::exp(-r * r * 40.0) + 0.45 * std::exp(-r * r * 8.0);
    for (int ray = 0; ray < 8; ++ray) {
        double angle = ray * kPi / 4.0;
        double length = ray % 2 == 0 ? 0.95 : 0.5;
        double along = x * std::cos(angle) + y * std::sin(angle);
        double across = -x * std::sin(angle) + y * std::cos(angle);
        if (along <= 0.0 || along >= length)
            continue;
        double taper = 1.0 - along / length;
        double width = 0.035 * taper + 0.004;
        v += (ray % 2 == 0 ? 1.0 : 0.6) * taper * std::exp(-(across * across) / (width * width));
    }
    return std::min(1.0, v);
}

// Six arms, each with two pairs of side branches, drawn as strokes around a small hexagonal
// centre.
double Snowflake(double x, double y)
{
    const double arm = 0.9, half = 0.035, soft = 0.03;
    double v = 0.0;
    for (int k = 0; k < 6; ++k) {
        double a = k * kPi / 3.0;
        double ux = std::cos(a), uy = std::sin(a);
        v = std::max(v, Stroke(SegmentDistance(x, y, 0.0, 0.0, arm * ux, arm * uy), half, soft));
        struct Branch {
            double at, length;
        } branches[] = {{0.38, 0.28}, {0.62, 0.2}};
        for (const Branch& b : branches) {
            double bx = b.at * ux, by = b.at * uy;
            for (double side : {-1.0, 1.0}) {
                double ba = a + side * kPi / 3.0;
                double ex = bx + b.length * std::cos(ba), ey = by + b.length * std::sin(ba);
                v = std::max(v, Stroke(SegmentDistance(x, y, bx, by, ex, ey), half * 0.75, soft));
            }
        }
    }
    // A small ring at the centre.
    double r = std::sqrt(x * x + y * y);
    v = std::max(v, Stroke(std::fabs(r - 0.12), half * 0.7, soft));
    // A faint halo so the flake reads at small sizes.
    v = std::max(v, 0.25 * std::exp(-r * r * 10.0));
    return std::min(1.0, v);
}

std::vector<uint8_t> Render(int size, const Shape& shape, Rgb tint)
{
    std::vector<uint8_t> rgb(size_t(size) * size * 3);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double sum = 0.0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    double x = ((px + (sx + 0.5) / kSamples) / size) * 2.0 - 1.0;
                    double y = 1.0 - ((py + (sy + 0.5) / kSamples) / size) * 2.0;
                    sum += shape(x, y);
                }
            }
            double v = sum / (kSamples * kSamples);
            uint8_t* out = &rgb[(size_t(py) * size + px) * 3];
            out[0] = uint8_t(std::lround(std::clamp(v * tint.r, 0.0, 1.0) * 255.0));
            out[1] = uint8_t(std::lround(std::clamp(v * tint.g, 0.0, 1.0) * 255.0));
            out[2] = uint8_t(std::lround(std::clamp(v * tint.b, 0.0, 1.0) * 255.0));
        }
    }
    return rgb;
}

void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* bytes = static_cast<uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

bool ParseSize(const char* text, int& out)
{
    if (!*text || *text < '0' || *text > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text, &end, 10);
    if (*end != '\0' || errno == ERANGE || v < kMinSize || v > kMaxSize)
        return false;
    out = int(v);
    return true;
}

int Run(int argc, char** argv)
{
    int size = kDefaultSize;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--size") == 0) {
            if (i + 1 >= argc || !ParseSize(argv[i + 1], size)) {
                std::fprintf(stderr, "voxra-texgen particles: --size takes a whole number from %d to %d\n", kMinSize,
                             kMaxSize);
                return 2;
            }
            ++i;
        } else if (!folder && argv[i][0] != '-') {
            folder = argv[i];
        } else {
            std::fprintf(stderr, "voxra-texgen particles: unexpected argument \"%s\"\n", argv[i]);
            return 2;
        }
    }
    if (!folder) {
        std::fputs("voxra-texgen particles: no output folder given\n", stderr);
        return 2;
    }
    struct Picture {
        const char* file;
        Shape shape;
        Rgb tint;
    } pictures[] = {
        {"particle.jpg", Glow, {1.0, 1.0, 1.0}},
        {"spark.jpg", Spark, {1.0, 0.82, 0.5}},
        {"snowflake.jpg", Snowflake, {0.9, 0.95, 1.0}},
    };
    for (const Picture& p : pictures) {
        std::vector<uint8_t> rgb = Render(size, p.shape, p.tint);
        std::vector<uint8_t> jpeg;
        if (!stbi_write_jpg_to_func(Append, &jpeg, size, size, 3, rgb.data(), kJpegQuality)) {
            std::fprintf(stderr, "voxra-texgen particles: %s: could not encode\n", p.file);
            return 1;
        }
        std::string path = std::string(folder) + "/" + p.file;
        std::string error;
        if (!voxra::WriteFileReplacing(path, jpeg, error)) {
            std::fprintf(stderr, "voxra-texgen particles: %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}

const bool kRegistered = texgen::RegisterSubcommand(
    {"particles",
     "  particles FOLDER [--size N]\n"
     "      Writes particle.jpg (a soft round glow), spark.jpg and snowflake.jpg into FOLDER,\n"
     "      N by N pixels (16 to 2048, default 128), white or tinted on black.\n",
     Run});

} // namespace
