// Skin file and width file parsing, element layouts and clipped quads.
#include "gui/GUI_Skin.h"
#include "gui/GuiText.h"
#include "core/Log.h"
#include "core/Text.h"
#include "render/RenderDevice.h"
#include "render/ResourcePath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace voxra {

namespace {

// Skin offsets and part sizes are given in pixels of a 1024 x 768 screen; these factors turn them
// into screen units, where the full screen is 1 wide and 1 high.
constexpr float kPxX = 1.0f / 1024.0f;
constexpr float kPxY = 1.0f / 768.0f;
// Part corners are given in pixels of the 512 x 512 skin texture; this factor turns them into
// texture coordinates from 0 to 1.
constexpr float kTexel = 1.0f / 512.0f;

// How many parts an element type reads, matching what DrawElement lays out: three for the
// horizontal and vertical strips (1, 2, 4, 5), eight for the framed box (3), and one for every
// other type.
int PartCount(int type)
{
    switch (type) {
    case 1: case 2: case 4: case 5: return 3;
    case 3: return 8;
    default: return 1;
    }
}

} // namespace

int ToInt(float v)
{
    // Only NaN compares unequal to itself, so this catches NaN before the clamp, which would not
    // order it.
    if (!(v == v))
        return 0;
    return int(std::clamp(v, -1.0e9f, 1.0e9f));
}

uint32_t ComponentByte(float c)
{
    // Written as a negated comparison so NaN, zero and negatives all give 0. Values between are
    // truncated: 0.5 gives 127.
    if (!(c > 0.0f))
        return 0;
    return c >= 1.0f ? 255u : uint32_t(c * 255.0f);
}

uint32_t AlphaBits(float alpha)
{
    // The byte goes straight to the top: a float product with 2^24 passes int32's range at
    // alpha 128 and spills fractions into the red channel.
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 255.0f)
        return 0xFF000000u;
    return uint32_t(alpha) << 24;
}

bool ParseSkin(const std::string& text, std::vector<SkinElement>& elements, std::string& error)
{
    // The output is cleared first. On failure, the elements before the damaged one stay in it, and
    // GUI_Skin::Load keeps them.
    elements.clear();
    GuiTokens tokens(text);
    int count = 0;
    if (!tokens.ReadInt(count)) {
        error = "no element count";
        return false;
    }
    // Rejecting the count up front is what bounds memory; a count past kMaxElements fails before
    // anything is read.
    if (count < 0 || count > GUI_Skin::kMaxElements) {
        error = "element count " + std::to_string(count) + " out of range";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        SkinElement e;
        float off[4];
        // `ok` chains every read, so after the first missing or non-numeric token no further
        // tokens are consumed for this element.
        bool ok = tokens.ReadInt(e.type);
        for (float& v : off)
            ok = ok && tokens.ReadFloat(v);
        if (ok) {
            e.offsetLeft = off[0] * kPxX;
            e.offsetTop = off[1] * kPxY;
            e.offsetRight = off[2] * kPxX;
            e.offsetBottom = off[3] * kPxY;
            int n = PartCount(e.type);
            for (int p = 0; p < n && ok; ++p) {
                float c[4];
                for (float& v : c)
                    ok = ok && tokens.ReadFloat(v);
                // A part's size comes from its pixel extent and its texture range from its
                // corners: corners 0 0 16 8 give width 16/1024, height 8/768 and u1 16/512.
                if (ok)
                    e.parts.push_back(SkinPart{(c[2] - c[0]) * kPxX, (c[3] - c[1]) * kPxY, c[0] * kTexel,
                                               c[1] * kTexel, c[2] * kTexel, c[3] * kTexel});
            }
        }
        if (!ok) {
            error = "element " + std::to_string(i) + " is cut short or not a number";
            return false;
        }
        elements.push_back(std::move(e));
    }
    return true;
}

void ParseFontWidths(const std::string& text, int (&widths)[128], int cellWidth)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        // A line longer than any real one is not a width line; sscanf needs a zero-ended copy.
        if (end - pos < 64) {
            char line[64];
            std::memcpy(line, text.data() + pos, end - pos);
            line[end - pos] = '\0';
            int index = 0, width = 0;
            // Lines name character codes; the table starts at the first glyph, code 32.
            if (std::sscanf(line, "%i=%i", &index, &width) == 2 && index >= 32 && index < 32 + 128)
                widths[index - 32] = std::clamp(width > INT32_MAX - 2 ? INT32_MAX : width + 2, 0, cellWidth);
        }
        // Past the last line `end` is text.size(), so this leaves the loop; an empty last line
        // just ends it.
        pos = end + 1;
    }
}

