// The BMP reader on small files written here byte by byte, good and damaged.
#include "saver/Bmp.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace voxra;

// Writes v little-endian, lowest byte first: 0x00102030 at offset at becomes 30 20 10 00. The
// caller must have sized b so that at + 3 is in range.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}
// Writes only the low 16 bits of v, low byte first; any higher bits are dropped.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// The defaults describe a valid 2 x 2, 24-bit, bottom-up file with a 40-byte info header and no
// palette. The tests' designated initialisers change only the fields they name.
struct BmpLayout {
    int32_t width = 2, height = 2;
    uint16_t bits = 24;
    uint32_t infoSize = 40;
    uint32_t clrUsed = 0;
    uint32_t paletteEntries = 0; // written after the info header
    uint32_t gap = 0;            // bytes between palette and pixels (bfOffBits honoured)
};

// Rows are filled with bytes counting up from 1, so a row's order shows in its first byte.
std::vector<uint8_t> MakeBmp(const BmpLayout& s)
{
    // Each row is padded to a whole number of 32-bit words. Width 2 at 24 bits gives (48 + 31) /
    // 32 = 2 words, so 8 bytes. Width 9 at 1 bit gives 1 word, so 4 bytes.
    uint32_t rowSize = ((uint32_t(s.width) * s.bits + 31) / 32) * 4;
    // A negative height marks a top-down file; the row count is its magnitude.
    uint32_t rows = uint32_t(s.height < 0 ? -s.height : s.height);
    // Pixels start after the 14-byte file header, the info header, 4 bytes per palette entry and
    // the gap. For an 8-bit file with 256 entries: 14 + 40 + 1024 = 1078.
    uint32_t offBits = 14 + s.infoSize + s.paletteEntries * 4 + s.gap;
    std::vector<uint8_t> b(offBits + rowSize * rows, 0);
    b[0] = 'B';
    b[1] = 'M';
    // Offsets used: file size at 2, pixel offset at 10, then from 14 the info size, width at 18,
    // height at 22, planes at 26, bit count at 28 and biClrUsed at 46. Compression at 30 stays
    // zero.
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, offBits);
    Put32(b, 14, s.infoSize);
    Put32(b, 18, uint32_t(s.width));
    Put32(b, 22, uint32_t(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, s.bits);
    Put32(b, 46, s.clrUsed);
    // Each palette entry gets its own value; entry 0 is the bytes 30 20 10 00.
    for (uint32_t i = 0; i < s.paletteEntries; ++i)
        Put32(b, 14 + s.infoSize + i * 4, 0x00102030u * (i + 1));
    // Every byte of the r-th stored row is r + 1. In a bottom-up file the first stored row is the
    // bottom one, so the top row starts with 2; in a top-down file it starts with 1.
    for (uint32_t i = 0; i < rowSize * rows; ++i)
        b[offBits + i] = uint8_t(1 + i / rowSize);
    return b;
}

