// voxra-skingen: draws the GUI's skin texture with the Skin.txt that cuts it into elements, the
// colour picker's palette and its two markers. A flat light look: one accent blue, soft greys,
// 3 px rounded corners, drawn with 4 x 4 supersampled coverage so edges stay smooth.
#include "core/FileIO.h"
#include "gui/GUI_Widgets.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 512;

const char kUsage[] = "usage: voxra-skingen OUT_FOLDER\n"
                      "\n"
                      "  Writes gui_skin.tga, Skin.txt, Pallete.jpg, Pointer.tga and ColorArrow.tga into the folder.\n";

struct Rgba {
    float r, g, b, a;
};

Rgba Hex(uint32_t rgb, float a = 1.0f)
{
    return {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f, a};
}

// The palette of the look.
const Rgba kClear{0, 0, 0, 0};
const Rgba kWindow = Hex(0xF4F5F8);
const Rgba kTitle = Hex(0xE1E6F0);
const Rgba kOutline = Hex(0xA9B2C3);
const Rgba kBorder = Hex(0xC3CAD6);
const Rgba kPanel = Hex(0xECEFF4);
const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kAccent = Hex(0x4F6BED);
const Rgba kAccentSoft = Hex(0xD6DEFC);
const Rgba kButton = Hex(0xE7EAF0);
const Rgba kButtonHover = Hex(0xDCE3EE);
const Rgba kButtonPressed = Hex(0xC6CFDE);
const Rgba kTrack = Hex(0xE6E9EF);
const Rgba kThumb = Hex(0xB3BCCB);
const Rgba kThumbDrag = Hex(0x8B96A9);
const Rgba kGlyph = Hex(0x5A6478);

// An RGBA image with "over" blending of coverage-weighted colours.
class Canvas {
public:
    Canvas(int w, int h) : w(w), h(h), px(size_t(w) * size_t(h), kClear) {}