GUI_Skin::Font GUI_Skin::MakeFont()
{
    Font f;
    for (int& w : f.widths)
        w = kFontCell;
    return f;
}

void GUI_Skin::CreateQuad()
{
    // The sink is set only when the batcher was created; otherwise it stays as it was (null at
    // first) and every draw call returns early.
    if (batcher.Create())
        sink = &batcher;
}

bool GUI_Skin::Load(const char* path)
{
    std::vector<uint8_t> bytes;
    if (!ReadDataFile("", path, GetTextureManager().UseArchive, bytes))
        return false;
    std::string error;
    std::vector<SkinElement> read;
    bool ok = ParseSkin(std::string(bytes.begin(), bytes.end()), read, error);
    if (!ok)
        GetLog().Write("GUI skin %s: %s", path, error.c_str());
    // Reached on parse failure too, so a damaged file still replaces the elements with the ones
    // read before the damage. A file that cannot be read leaves the old elements untouched.
    elements = std::move(read);
    return ok;
}

void GUI_Skin::LoadFont(const char* textureName, const char* folder, const char* widthFile)
{
    // Resetting first means a missing or unreadable width file leaves every glyph at the full cell
    // width.
    font = MakeFont();
    std::vector<uint8_t> bytes;
    if (widthFile && ReadDataFile("", widthFile, GetTextureManager().UseArchive, bytes))
        ParseFontWidths(std::string(bytes.begin(), bytes.end()), font.widths, font.cellWidth);
    font.texture = GetTextureManager().LoadTexture(textureName, folder, true);
}

void GUI_Skin::LoadTexture(const char* name, const char* folder)
{
    texture = GetTextureManager().LoadTexture(name, folder, true);
}

TextureRef GUI_Skin::LoadImage(const char* name) const
{
    // With no loader, the result carries only the name: no texture index is looked up.
    if (imageLoader)
        return imageLoader(name);
    TextureRef ref;
    CopyName(ref.name, name);
    return ref;
}

const SkinElement* GUI_Skin::Element(int index) const
{
    return index >= 0 && index < int(elements.size()) ? &elements[size_t(index)] : nullptr;
}

SkinPart GUI_Skin::FirstPart(int index) const
{
    const SkinElement* e = Element(index);
    return e && !e->parts.empty() ? e->parts[0] : SkinPart{};
}

void GUI_Skin::Barrier()
{
    if (sink)
        sink->Barrier();
}

void GUI_Skin::RunOverlays()
{
    if (overlays.empty())
        return;
    // Taken first: an overlay never defers another into the list being walked.
    std::vector<std::function<void()>> pending;
    pending.swap(overlays);
    // The barriers flush what was added before the overlays and keep anything added later from
    // being merged with them, so the overlays draw over the rest of the frame.
    Barrier();
    for (auto& draw : pending)
        draw();
    Barrier();
}

bool GUI_Skin::Clip(const ScreenRect& clip, GuiQuad& q, float scale) const
{
    // Negated comparisons also reject NaN sizes.
    if (!(q.w > 0.0f) || !(q.h > 0.0f))
        return false;
    float right = clip.x + clip.w, bottom = clip.y + clip.h;
    if (q.x >= right || q.y >= bottom || q.x + q.w <= clip.x || q.y + q.h <= clip.y)
        return false;
    // Each edge cut moves the texture range in proportion to the part cut off. Clip x 0..1, quad x
    // -0.5 w 1, u 0..1, scale 1: u0 becomes 0.5, x 0 and w 0.5.
    float du = (q.u1 - q.u0) * scale, dv = (q.v1 - q.v0) * scale;
    float x0 = q.x, y0 = q.y, x1 = q.x + q.w, y1 = q.y + q.h;
    float u0 = q.u0, v0 = q.v0, u1 = q.u1, v1 = q.v1;
    if (x0 < clip.x) {
        u0 += du * (clip.x - x0) / q.w;
        x0 = clip.x;
    }
    if (x1 > right) {
        u1 -= du * (x1 - right) / q.w;
        x1 = right;
    }
    if (y0 < clip.y) {
        v0 += dv * (clip.y - y0) / q.h;
        y0 = clip.y;
    }
    if (y1 > bottom) {
        v1 -= dv * (y1 - bottom) / q.h;
        y1 = bottom;
    }
    // Rounding can leave nothing after the cuts; such quads are dropped rather than given a zero
    // or negative size.
    if (!(x1 > x0) || !(y1 > y0))
        return false;
    q.x = x0;
    q.y = y0;
    q.w = x1 - x0;
    q.h = y1 - y0;
    q.u0 = u0;
    q.v0 = v0;
    q.u1 = u1;
    q.v1 = v1;
    return true;
}