// Each case expects the height reported as a positive 2 and the rows given top first. The
// biClrUsed case expects a 3-entry palette, not 256. The V5 case must find its pixels through the
// offset at byte 10: 14 + 124 + 64 + 6 = 208.
TEST(ReadBmpTest, ReadsRowsTopDownWithPaletteAndLongHeaders)
{
    struct Case {
        const char* name;
        BmpLayout layout;
        uint32_t topRowFirstByte;
        size_t palette;
    } cases[] = {
        {"24-bit bottom-up", {}, 2, 0},
        {"24-bit top-down", {.height = -2}, 1, 0},
        {"8-bit full palette", {.bits = 8, .paletteEntries = 256}, 2, 256},
        {"8-bit biClrUsed", {.bits = 8, .clrUsed = 3, .paletteEntries = 3}, 2, 3},
        {"4-bit, V5 header, gap", {.bits = 4, .infoSize = 124, .paletteEntries = 16, .gap = 6}, 2, 16},
        {"1-bit", {.width = 9, .bits = 1, .paletteEntries = 2}, 2, 2},
        {"32-bit", {.bits = 32}, 2, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file = MakeBmp(c.layout);
        BmpImage image;
        std::string error;
        ASSERT_EQ(ReadBmp(file.data(), file.size(), image, error), kBmpOk) << c.name << ": " << error;
        EXPECT_EQ(image.width, c.layout.width) << c.name;
        EXPECT_EQ(image.height, 2) << c.name;
        EXPECT_EQ(image.pixels[0], c.topRowFirstByte) << c.name;
        EXPECT_EQ(image.palette.size(), c.palette) << c.name;
        // One ARGB value is expected per pixel, so width times 2 rows.
        EXPECT_EQ(BmpToArgb(image).size(), size_t(c.layout.width) * 2) << c.name;
    }
}

TEST(ReadBmpTest, PixelColours)
{
    // A 1 x 1, 24-bit row is 3 colour bytes plus 1 pad byte, so the pixel starts 4 bytes before
    // the end.
    std::vector<uint8_t> file = MakeBmp({.width = 1, .height = 1, .bits = 24});
    size_t at = file.size() - 4;
    file[at] = 0x30; // blue, green, red
    file[at + 1] = 0x20;
    file[at + 2] = 0x10;
    BmpImage image;
    std::string error;
    ASSERT_EQ(ReadBmp(file.data(), file.size(), image, error), kBmpOk);
    // The stored blue, green, red bytes 30 20 10 come back as red 10, green 20, blue 30, with
    // alpha FF.
    EXPECT_EQ(BmpToArgb(image)[0], 0xFF102030u);

    // An index past a short palette reads as black, never past the palette.
    std::vector<uint8_t> pal = MakeBmp({.width = 1, .height = 1, .bits = 8, .clrUsed = 2, .paletteEntries = 2});
    // Index 200 lies far past the 2-entry palette that biClrUsed declares.
    pal[pal.size() - 4] = 200;
    ASSERT_EQ(ReadBmp(pal.data(), pal.size(), image, error), kBmpOk);
    EXPECT_EQ(BmpToArgb(image)[0], 0xFF000000u);
}

TEST(ReadBmpTest, RefusesDamage)
{
    // Each case builds a fresh valid 8-bit file with 256 palette entries and changes one thing in
    // it.
    auto damaged = [](auto change) {
        std::vector<uint8_t> b = MakeBmp({.bits = 8, .paletteEntries = 256});
        change(b);
        return b;
    };
    // The cut header stops at 30 bytes, short of 14 + 40. A pixel offset of 60 lies inside the
    // 1078 bytes of headers and palette. A height of 0x80000000 is the one int32 whose magnitude
    // does not fit.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int result;
    } cases[] = {
        {"no BM", damaged([](auto& b) { b[0] = 'X'; }), kBmpNotBmp},
        {"empty", {}, kBmpNotBmp},
        {"headers cut", damaged([](auto& b) { b.resize(30); }), kBmpDamaged},
        {"pixels cut", damaged([](auto& b) { b.pop_back(); }), kBmpDamaged},
        {"palette over 256", damaged([](auto& b) { Put32(b, 46, 257); }), kBmpDamaged},
        {"info header too long", damaged([](auto& b) { Put32(b, 14, 0x7FFFFFFF); }), kBmpDamaged},
        {"info header too short", damaged([](auto& b) { Put32(b, 14, 12); }), kBmpDamaged},
        {"offset before palette end", damaged([](auto& b) { Put32(b, 10, 60); }), kBmpDamaged},
        {"offset past the end", damaged([](auto& b) { Put32(b, 10, 0xFFFFFFF0u); }), kBmpDamaged},
        {"huge width", damaged([](auto& b) { Put32(b, 18, 0x7FFFFFFF); }), kBmpDamaged},
        {"zero width", damaged([](auto& b) { Put32(b, 18, 0); }), kBmpDamaged},
        {"most negative height", damaged([](auto& b) { Put32(b, 22, 0x80000000u); }), kBmpDamaged},
        {"bit count 7", damaged([](auto& b) { Put16(b, 28, 7); }), kBmpDamaged},
        {"compressed", damaged([](auto& b) { Put32(b, 30, 1); }), kBmpDamaged},
    };
    for (const Case& c : cases) {
        BmpImage image;
        std::string error;
        EXPECT_EQ(ReadBmp(c.file.data(), c.file.size(), image, error), c.result) << c.name;
        // On every refusal an error text is set and no pixels are left in the image.
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(image.pixels.empty()) << c.name;
    }
}

} // namespace
