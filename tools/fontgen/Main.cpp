// voxra-fontgen: renders a TrueType font into the engine's bitmap font: 128 cells of 32 x 32
// texels (characters 32 to 159, 16 to a row) in a 512 x 256 TGA, white with the coverage in
// alpha, each glyph centred on its advance; and the width file, one "code=width" line a cell.
#include <stb/stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kCell = 32;
constexpr int kColumns = 16;
constexpr int kRows = 8;
constexpr int kWidth = kCell * kColumns;
constexpr int kHeight = kCell * kRows;
constexpr int kFirstCode = 32;
constexpr int kCells = kColumns * kRows;
// Height of the font's ascent-to-descent span in texels: a texel of room above and below.
constexpr float kPixelHeight = 30.0f;

bool ReadAll(const char* path, std::vector<unsigned char>& out)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return !out.empty();
}

// Run-length coded true colour (type 10), 32 bits with 8 alpha bits, rows stored top first.
// The glyph sheet is mostly empty, so runs shrink it to a small fraction.
bool WriteTga(const char* path, const std::vector<unsigned char>& alpha)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    unsigned char header[18] = {};
    header[2] = 10;
    header[12] = kWidth & 0xFF;
    header[13] = kWidth >> 8;
    header[14] = kHeight & 0xFF;
    header[15] = kHeight >> 8;
    header[16] = 32;
    header[17] = 0x28;
    std::vector<unsigned char> out(header, header + sizeof header);
    auto pixel = [&](size_t i) {
        const unsigned char bgra[4] = {255, 255, 255, alpha[i]};
        out.insert(out.end(), bgra, bgra + 4);
    };
    // Packets never cross a row, as readers of the format expect.
    for (int y = 0; y < kHeight; ++y) {
        size_t row = size_t(y) * kWidth;
        int x = 0;
        while (x < kWidth) {
            int run = 1;
            while (x + run < kWidth && run < 128 && alpha[row + size_t(x + run)] == alpha[row + size_t(x)])
                ++run;
            if (run > 1) {
                out.push_back(static_cast<unsigned char>(0x80 | (run - 1)));
                pixel(row + size_t(x));
                x += run;
                continue;
            }
            int raw = 1;
            while (x + raw < kWidth && raw < 128 &&
                   (x + raw + 1 >= kWidth || alpha[row + size_t(x + raw)] != alpha[row + size_t(x + raw + 1)]))
                ++raw;
            out.push_back(static_cast<unsigned char>(raw - 1));
            for (int k = 0; k < raw; ++k)
                pixel(row + size_t(x + k));
            x += raw;
        }
    }
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: voxra-fontgen FONT.ttf OUT.tga OUT_WIDTHS.ini\n");
        return 2;
    }
    std::vector<unsigned char> ttf;
    if (!ReadAll(argv[1], ttf)) {
        std::fprintf(stderr, "voxra-fontgen: cannot read %s\n", argv[1]);
        return 1;
    }
    stbtt_fontinfo font;
    if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "voxra-fontgen: %s is no TrueType font\n", argv[1]);
        return 1;
    }
    float scale = stbtt_ScaleForPixelHeight(&font, kPixelHeight);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    int baseline = int(std::lround(float(ascent) * scale)) + 1;

    std::vector<unsigned char> alpha(size_t(kWidth) * kHeight, 0);
    std::vector<int> widths(kCells, 0);
    for (int cell = 0; cell < kCells; ++cell) {
        int code = kFirstCode + cell;
        // Only printable ASCII has glyphs; DEL and the cells above stay blank.
        if (code > 126)
            continue;
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&font, code, &advance, &bearing);
        float advancePx = float(advance) * scale;
        widths[size_t(cell)] = std::min(kCell - 2, int(std::lround(advancePx)));
        float originX = (float(kCell) - advancePx) / 2.0f;
        float whole = std::floor(originX);
        float shift = originX - whole;
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(&font, code, scale, scale, shift, 0.0f, &x0, &y0, &x1, &y1);
        int w = x1 - x0, h = y1 - y0;
        if (w <= 0 || h <= 0)
            continue;
        std::vector<unsigned char> glyph(size_t(w) * h);
        stbtt_MakeCodepointBitmapSubpixel(&font, glyph.data(), w, h, w, scale, scale, shift, 0.0f, code);
        int cellX = (cell % kColumns) * kCell, cellY = (cell / kColumns) * kCell;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                int px = int(whole) + x0 + x, py = baseline + y0 + y;
                if (px < 0 || px >= kCell || py < 0 || py >= kCell)
                    continue;
                alpha[size_t(cellY + py) * kWidth + size_t(cellX + px)] = glyph[size_t(y) * w + x];
            }
    }
    if (!WriteTga(argv[2], alpha)) {
        std::fprintf(stderr, "voxra-fontgen: cannot write %s\n", argv[2]);
        return 1;
    }
    std::FILE* f = std::fopen(argv[3], "wb");
    if (!f) {
        std::fprintf(stderr, "voxra-fontgen: cannot write %s\n", argv[3]);
        return 1;
    }
    for (int cell = 0; cell < kCells; ++cell)
        std::fprintf(f, "%i=%i\r\n", kFirstCode + cell, widths[size_t(cell)]);
    if (std::fclose(f) != 0)
        return 1;
    return 0;
}
