// Writes seed pictures for the BMP fuzzer: one small picture per bit count, bottom-up and
// top-down, with and without a short palette.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bmp(int width, int height, int bits, uint32_t paletteEntries, uint32_t infoSize)
{
    // Rows are padded to whole 32-bit words, e.g. width 5 at 24 bits: (120 + 31) / 32 = 4 words =
    // 16 bytes.
    uint32_t rowSize = ((uint32_t(width) * bits + 31) / 32) * 4;
    // A negative height marks top-down rows; the row count is its magnitude.
    uint32_t rows = uint32_t(height < 0 ? -height : height);
    // The pixels start after the 14-byte file header, the info header and 4 bytes per palette
    // entry.
    uint32_t offBits = 14 + infoSize + paletteEntries * 4;
    std::vector<uint8_t> b(offBits + rowSize * rows, 0);
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, uint32_t(b.size()), 4);
    put(10, offBits, 4);
    put(14, infoSize, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, uint32_t(bits), 2);
    // Offset 46 is the info header's colours-used count, so a short palette is declared.
    put(46, paletteEntries, 4);
    // Fills the palette and pixels with a varying pattern, leaving the header fields untouched.
    for (size_t i = offBits - paletteEntries * 4; i < b.size(); ++i)
        b[i] = uint8_t(i * 37);
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    int n = 0;
    for (int bits : {1, 4, 8, 16, 24, 32})
        for (int height : {3, -3})
            for (uint32_t info : {40u, 124u}) {
                // Half a full palette: 1 entry at 1 bit, 8 at 4 bits, 128 at 8 bits, none above 8.
                uint32_t palette = bits <= 8 ? (1u << bits) / 2 : 0;
                std::vector<uint8_t> b = Bmp(5, height, bits, palette, info);
                std::string path = std::string(argv[1]) + "/seed" + std::to_string(n++) + ".bmp";
                std::FILE* f = std::fopen(path.c_str(), "wb");
                // Exits with 1 if the file cannot be opened or fully written.
                if (!f || std::fwrite(b.data(), 1, b.size(), f) != b.size())
                    return 1;
                std::fclose(f);
            }
    return 0;
}
