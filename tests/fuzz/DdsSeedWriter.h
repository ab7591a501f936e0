// Small DDS files written field by field, for the image fuzzer's seeds and the damaged-file
// tests: DXT blocks with a mip chain, and uncompressed layouts described by channel masks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ddsseed {

struct Layout {
    uint32_t flags;     // pixel-format flags: 0x4 FourCC, 0x40 RGB, 0x1 alpha pixels, 0x20000 luminance, 0x2 alpha
    uint32_t fourCC;
    uint32_t bitCount;
    uint32_t masks[4];  // red, green, blue, alpha
};

inline std::vector<uint8_t> Write(uint32_t width, uint32_t height, uint32_t mips, const Layout& layout,
                                  const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out(128, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, 0x20534444u); // "DDS "
    put(4, 124);
    put(8, 0x1007 | (mips > 1 ? 0x20000u : 0u));
    put(12, height);
    put(16, width);
    put(28, mips);
    put(76, 32);
    put(80, layout.flags);
    put(84, layout.fourCC);
    put(88, layout.bitCount);
    for (int i = 0; i < 4; ++i)
        put(92 + 4 * i, layout.masks[i]);
    put(108, 0x1000 | (mips > 1 ? 0x400008u : 0u));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

constexpr uint32_t kDxt1 = 0x31545844u; // "DXT1"
constexpr uint32_t kDxt5 = 0x35545844u; // "DXT5"

// The seed set: DXT1 with three levels, DXT5, 32-bit ARGB, 24-bit RGB, 16-bit 565, L8, A8.
inline std::vector<std::vector<uint8_t>> Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 6 * 8; ++i)
        blocks.push_back(uint8_t(i * 37));
    seeds.push_back(Write(8, 8, 3, Layout{0x4, kDxt1, 0, {}}, blocks)); // 4 + 1 + 1 blocks of 8 bytes
    seeds.push_back(Write(4, 4, 1, Layout{0x4, kDxt5, 0, {}}, std::vector<uint8_t>(blocks.begin(), blocks.begin() + 16)));
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4 * 4 * 4; ++i)
        pixels.push_back(uint8_t(i * 13));
    seeds.push_back(Write(4, 4, 1, Layout{0x41, 0, 32, {0xFF0000, 0xFF00, 0xFF, 0xFF000000u}}, pixels));
    seeds.push_back(Write(4, 4, 1, Layout{0x40, 0, 24, {0xFF0000, 0xFF00, 0xFF, 0}},
                          std::vector<uint8_t>(pixels.begin(), pixels.begin() + 48)));
    seeds.push_back(Write(4, 4, 1, Layout{0x40, 0, 16, {0xF800, 0x7E0, 0x1F, 0}},
                          std::vector<uint8_t>(pixels.begin(), pixels.begin() + 32)));
    seeds.push_back(Write(4, 4, 1, Layout{0x20000, 0, 8, {0xFF, 0, 0, 0}},
                          std::vector<uint8_t>(pixels.begin(), pixels.begin() + 16)));
    seeds.push_back(Write(4, 4, 1, Layout{0x2, 0, 8, {0, 0, 0, 0xFF}},
                          std::vector<uint8_t>(pixels.begin(), pixels.begin() + 16)));
    return seeds;
}

} // namespace ddsseed