void GUI_Skin::DrawPart(const ScreenRect& clip, float x, float y, float w, float h, Color color, const SkinPart& part)
{
    GuiQuad q{x, y, w, h, {color, color, color, color}, part.u0, part.v0, part.u1, part.v1};
    if (sink && Clip(clip, q, 1.0f))
        sink->AddQuad(texture.index, q);
}

void GUI_Skin::DrawImage(const ScreenRect& clip, float x, float y, float w, float h, Color color,
                         const TextureRef& image)
{
    // The inset range keeps bilinear filtering from reaching the opposite edge.
    GuiQuad q{x, y, w, h, {color, color, color, color}, 0.0055f, 0.0055f, 0.9955f, 0.9955f};
    // The inset range spans 0.99 of the texture, so this scale makes a cut move it as though it
    // spanned 0.98.
    if (sink && Clip(clip, q, 0.98f / 0.99f)) {
        // The barriers keep the image, which uses its own texture, in a batch of its own between
        // what came before and what comes after.
        sink->Barrier();
        sink->AddQuad(image.index, q);
        sink->Barrier();
    }
}

void GUI_Skin::DrawImageRegion(const ScreenRect& clip, float x, float y, float w, float h, Color c0, Color c1,
                               Color c2, Color c3, const TextureRef& image, float u0, float v0, float u1, float v1)
{
    GuiQuad q{x, y, w, h, {c0, c1, c2, c3}, u0, v0, u1, v1};
    if (sink && Clip(clip, q, 0.98f)) {
        sink->Barrier();
        sink->AddQuad(image.index, q);
        sink->Barrier();
    }
}

void GUI_Skin::DrawElement(int index, const ScreenRect& clip, float x, float y, float w, float h, Color color)
{
    const SkinElement* e = Element(index);
    if (!e)
        return;
    // The offsets shrink the widget rectangle before the parts are laid out inside it.
    x += e->offsetLeft;
    y += e->offsetTop;
    w -= e->offsetLeft + e->offsetRight;
    h -= e->offsetTop + e->offsetBottom;
    const std::vector<SkinPart>& p = e->parts;
    auto part = [&](size_t i, float px, float py, float pw, float ph) {
        if (i < p.size())
            DrawPart(clip, px, py, pw, ph, color, p[i]);
    };
    switch (e->type) {
    case 0:
        part(0, x, y, w, h);
        break;
    case 1:
    case 2:
        // Types 1 and 2 are a left cap, a middle that fills the rest of the width, and a right
        // cap. Type 2 stretches all three to the full height; type 1 keeps each part's own height.
        if (p.size() < 3)
            break;
        {
            bool stretch = e->type == 2;
            float mid = w - p[0].width - p[2].width;
            part(0, x, y, p[0].width, stretch ? h : p[0].height);
            part(1, x + p[0].width, y, mid, stretch ? h : p[1].height);
            part(2, x + w - p[2].width, y, p[2].width, stretch ? h : p[2].height);
        }
        break;
    case 3:
        // Corners 0, 2, 5 and 7 keep their size. Edges 1 and 6 fill the width between corners, and
        // edges 3 and 4 fill the height between them.
        if (p.size() < 8)
            break;
        part(0, x, y, p[0].width, p[0].height);
        part(1, x + p[0].width, y, w - p[0].width - p[2].width, p[1].height);
        part(2, x + w - p[2].width, y, p[2].width, p[2].height);
        part(3, x, y + p[0].height, p[3].width, h - p[0].height - p[5].height);
        part(4, x + w - p[4].width, y + p[2].height, p[4].width, h - p[2].height - p[7].height);
        part(5, x, y + h - p[5].height, p[5].width, p[5].height);
        part(6, x + p[5].width, y + h - p[6].height, w - p[5].width - p[7].width, p[6].height);
        part(7, x + w - p[7].width, y + h - p[7].height, p[7].width, p[7].height);
        break;
    case 4:
    case 5:
        // The vertical form of types 1 and 2: top, middle filling the height, and bottom. Type 5
        // stretches them to the full width.
        if (p.size() < 3)
            break;
        {
            bool stretch = e->type == 5;
            float mid = h - p[0].height - p[2].height;
            part(0, x, y, stretch ? w : p[0].width, p[0].height);
            part(1, x, y + p[0].height, stretch ? w : p[1].width, mid);
            part(2, x, y + h - p[2].height, stretch ? w : p[2].width, p[2].height);
        }
        break;
    default:
        break;
    }
}

