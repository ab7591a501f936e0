// Load-time costs of rendering resources, on the CPU side (no device needed):
// (1) reading and welding a large EMD (a sphere of about 64k render vertices), in MB/s of file
//     and million render vertices per second; (2) decoding a 1024 x 1024 PNG, and compressing
//     it to DXT5 and DXT1 as the texture manager does for BMP/JPG/PNG files, in ms per picture
//     and the ratio of compression to decoding.
//   voxra_bench_render [--repeat N]
#include "render/EmdWriter.h"
#include "render/ImageLoader.h"

#include <stb/stb_image_write.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace voxra;
    int repeat = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));

    // (1) EMD: 180 x 360 sphere, 181 * 361 = 65341 vertices, one combination each.
    std::vector<uint8_t> emd = WriteEmd(MakeSphereEmd(1.0f, 180, 360, "s.tga"));
    double best = 1e9;
    size_t renderVertices = 0;
    for (int r = 0; r < repeat; ++r) {
        auto t0 = Clock::now();
        EmdFile file;
        if (!ParseEmd(emd.data(), emd.size(), file))
            return 1;
        WeldedObject welded;
        if (!WeldEmdObject(file.objects[0], welded))
            return 1;
        renderVertices = welded.vertices.size();
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    std::printf("emd: %.2f MB file, %zu render vertices: %.1f ms, %.1f MB/s, %.2f M vertices/s\n",
                double(emd.size()) / 1e6, renderVertices, best * 1e3, double(emd.size()) / 1e6 / best,
                double(renderVertices) / 1e6 / best);

    // (2) A 1024 x 1024 picture with smooth gradients and detail.
    const int side = 1024;
    std::vector<uint8_t> rgba(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint8_t* p = &rgba[(size_t(y) * side + size_t(x)) * 4];
            p[0] = uint8_t(x / 4);
            p[1] = uint8_t(y / 4);
            p[2] = uint8_t(128 + 127 * std::sin(float(x * y) * 0.0007f));
            p[3] = 255;
        }
    std::vector<uint8_t> png;
    stbi_write_png_to_func(Append, &png, side, side, 4, rgba.data(), side * 4);
    double decode = 1e9;
    std::vector<uint32_t> argb;
    for (int r = 0; r < repeat; ++r) {
        auto t0 = Clock::now();
        DecodedImage image;
        if (!DecodeImage(png.data(), png.size(), image) || !ImagePixels(image, argb))
            return 1;
        decode = std::min(decode, Seconds(t0, Clock::now()));
    }
    for (platform::Format format : {platform::FMT_DXT5, platform::FMT_DXT1}) {
        double compress = 1e9;
        std::vector<uint8_t> blocks(size_t(side / 4) * (side / 4) * DxtBlockBytes(format));
        for (int r = 0; r < repeat; ++r) {
            auto t0 = Clock::now();
            uint32_t block[16];
            for (int by = 0; by < side / 4; ++by)
                for (int bx = 0; bx < side / 4; ++bx) {
                    for (int i = 0; i < 16; ++i)
                        block[i] = argb[size_t(by * 4 + i / 4) * side + size_t(bx * 4 + i % 4)];
                    EncodeDxtBlock(format, block, &blocks[(size_t(by) * (side / 4) + size_t(bx)) * DxtBlockBytes(format)]);
                }
            compress = std::min(compress, Seconds(t0, Clock::now()));
        }
        std::printf("%s: decode PNG %.1f ms, compress level 0 %.1f ms (compress / decode = %.2f)\n",
                    format == platform::FMT_DXT5 ? "dxt5" : "dxt1", decode * 1e3, compress * 1e3, compress / decode);
    }
    return 0;
}
