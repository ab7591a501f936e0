// voxra-fontgen: renders a TrueType font into the engine's bitmap font: 128 cells of 32 x 32
// texels (characters 32 to 159, 16 to a row) in a 512 x 256 TGA, white with the coverage in
// alpha, each glyph centred on its advance; and the width file, one "code=width" line a cell.
// The two are written together or not at all: the font is useless with a width file that does
// not belong to it.
#include "core/FileIO.h"

#include <stb/stb_truetype.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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

const char kUsage[] =
    "usage: voxra-fontgen FONT.ttf OUT.tga OUT_WIDTHS.ini\n"
    "\n"
    "  Renders characters 32 to 159 of the TrueType font into the engine's bitmap font (512 x 256,\n"
    "  32 x 32 texels a cell) and its width file. Both files are written, or neither.\n";

// Run-length coded true colour (type 10), 32 bits with 8 alpha bits, rows stored top first.
// The glyph sheet is mostly empty, so runs shrink it to a small fraction.
std::vector<unsigned char> EncodeTga(const std::vector<unsigned char>& alpha)
{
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
    return out;
}

uint32_t Be(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// stb_truetype follows every offset in the file without a bounds check, so a file that is no
// TrueType font, or one cut short, would have it read outside the buffer. The table directory
// and the tables it reads before any glyph (sizes, glyph locations, metrics, character maps)
// are checked here; the outlines themselves are not. Returns what is wrong, or "".
std::string CheckFont(const std::vector<unsigned char>& f)
{
    const uint64_t size = f.size();
    auto inside = [&](uint64_t offset, uint64_t length) { return offset <= size && length <= size - offset; };
    if (!inside(0, 12))
        return "too short for a font";
    uint64_t base = 0;
    uint32_t version = Be(&f[0], 4);
    if (version == 0x74746366) { // "ttcf": the first font of a collection
        if (!inside(0, 16) || Be(&f[8], 4) == 0)
            return "damaged font collection";
        base = Be(&f[12], 4);
        if (!inside(base, 12))
            return "damaged font collection";
        version = Be(&f[base], 4);
    }
    if (version != 0x00010000 && version != 0x74727565) // 1.0 or "true": TrueType outlines
        return "not a TrueType font";
    uint32_t tableCount = Be(&f[base + 4], 2);
    if (!inside(base + 12, 16ull * tableCount))
        return "table directory cut off";
    struct Table {
        const char* tag;
        uint64_t minLength;
        uint64_t offset = 0, length = 0;
        bool found = false;
    } tables[] = {{"cmap", 4}, {"head", 54}, {"hhea", 36}, {"hmtx", 4}, {"loca", 2}, {"glyf", 0}, {"maxp", 6}};
    for (uint32_t i = 0; i < tableCount; ++i) {
        const unsigned char* r = &f[base + 12 + 16 * i];
        uint64_t offset = Be(r + 8, 4), length = Be(r + 12, 4);
        for (Table& t : tables)
            if (std::memcmp(r, t.tag, 4) == 0) {
                if (!inside(offset, length) || length < t.minLength)
                    return std::string("table ") + t.tag + " cut off";
                t.offset = offset;
                t.length = length;
                t.found = true;
            }
    }
    for (const Table& t : tables)
        if (!t.found)
            return std::string("no ") + t.tag + " table";
    const Table &cmap = tables[0], &head = tables[1], &hhea = tables[2], &hmtx = tables[3], &loca = tables[4],
                &glyf = tables[5], &maxp = tables[6];

    uint32_t glyphs = Be(&f[maxp.offset + 4], 2);
    uint32_t locaFormat = Be(&f[head.offset + 50], 2);
    if (locaFormat > 1)
        return "damaged head table";
    uint64_t entry = locaFormat ? 4 : 2;
    if (loca.length < (uint64_t(glyphs) + 1) * entry)
        return "loca table cut off";
    uint64_t previous = 0;
    for (uint32_t g = 0; g <= glyphs; ++g) {
        const unsigned char* e = &f[loca.offset + g * entry];
        uint64_t at = locaFormat ? Be(e, 4) : uint64_t(Be(e, 2)) * 2;
        if (at < previous || at > glyf.length)
            return "glyph locations outside the glyf table";
        previous = at;
    }
    uint32_t metrics = Be(&f[hhea.offset + 34], 2);
    if (metrics == 0 || hmtx.length < 4ull * metrics + (glyphs > metrics ? 2ull * (glyphs - metrics) : 0))
        return "hmtx table cut off";

    uint32_t maps = Be(&f[cmap.offset + 2], 2);
    if (cmap.length < 4 + 8ull * maps)
        return "cmap table cut off";
    for (uint32_t i = 0; i < maps; ++i) {
        uint64_t at = Be(&f[cmap.offset + 4 + 8 * i + 4], 4);
        if (at > cmap.length || cmap.length - at < 8)
            return "character map outside the cmap table";
        const unsigned char* m = &f[cmap.offset + at];
        uint32_t format = Be(m, 2);
        uint64_t length = format >= 8 ? Be(m + 4, 4) : Be(m + 2, 2);
        uint64_t need = 0;
        if (format == 4)
            need = 16 + 8ull * (Be(m + 6, 2) / 2);
        else if (format == 12 || format == 13)
            need = cmap.length - at >= 16 ? 16 + 12ull * Be(m + 12, 4) : 17;
        if (length > cmap.length - at || need > length)
            return "character map cut off";
    }
    return {};
}

bool IsFolder(const char* path)
{
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<unsigned char> ttf;
    std::string readError;
    if (!voxra::ReadWholeFile(argv[1], ttf, readError) || ttf.empty()) {
        std::fprintf(stderr, "voxra-fontgen: %s; nothing written\n",
                     readError.empty() ? (std::string(argv[1]) + ": empty").c_str() : readError.c_str());
        return 1;
    }
    std::string damage = CheckFont(ttf);
    stbtt_fontinfo font;
    if (!damage.empty() || !stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "voxra-fontgen: %s: %s; nothing written\n", argv[1],
                     damage.empty() ? "not a usable TrueType font" : damage.c_str());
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
    std::string widthText;
    for (int cell = 0; cell < kCells; ++cell)
        widthText += std::to_string(kFirstCode + cell) + "=" + std::to_string(widths[size_t(cell)]) + "\r\n";

    // Both files are complete on disk before either replaces anything; a target that is a
    // folder would fail its rename, so it is refused first.
    const char* tgaPath = argv[2];
    const char* widthPath = argv[3];
    for (const char* target : {tgaPath, widthPath})
        if (IsFolder(target)) {
            std::fprintf(stderr, "voxra-fontgen: %s: is a folder; nothing written\n", target);
            return 1;
        }
    std::string error;
    std::string tgaTemp = voxra::WriteTemporaryBeside(tgaPath, EncodeTga(alpha), error);
    if (tgaTemp.empty()) {
        std::fprintf(stderr, "voxra-fontgen: %s: cannot write: %s; nothing written\n", tgaPath, error.c_str());
        return 1;
    }
    std::string widthTemp =
        voxra::WriteTemporaryBeside(widthPath, std::vector<unsigned char>(widthText.begin(), widthText.end()), error);
    if (widthTemp.empty()) {
        ::unlink(tgaTemp.c_str());
        std::fprintf(stderr, "voxra-fontgen: %s: cannot write: %s; nothing written\n", widthPath, error.c_str());
        return 1;
    }
    if (std::rename(tgaTemp.c_str(), tgaPath) != 0) {
        std::fprintf(stderr, "voxra-fontgen: %s: cannot write: %s; nothing written\n", tgaPath, std::strerror(errno));
        ::unlink(tgaTemp.c_str());
        ::unlink(widthTemp.c_str());
        return 1;
    }
    if (std::rename(widthTemp.c_str(), widthPath) != 0) {
        // With the temporary already made beside the target this is all but impossible; if it
        // happens, the message says the two files no longer match.
        std::fprintf(stderr, "voxra-fontgen: %s: cannot write: %s; %s was written and does not match it\n", widthPath,
                     std::strerror(errno), tgaPath);
        ::unlink(widthTemp.c_str());
        return 1;
    }
    return 0;
}