int GUI_Skin::GlyphOf(unsigned char c) const
{
    // Control characters draw as the space glyph, index 0.
    int code = c < 32 ? 32 : int(c);
    // Codes past the glyph count, which includes bytes 160 and above with the default font, fall
    // back to glyph index 31.
    if (code - 32 >= std::min(font.glyphCount, 128))
        return 31;
    return code - 32;
}

float GUI_Skin::TextWidth(const char* text, float height) const
{
    float width = 0.0f;
    // Each glyph adds height * aspect * width / cellWidth: at height 0.05, aspect 0.8 and width 16
    // of 32 that is 0.02. Null text gives 0.
    for (size_t i = 0; text && text[i]; ++i)
        width += height * font.aspect * float(font.widths[GlyphOf(static_cast<unsigned char>(text[i]))]) /
                 float(font.cellWidth);
    return width;
}

void GUI_Skin::CenterText(const char* text, float& x, float& y, float w, float h, float height) const
{
    x = x + w / 2.0f - TextWidth(text, height) / 2.0f;
    y = y + h / 2.0f - height / 2.0f;
}

void GUI_Skin::DrawText(const char* text, const ScreenRect& clip, float x, float y, float height, Color color)
{
    if (!text || !*text || !sink)
        return;
    // A starting point outside the clip drops the whole string, not just the part that would spill
    // out.
    if (x < clip.x || y < clip.y || x > clip.x + clip.w || y > clip.y + clip.h)
        return;
    // The proportional writer: each glyph narrowed to its width, centred in its cell; glyphs
    // are cut at the clip rectangle so text never spills out of its widget.
    const int perRow = std::max(1, font.textureWidth / font.cellWidth);
    const float tw = float(font.textureWidth), th = float(font.textureHeight);
    float pen = x;
    for (size_t i = 0; text[i]; ++i) {
        int glyph = GlyphOf(static_cast<unsigned char>(text[i]));
        int width = font.widths[glyph];
        float scale = height * font.aspect / float(font.cellWidth);
        // Glyphs are laid out row by row in the texture: with 16 per row, glyph 33 is row 2,
        // column 1.
        int row = glyph / perRow, column = glyph % perRow;
        GuiQuad q;
        q.x = pen;
        q.y = y;
        q.w = scale * float(width);
        q.h = height;
        q.colors[0] = q.colors[1] = q.colors[2] = q.colors[3] = color;
        // The narrowed glyph is taken from the middle of its cell: cell 32 and width 12 start 10
        // texels in.
        q.u0 = (float(column * font.cellWidth) + float(font.cellWidth - width) / 2.0f) / tw;
        q.u1 = q.u0 + float(width) / tw;
        q.v0 = float(row * font.cellHeight) / th;
        q.v1 = q.v0 + float(font.cellHeight) / th;
        // The pen moves by the glyph's scaled width times the spacing, so glyphs overlap slightly
        // at spacing 0.95.
        pen += scale * float(width) * font.spacing;
        // The pen has already moved, so the glyph whose advance passes the right edge plus one
        // text height is not drawn, and neither is anything after it.
        if (pen > clip.x + clip.w + height)
            break;
        // Spaces move the pen but add no quad.
        if (text[i] != ' ' && Clip(clip, q, 1.0f))
            sink->AddQuad(font.texture.index, q);
    }
}

void GUI_Skin::DrawTextCentered(const char* text, const ScreenRect& clip, float x, float y, float w, float h,
                                float height, Color color)
{
    // x and y are passed by reference, so DrawText gets the centred origin.
    CenterText(text, x, y, w, h, height);
    DrawText(text, clip, x, y, height, color);
}

} // namespace voxra