    // Coverage of each pixel from a 4 x 4 grid of samples of `inside`.
    void Shape(int x0, int y0, int x1, int y1, const Rgba& c, const std::function<bool(float, float)>& inside)
    {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(float(x) + (float(sx) + 0.5f) / 4.0f, float(y) + (float(sy) + 0.5f) / 4.0f);
                if (hits)
                    Blend(x, y, c, float(hits) / 16.0f);
            }
    }
    void Blend(int x, int y, const Rgba& c, float coverage)
    {
        Rgba& d = px[size_t(y) * size_t(w) + size_t(x)];
        float a = c.a * coverage;
        float outA = a + d.a * (1.0f - a);
        if (outA <= 0.0f)
            return;
        d.r = (c.r * a + d.r * d.a * (1.0f - a)) / outA;
        d.g = (c.g * a + d.g * d.a * (1.0f - a)) / outA;
        d.b = (c.b * a + d.b * d.a * (1.0f - a)) / outA;
        d.a = outA;
    }
    void RoundRect(float x, float y, float rw, float rh, float radius, const Rgba& c)
    {
        Shape(int(std::floor(x)), int(std::floor(y)), int(std::ceil(x + rw)), int(std::ceil(y + rh)), c,
              [=](float px, float py) {
                  float cx = std::clamp(px, x + radius, x + rw - radius);
                  float cy = std::clamp(py, y + radius, y + rh - radius);
                  float dx = px - cx, dy = py - cy;
                  return px >= x && px <= x + rw && py >= y && py <= y + rh && dx * dx + dy * dy <= radius * radius;
              });
    }
    // A rounded rectangle with a border of `width` and a fill (either may be clear).
    void Box(float x, float y, float rw, float rh, float radius, const Rgba& fill, const Rgba& border, float width)
    {
        if (border.a > 0.0f) {
            RoundRect(x, y, rw, rh, radius, border);
            // Punch the inside back to the fill, or to clear for a frame.
            ClearRound(x + width, y + width, rw - 2 * width, rh - 2 * width, std::max(0.0f, radius - width));
        }
        if (fill.a > 0.0f)
            RoundRect(x + (border.a > 0 ? width : 0), y + (border.a > 0 ? width : 0),
                      rw - (border.a > 0 ? 2 * width : 0), rh - (border.a > 0 ? 2 * width : 0),
                      std::max(0.0f, radius - (border.a > 0 ? width : 0)), fill);
    }
    void ClearRound(float x, float y, float rw, float rh, float radius)
    {
        for (int py = std::max(0, int(y)); py < std::min(h, int(std::ceil(y + rh))); ++py)
            for (int pxl = std::max(0, int(x)); pxl < std::min(w, int(std::ceil(x + rw))); ++pxl) {
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        float fx = float(pxl) + (float(sx) + 0.5f) / 4.0f, fy = float(py) + (float(sy) + 0.5f) / 4.0f;
                        float cx = std::clamp(fx, x + radius, x + rw - radius);
                        float cy = std::clamp(fy, y + radius, y + rh - radius);
                        hits += fx >= x && fx <= x + rw && fy >= y && fy <= y + rh &&
                                (fx - cx) * (fx - cx) + (fy - cy) * (fy - cy) <= radius * radius;
                    }
                Rgba& d = px[size_t(py) * size_t(w) + size_t(pxl)];
                d.a *= 1.0f - float(hits) / 16.0f;
            }
    }
    void Fill(int x, int y, int rw, int rh, const Rgba& c)
    {
        for (int py = y; py < y + rh; ++py)
            for (int pxl = x; pxl < x + rw; ++pxl)
                px[size_t(py) * size_t(w) + size_t(pxl)] = c;
    }
    void Triangle(float ax, float ay, float bx, float by, float cx, float cy, const Rgba& c)
    {
        auto edge = [](float x0, float y0, float x1, float y1, float x, float y) {
            return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
        };
        int x0 = int(std::floor(std::min({ax, bx, cx}))), x1 = int(std::ceil(std::max({ax, bx, cx})));
        int y0 = int(std::floor(std::min({ay, by, cy}))), y1 = int(std::ceil(std::max({ay, by, cy})));
        Shape(x0, y0, x1, y1, c, [=](float x, float y) {
            float e0 = edge(ax, ay, bx, by, x, y), e1 = edge(bx, by, cx, cy, x, y), e2 = edge(cx, cy, ax, ay, x, y);
            return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0);
        });
    }
    void Circle(float cx, float cy, float r, const Rgba& c)
    {
        Shape(int(cx - r - 1), int(cy - r - 1), int(cx + r + 2), int(cy + r + 2), c,
              [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
    }

    // Run-length coded 32-bit TGA (type 10), rows top first; packets never cross a row. The
    // skin is mostly clear space, which runs shrink to almost nothing.
    std::vector<uint8_t> Tga() const
    {
        std::vector<uint8_t> out(18, 0);
        out[2] = 10;
        out[12] = uint8_t(w);
        out[13] = uint8_t(w >> 8);
        out[14] = uint8_t(h);
        out[15] = uint8_t(h >> 8);
        out[16] = 32;
        out[17] = 0x28;
        std::vector<uint32_t> bgra(px.size());
        for (size_t i = 0; i < px.size(); ++i)
            bgra[i] = uint32_t(Byte(px[i].b)) | uint32_t(Byte(px[i].g)) << 8 | uint32_t(Byte(px[i].r)) << 16 |
                      uint32_t(Byte(px[i].a)) << 24;
        auto pixel = [&](size_t i) {
            for (int k = 0; k < 4; ++k)
                out.push_back(uint8_t(bgra[i] >> (8 * k)));
        };
        for (int y = 0; y < h; ++y) {
            size_t row = size_t(y) * size_t(w);
            int x = 0;
            while (x < w) {
                int run = 1;
                while (x + run < w && run < 128 && bgra[row + size_t(x + run)] == bgra[row + size_t(x)])
                    ++run;
                if (run > 1) {
                    out.push_back(uint8_t(0x80 | (run - 1)));
                    pixel(row + size_t(x));
                    x += run;
                    continue;
                }
                int raw = 1;
                while (x + raw < w && raw < 128 &&
                       (x + raw + 1 >= w || bgra[row + size_t(x + raw)] != bgra[row + size_t(x + raw + 1)]))
                    ++raw;
                out.push_back(uint8_t(raw - 1));
                for (int k = 0; k < raw; ++k)
                    pixel(row + size_t(x + k));
                x += raw;
            }
        }
        return out;
    }
    static uint8_t Byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

    int w, h;
    std::vector<Rgba> px;
};

// Skin.txt lines, one element each, with a running shelf of free texture space.
class SkinWriter {
public:
    explicit SkinWriter(Canvas& c) : canvas(c) {}

    // Room for a w x h tile with a 2 px gutter, so filtering never reaches a neighbour.
    void Place(int w, int h, int& x, int& y)
    {
        if (shelfX + w + 2 > kSize) {
            shelfX = 2;
            shelfY += shelfH + 2;
            shelfH = 0;
        }
        x = shelfX;
        y = shelfY;
        shelfX += w + 2;
        shelfH = std::max(shelfH, h);
    }
    void Element(int index, int type, int offsets[4], const std::vector<std::array<int, 4>>& parts)
    {
        if (int(lines.size()) <= index)
            lines.resize(size_t(index) + 1);
        std::string s = std::to_string(type) + "  " + std::to_string(offsets[0]) + " " + std::to_string(offsets[1]) +
                        " " + std::to_string(offsets[2]) + " " + std::to_string(offsets[3]) + " ";
        for (const auto& p : parts)
            s += "  " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " " +
                 std::to_string(p[3]);
        lines[size_t(index)] = s;
    }

    // One solid colour, stretched: type 0 from the middle of a 6 x 6 tile.
    void Solid(int index, const Rgba& c, int l = 0, int t = 0, int r = 0, int b = 0)
    {
        int x, y;
        Place(6, 6, x, y);
        canvas.Fill(x, y, 6, 6, c);
        int off[4] = {l, t, r, b};
        Element(index, 0, off, {{x + 2, y + 2, x + 4, y + 4}});
    }
    // A whole picture at its own size: type 0.
    void Picture(int index, int w, int h, const std::function<void(float, float)>& draw)
    {
        int x, y;
        Place(w, h, x, y);
        draw(float(x), float(y));
        int off[4] = {0, 0, 0, 0};
        Element(index, 0, off, {{x, y, x + w, y + h}});
    }
    // Three slices across, each stretched to the rectangle's height (type 2) or kept at the
    // tile's height (type 1): caps of `cap` px and a 2 px middle.
    void Across(int index, int type, int cap, int h, const std::function<void(float, float, float, float)>& draw,
                int l = 0, int t = 0, int r = 0, int b = 0)
    {
        int w = 2 * cap + 6, x, y;
        Place(w, h, x, y);
        draw(float(x), float(y), float(w), float(h));
        int off[4] = {l, t, r, b};
        Element(index, type, off, {{x, y, x + cap, y + h}, {x + cap + 2, y, x + cap + 4, y + h},
                                   {x + w - cap, y, x + w, y + h}});
    }
    // Three slices down, stretched to the width (type 5).
    void Down(int index, int cap, int w, const std::function<void(float, float, float, float)>& draw)
    {
        int h = 2 * cap + 6, x, y;
        Place(w, h, x, y);
        draw(float(x), float(y), float(w), float(h));
        int off[4] = {0, 0, 0, 0};
        Element(index, 5, off, {{x, y, x + w, y + cap}, {x, y + cap + 2, x + w, y + cap + 4},
                                {x, y + h - cap, x + w, y + h}});
    }
    // A frame without centre (type 3) with bands left, top, right, bottom.
    void Frame(int index, int bl, int bt, int br, int bb, const std::function<void(float, float, float, float)>& draw,
               int l = 0, int t = 0, int r = 0, int b = 0)
    {
        int w = bl + br + 6, h = bt + bb + 6, x, y;
        Place(w, h, x, y);
        draw(float(x), float(y), float(w), float(h));
        int off[4] = {l, t, r, b};
        int mx = x + bl + 2, my = y + bt + 2;
        Element(index, 3, off,
                {{x, y, x + bl, y + bt}, {mx, y, mx + 2, y + bt}, {x + w - br, y, x + w, y + bt},
                 {x, my, x + bl, my + 2}, {x + w - br, my, x + w, my + 2},
                 {x, y + h - bb, x + bl, y + h}, {mx, y + h - bb, mx + 2, y + h}, {x + w - br, y + h - bb, x + w, y + h}});
    }

    std::string Text() const
    {
        std::string s = std::to_string(lines.size()) + "\r\n";
        for (const std::string& l : lines)
            s += l + "\r\n";
        return s;
    }

    Canvas& canvas;
    std::vector<std::string> lines;
    int shelfX = 2, shelfY = 2, shelfH = 0;
};

void BuildSkin(Canvas& c, SkinWriter& s)
{
    using Draw = std::function<void(float, float, float, float)>;
    auto box = [&](Rgba fill, Rgba border, float radius = 3.0f) -> Draw {
        return [&c, fill, border, radius](float x, float y, float w, float h) { c.Box(x, y, w, h, radius, fill, border, 1.0f); };
    };
    // Window: outline (0), client body (1, its offsets are the client insets), title bar and
    // side bands (2).
    s.Frame(0, 5, 5, 5, 5, box(kClear, kOutline, 4.0f));
    s.Solid(1, kWindow, 6, 32, 6, 6);
    s.Frame(2, 6, 32, 6, 6, [&](float x, float y, float w, float h) {
        c.Box(x, y, w, h, 4.0f, kWindow, kClear, 0.0f);
        c.RoundRect(x, y, w, 32.0f, 4.0f, kTitle);
        c.Fill(int(x), int(y) + 28, int(w), 4, kTitle);
        c.Fill(int(x), int(y) + 31, int(w), 1, kBorder);
    });
    // Buttons: normal, hovered, focused (accent ring), pressed; 26 px high sources.
    s.Across(3, 2, 5, 26, box(kButton, kBorder));
    s.Across(4, 2, 5, 26, box(kButtonHover, kBorder));
    s.Across(5, 2, 5, 26, box(kButton, kAccent));
    s.Across(6, 2, 5, 26, box(kButtonPressed, kBorder));
    // Slider: a 6 px track and its filled part at their own heights, a round thumb.
    s.Across(7, 1, 4, 6, box(kTrack, kBorder));
    s.Across(8, 1, 4, 6, box(kAccent, kClear));
    s.Picture(9, 16, 16, [&](float x, float y) {
        c.Circle(x + 8, y + 8, 7.5f, kAccent);
        c.Circle(x + 8, y + 8, 5.0f, kWhite);
    });
    s.Solid(10, kPanel);
    s.Across(11, 2, 5, 26, box(kAccentSoft, kAccent));
    // Horizontal scroll bar: track, thumb, dragged thumb, arrows.
    auto arrow = [&](int dir, Rgba back) {
        return [&c, dir, back](float x, float y) {
            c.Box(x, y, 16, 16, 3.0f, back, kClear, 0.0f);
            const float cx = x + 8, cy = y + 8;
            switch (dir) {
            case 0: c.Triangle(cx - 3, cy, cx + 2, cy - 4, cx + 2, cy + 4, kGlyph); break; // left
            case 1: c.Triangle(cx + 3, cy, cx - 2, cy - 4, cx - 2, cy + 4, kGlyph); break; // right
            case 2: c.Triangle(cx, cy - 3, cx - 4, cy + 2, cx + 4, cy + 2, kGlyph); break; // up
            default: c.Triangle(cx, cy + 3, cx - 4, cy - 2, cx + 4, cy - 2, kGlyph); break; // down
            }
        };
    };
    s.Solid(12, kTrack);
    s.Across(13, 2, 5, 16, [&](float x, float y, float w, float h) { c.Box(x, y + 3, w, h - 6, 3.0f, kThumb, kClear, 0); });
    s.Across(14, 2, 5, 16, [&](float x, float y, float w, float h) { c.Box(x, y + 3, w, h - 6, 3.0f, kThumbDrag, kClear, 0); });
    s.Picture(15, 16, 16, arrow(0, kTrack));
    s.Picture(16, 16, 16, arrow(1, kTrack));
    // Vertical scroll bar.
    s.Solid(17, kTrack);
    s.Down(18, 5, 16, [&](float x, float y, float w, float h) { c.Box(x + 3, y, w - 6, h, 3.0f, kThumb, kClear, 0); });
    s.Down(19, 5, 16, [&](float x, float y, float w, float h) { c.Box(x + 3, y, w - 6, h, 3.0f, kThumbDrag, kClear, 0); });
    s.Picture(20, 16, 16, arrow(2, kTrack));
    s.Picture(21, 16, 16, arrow(3, kTrack));
    // List box: background (offsets are its insets), frame, selection bar.
    s.Solid(22, kWhite, 3, 3, 3, 3);
    s.Frame(23, 4, 4, 4, 4, box(kClear, kBorder));
    s.Solid(24, kAccentSoft);
    // Panel.
    s.Solid(25, kPanel, 6, 6, 6, 6);
    s.Frame(26, 4, 4, 4, 4, box(kClear, kBorder));
    // Combo box: field, open list, drop button, pressed drop button, list frame and its
    // shadow, selection bar.
    s.Across(27, 2, 5, 24, box(kWhite, kBorder), 3, 3, 3, 3);
    s.Solid(28, kWhite);
    auto drop = [&](Rgba back) {
        return [&c, back](float x, float y) {
            c.Box(x, y, 20, 20, 3.0f, back, kBorder, 1.0f);
            c.Triangle(x + 10, y + 13, x + 6, y + 8, x + 14, y + 8, kGlyph);
        };
    };
    s.Picture(29, 20, 20, drop(kButton));
    s.Picture(30, 20, 20, drop(kButtonPressed));
    s.Frame(31, 4, 4, 4, 4, box(kClear, kBorder, 2.0f));
    s.Frame(32, 2, 1, 2, 3, [&](float x, float y, float w, float h) { c.Fill(int(x), int(y + h) - 2, int(w), 2, Hex(0x000000, 0.08f)); });
    s.Solid(33, kAccentSoft);
    // Edit box: white field, frame drawn over the text.
    s.Across(34, 2, 5, 24, box(kWhite, kClear), 3, 0, 3, 0);
    s.Frame(35, 4, 4, 4, 4, box(kClear, kBorder));
    // Tab control: body (offsets are its insets below the tab row), frame, tab, selected tab,
    // scroll arrows normal, left pressed, right pressed (32 x 20: the tab height).
    s.Solid(36, kWindow, 6, 6, 6, 6);
    s.Frame(37, 4, 4, 4, 4, box(kClear, kBorder));
    auto tab = [&](Rgba fill, bool selected) -> Draw {
        return [&c, fill, selected](float x, float y, float w, float h) {
            c.Box(x, y, w, h + 4, 4.0f, fill, kBorder, 1.0f);
            if (selected)
                c.Fill(int(x) + 2, int(y) + 1, int(w) - 4, 2, kAccent);
        };
    };
    s.Across(38, 2, 5, 20, tab(kButton, false));
    s.Across(39, 2, 5, 20, tab(kWindow, true));
    auto tabArrows = [&](int pressed) {
        return [&c, pressed](float x, float y) {
            for (int i = 0; i < 2; ++i) {
                float bx = x + 16.0f * float(i);
                c.Box(bx, y + 2, 16, 16, 3.0f, pressed == i + 1 ? kButtonPressed : kButton, kBorder, 1.0f);
                float cx = bx + 8, cy = y + 10;
                if (i == 0)
                    c.Triangle(cx - 3, cy, cx + 2, cy - 4, cx + 2, cy + 4, kGlyph);
                else
                    c.Triangle(cx + 3, cy, cx - 2, cy - 4, cx - 2, cy + 4, kGlyph);
            }
        };
    };
    s.Picture(40, 32, 20, tabArrows(0));
    s.Picture(41, 32, 20, tabArrows(1));
    s.Picture(42, 32, 20, tabArrows(2));
    // Rollout: body (offsets are its insets below the header), frame, header collapsed and
    // expanded with the disclosure mark in the left cap (20 px: the header height).
    s.Solid(43, kPanel, 6, 6, 6, 6);
    s.Frame(44, 4, 4, 4, 4, box(kClear, kBorder));
    auto header = [&](bool expanded) -> Draw {
        return [&c, expanded](float x, float y, float w, float h) {
            c.Box(x, y, w, h, 4.0f, kTitle, kBorder, 1.0f);
            float cx = x + 10, cy = y + 10;
            if (expanded)
                c.Triangle(cx, cy + 3, cx - 4, cy - 2, cx + 4, cy - 2, kGlyph);
            else
                c.Triangle(cx + 3, cy, cx - 2, cy - 4, cx - 2, cy + 4, kGlyph);
        };
    };
    s.Across(45, 2, 18, 20, header(false));
    s.Across(46, 2, 18, 20, header(true));
    // Rollout collector.
    s.Solid(47, kWindow, 2, 2, 2, 2);
    s.Frame(48, 4, 4, 4, 4, box(kClear, kBorder));
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string error;
    if (!voxra::WriteFileReplacing(path, bytes, error)) {
        std::fprintf(stderr, "voxra-skingen: %s\n", error.c_str());
        return false;
    }
    return true;
}

void Append(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string folder = argv[1];

    Canvas skin(kSize, kSize);
    SkinWriter writer(skin);
    BuildSkin(skin, writer);
    if (int(writer.lines.size()) != voxra::SkinElementsUsed || writer.shelfY + writer.shelfH > kSize) {
        std::fputs("voxra-skingen: the skin does not fit its texture; nothing written\n", stderr);
        return 1;
    }

    // Hue across, saturation down (full at the top), lightness 0.5: what the picker reads back.
    std::vector<uint8_t> palette;
    palette.reserve(256 * 256 * 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            float r, g, b;
            voxra::HslToRgb(float(x) / 256.0f, 1.0f - float(y) / 255.0f, 0.5f, r, g, b);
            palette.push_back(Canvas::Byte(r));
            palette.push_back(Canvas::Byte(g));
            palette.push_back(Canvas::Byte(b));
        }
    std::vector<uint8_t> jpg;
    if (!stbi_write_jpg_to_func(Append, &jpg, 256, 256, 3, palette.data(), 95)) {
        std::fputs("voxra-skingen: could not encode the palette; nothing written\n", stderr);
        return 1;
    }

    // The palette's pointer: a ring, dark outside and white inside, readable on any hue.
    Canvas pointer(16, 16);
    pointer.Circle(8, 8, 6.5f, Hex(0x202020));
    pointer.Circle(8, 8, 5.0f, kWhite);
    pointer.ClearRound(5, 5, 6, 6, 3.0f);
    // The lightness marker: a dark arrow pointing left at the bar, with a light edge.
    Canvas marker(16, 16);
    marker.Triangle(1, 8, 13, 1.5f, 13, 14.5f, kWhite);
    marker.Triangle(3, 8, 12, 3.5f, 12, 12.5f, Hex(0x303846));

    std::string text = writer.Text();
    bool ok = Write(folder + "/gui_skin.tga", skin.Tga()) &&
              Write(folder + "/Skin.txt", std::vector<uint8_t>(text.begin(), text.end())) &&
              Write(folder + "/Pallete.jpg", jpg) && Write(folder + "/Pointer.tga", pointer.Tga()) &&
              Write(folder + "/ColorArrow.tga", marker.Tga());
    return ok ? 0 : 1;
}
