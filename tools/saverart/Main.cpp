// voxra-saverart: the screensaver's own pictures from a TrueType font: the 15 clock and counter
// glyphs (white on black, so they add light over the scene and their shadow darkens it) and the
// loading screen with its four corner ornaments.
#include "core/FileIO.h"

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Both folders are created under DATA_DIR, which itself must already exist.
const char kUsage[] = "usage: voxra-saverart FONT.ttf DATA_DIR\n"
                      "  Writes DATA_DIR/Digits/digit_*.JPG and DATA_DIR/Notification/Loader.jpg and loader_*.tga.\n";

// One coverage byte per pixel, stored row by row: v holds w * h bytes.
struct Gray {
    int w, h;
    std::vector<unsigned char> v;
};

// Coverage of `text` at `pixelHeight`, centred in a w x h cell.
void DrawText(const stbtt_fontinfo& font, const char* text, float pixelHeight, Gray& into, int cx, int cy)
{
    // The text is centred horizontally on cx using the summed advances.
    float scale = stbtt_ScaleForPixelHeight(&font, pixelHeight);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    float width = 0;
    for (const char* p = text; *p; ++p) {
        int advance, lsb;
        stbtt_GetCodepointHMetrics(&font, *p, &advance, &lsb);
        width += advance * scale;
    }
    float x = cx - width / 2.0f;
    // descent is negative, so the middle of the ascent–descent span lands on cy. Example: ascent
    // 800, descent -200 and scale 0.05 give baseline cy + 15, so glyphs span from cy - 25 to cy +
    // 15 + 10 = cy + 25.
    int baseline = int(cy + (ascent + descent) * scale / 2.0f);
    for (const char* p = text; *p; ++p) {
        int advance, lsb, x0, y0, x1, y1;
        stbtt_GetCodepointHMetrics(&font, *p, &advance, &lsb);
        stbtt_GetCodepointBitmapBox(&font, *p, scale, scale, &x0, &y0, &x1, &y1);
        int gw = x1 - x0, gh = y1 - y0;
        if (gw > 0 && gh > 0) {
            std::vector<unsigned char> glyph(size_t(gw) * gh);
            stbtt_MakeCodepointBitmap(&font, glyph.data(), gw, gh, gw, scale, scale, *p);
            for (int y = 0; y < gh; ++y)
                for (int gx = 0; gx < gw; ++gx) {
                    int px = int(x) + x0 + gx, py = baseline + y0 + y;
                    // Pixels outside the cell are dropped rather than wrapped.
                    if (px >= 0 && py >= 0 && px < into.w && py < into.h) {
                        unsigned char& out = into.v[size_t(py) * into.w + px];
                        // Taking the maximum keeps overlapping glyphs from adding up past 255.
                        out = std::max(out, glyph[size_t(y) * gw + gx]);
                    }
                }
        }
        x += advance * scale;
    }
}

// Makes a single level, and a folder that already exists counts as success.
bool MakeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

bool WriteJpg(const std::string& path, int w, int h, const std::vector<unsigned char>& rgb)
{
    if (!stbi_write_jpg(path.c_str(), w, h, 3, rgb.data(), 92)) {
        std::fprintf(stderr, "voxra-saverart: %s: cannot write\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<uint8_t> ttf;
    std::string error;
    // Reads at most 64 MiB, and only from a regular file.
    if (!voxra::ReadWholeFile(argv[1], ttf, error, {.maxBytes = 64u << 20, .regularOnly = true})) {
        std::fprintf(stderr, "voxra-saverart: %s\n", error.c_str());
        return 1;
    }
    stbtt_fontinfo font;
    // Offset of font 0, so a collection file uses its first font.
    if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        std::fprintf(stderr, "voxra-saverart: %s: not a TrueType font\n", argv[1]);
        return 1;
    }
    std::string data = argv[2];
    if (!MakeDir(data + "/Digits") || !MakeDir(data + "/Notification")) {
        std::fprintf(stderr, "voxra-saverart: %s: cannot make the folders\n", data.c_str());
        return 1;
    }

    // Glyphs: 64 x 64 (the overlay cell is 0.037 x 0.048 of the screen, taller than wide).
    const struct {
        const char* file;
        const char* text;
    } glyphs[] = {{"digit_0", "0"}, {"digit_1", "1"}, {"digit_2", "2"}, {"digit_3", "3"},   {"digit_4", "4"},
                  {"digit_5", "5"}, {"digit_6", "6"}, {"digit_7", "7"}, {"digit_8", "8"},   {"digit_9", "9"},
                  {"digit_ddot", ":"}, {"digit_dot", "."}, {"digit_A", "A"}, {"digit_M", "M"}, {"digit_P", "P"}};
    for (const auto& g : glyphs) {
        // A 60 px height centred at (32, 32) leaves about 2 px of margin in the 64 px cell.
        Gray cell{64, 64, std::vector<unsigned char>(64 * 64)};
        DrawText(font, g.text, 60.0f, cell, 32, 32);
        std::vector<unsigned char> rgb(64 * 64 * 3);
        for (size_t i = 0; i < cell.v.size(); ++i)
            rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = cell.v[i];
        if (!WriteJpg(data + "/Digits/" + g.file + ".JPG", 64, 64, rgb))
            return 1;
    }

    // The loading picture: a night-blue gradient with the name and a line of text.
    const int w = 512, h = 384;
    Gray title{w, h, std::vector<unsigned char>(size_t(w) * h)};
    DrawText(font, "VOXRA", 72.0f, title, w / 2, h / 2 - 20);
    Gray line{w, h, std::vector<unsigned char>(size_t(w) * h)};
    DrawText(font, "loading the scene", 22.0f, line, w / 2, h / 2 + 40);
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // t runs from 0 on the top row to 1 on the bottom row, so the colour goes from (8, 14,
            // 40) to (28, 54, 110).
            float t = float(y) / float(h - 1);
            float r = 8 + 20 * t, g = 14 + 40 * t, b = 40 + 70 * t;
            float a = title.v[size_t(y) * w + x] / 255.0f, l = line.v[size_t(y) * w + x] / 255.0f;
            // The title is mixed over the gradient first, then the smaller line over the result.
            // Where they overlap, the line wins.
            r = r * (1 - a) + 230 * a;
            g = g * (1 - a) + 240 * a;
            b = b * (1 - a) + 255 * a;
            r = r * (1 - l) + 150 * l;
            g = g * (1 - l) + 190 * l;
            b = b * (1 - l) + 230 * l;
            unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
            // Every value is a mix of values within 0–255, so the casts stay in range.
            p[0] = (unsigned char)r;
            p[1] = (unsigned char)g;
            p[2] = (unsigned char)b;
        }
    if (!WriteJpg(data + "/Notification/Loader.jpg", w, h, rgb))
        return 1;

    // Corner ornaments: a quarter ring around the picture's own corner, soft-edged in alpha.
    // The upper-left piece is drawn once; the others are its mirror images.
    const int cw = 128, ch = 64;
    const struct {
        const char* file;
        bool right, down;
    } corners[] = {{"loader_lu", false, false}, {"loader_ru", true, false}, {"loader_ld", false, true},
                   {"loader_rd", true, true}};
    for (const auto& c : corners) {
        std::vector<unsigned char> rgba(size_t(cw) * ch * 4);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                // Both axes are divided by ch, so distances are in units of 64 px. Mirroring x or
                // y moves the upper-left drawing into the other corners.
                float fx = float(c.right ? cw - 1 - x : x) / ch, fy = float(c.down ? ch - 1 - y : y) / ch;
                float d = std::sqrt(fx * fx + fy * fy);
                // Alpha is 1 on the ring at d = 0.7 and falls to 0 at a distance of 1/12. Example:
                // d = 0.75 gives 1 - 0.05 * 12 = 0.4.
                float ring = std::max(0.0f, 1.0f - std::fabs(d - 0.7f) * 12.0f);
                // A strip within 0.1 (6.4 px) of the picture's left or top edge, cut off where d
                // reaches 1.6.
                float edge = std::max(0.0f, 1.0f - std::min(fx, fy) * 10.0f) * (d < 1.6f ? 1.0f : 0.0f);
                // Clamped because ring and edge overlap near the corner and could sum above 1.
                float a = std::min(1.0f, ring + edge * 0.6f);
                unsigned char* p = &rgba[(size_t(y) * cw + x) * 4];
                // Every pixel has the same colour, so the shape lives in alpha alone.
                p[0] = 170;
                p[1] = 200;
                p[2] = 255;
                p[3] = (unsigned char)(a * 255.0f);
            }
        std::string path = data + "/Notification/" + c.file + ".tga";
        if (!stbi_write_tga(path.c_str(), cw, ch, 4, rgba.data())) {
            std::fprintf(stderr, "voxra-saverart: %s: cannot write\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
