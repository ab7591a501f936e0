// Screen quads and the bitmap font.
#include "render/Screen2D.h"
#include "core/Text.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "render/ResourcePath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace voxra {

using namespace platform;

namespace {

struct ViewportF {
    float x, y, w, h;
};

// Reads the device viewport at each call, so quads are placed in whatever viewport is set when
// they are written, not when they are drawn.
ViewportF CurrentViewport()
{
    Viewport v = GetRenderDevice().GetViewport();
    return {float(v.x), float(v.y), float(v.width), float(v.height)};
}

// The first `count` vertices of a buffer, or null when it has fewer.
VertexScreen* LockScreen(int buffer, uint32_t count)
{
    BufferPool& pool = GetBufferPool();
    // The stride check stops VertexScreen data from being written into a buffer of another vertex
    // layout.
    if (pool.VertexStride(buffer) != sizeof(VertexScreen) || pool.VertexCount(buffer) < count)
        return nullptr;
    return static_cast<VertexScreen*>(pool.LockVertices(buffer));
}

// Maps viewport fractions to pixels. With a viewport of 0,0,800,600, u 0.5 and w 0.25 give (400,
// 150). z and rhw are left as CreateScreenBuffer set them.
void SetVertex(VertexScreen& v, const ViewportF& vp, float u, float w, Color color, float tu, float tv)
{
    v.x = vp.x + vp.w * u;
    v.y = vp.y + vp.h * w;
    v.color = color;
    v.u = tu;
    v.v = tv;
}

} // namespace

bool CreateScreenBuffer(int& handle, uint32_t vertexCount)
{
    BufferPool& pool = GetBufferPool();
    // If the lock fails, false is returned but the buffer stays created under `handle`.
    if (!pool.CreateVertexBuffer(handle, FormatScreen, vertexCount))
        return false;
    auto* v = static_cast<VertexScreen*>(pool.LockVertices(handle));
    if (!v)
        return false;
    // z and rhw are written only here, because none of the quad writers touch them.
    for (uint32_t i = 0; i < vertexCount; ++i)
        v[i] = VertexScreen{0.0f, 0.0f, 0.99f, 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f};
    pool.UnlockVertices(handle);
    return true;
}

void WriteQuadColors(int buffer, float x, float y, float width, float height, Color topLeft, Color topRight,
                     Color bottomLeft, Color bottomRight, float tu0, float tv0, float tu1, float tv1)
{
    VertexScreen* v = LockScreen(buffer, 4);
    if (!v)
        return;
    ViewportF vp = CurrentViewport();
    // The order bottom left, top left, bottom right, top right makes strip triangles (0,1,2) and
    // (1,2,3). v1 is the bottom edge's texture row.
    SetVertex(v[0], vp, x, y + height, bottomLeft, tu0, tv1);
    SetVertex(v[1], vp, x, y, topLeft, tu0, tv0);
    SetVertex(v[2], vp, x + width, y + height, bottomRight, tu1, tv1);
    SetVertex(v[3], vp, x + width, y, topRight, tu1, tv0);
    GetBufferPool().UnlockVertices(buffer);
}

void WriteQuad(int buffer, float x, float y, float width, float height, Color color, float tu0, float tv0, float tu1,
               float tv1)
{
    WriteQuadColors(buffer, x, y, width, height, color, color, color, color, tu0, tv0, tu1, tv1);
}

void WriteRotatedQuad(int buffer, float angle, float centreX, float centreY, float width, float height, Color color,
                      float tu0, float tv0, float tu1, float tv1)
{
    VertexScreen* v = LockScreen(buffer, 4);
    if (!v)
        return;
    ViewportF vp = CurrentViewport();
    // `angle` is in degrees.
    float a = angle * kDegToRad, c = std::cos(a), s = std::sin(a);
    // The half width is turned into square units, where the height is 1 and the width 4/3. After
    // rotation, x is scaled back by 0.75. Example: width 0.3 and height 0.2 at 90 degrees span
    // 0.15 across and 0.4 down, the same square-unit rectangle turned.
    float hw = width * 1.3333334f / 2.0f, hh = height / 2.0f;
    // Same corner order as WriteQuad: bottom left, top left, bottom right, top right.
    const float ox[4] = {-hw, -hw, hw, hw};
    const float oy[4] = {hh, -hh, hh, -hh};
    const float tu[4] = {tu0, tu0, tu1, tu1};
    const float tv[4] = {tv1, tv0, tv1, tv0};
    for (int i = 0; i < 4; ++i) {
        float rx = (ox[i] * c - oy[i] * s) * 0.75f;
        float ry = ox[i] * s + oy[i] * c;
        SetVertex(v[i], vp, centreX + rx, centreY + ry, color, tu[i], tv[i]);
    }
    GetBufferPool().UnlockVertices(buffer);
}

void DrawQuad(int buffer)
{
    BufferPool& pool = GetBufferPool();
    // Does nothing for an invalid buffer or one with fewer than 4 vertices. The texture and states
    // must already be set by the caller.
    if (!pool.IsValidVertexBuffer(buffer) || pool.VertexCount(buffer) < 4)
        return;
    pool.BindVertices(0, buffer);
    GetRenderDevice().DrawPrimitive(PT_TRIANGLESTRIP, 0, 2);
}

bool BeginQuads(QuadBatch& batch, int buffer)
{
    // Reset first, so a failed begin leaves count 0 and no vertices, and AddQuad then refuses.
    batch = QuadBatch{};
    batch.buffer = buffer;
    BufferPool& pool = GetBufferPool();
    if (pool.VertexStride(buffer) != sizeof(VertexScreen))
        return false;
    // Example: 1536 vertices give 256 quads. A zero capacity skips the lock below and fails.
    batch.capacity = pool.VertexCount(buffer) / 6;
    batch.vertices = batch.capacity ? pool.LockVertices(buffer) : nullptr;
    if (!batch.vertices) {
        batch.capacity = 0;
        return false;
    }
    // Cached once, so every quad of the batch uses the same viewport mapping while the buffer
    // stays locked until EndQuads.
    ViewportF vp = CurrentViewport();
    batch.vx = vp.x;
    batch.vy = vp.y;
    batch.vw = vp.w;
    batch.vh = vp.h;
    return true;
}

bool AddQuad(QuadBatch& batch, float x, float y, float w, float h, Color color, float tu0, float tv0, float tu1,
             float tv1)
{
    return AddQuadColors(batch, x, y, w, h, color, color, color, color, tu0, tv0, tu1, tv1);
}

bool AddQuadColors(QuadBatch& batch, float x, float y, float w, float h, Color topLeft, Color topRight,
                   Color bottomLeft, Color bottomRight, float tu0, float tv0, float tu1, float tv1)
{
    if (!batch.vertices || batch.count >= batch.capacity)
        return false;
    // Each quad takes its own six vertices; the triangles are (bottom left, top left, bottom
    // right) and (bottom right, top left, top right), with the shared corners duplicated for a
    // list.
    VertexScreen* v = static_cast<VertexScreen*>(batch.vertices) + size_t(batch.count) * 6;
    ViewportF vp{batch.vx, batch.vy, batch.vw, batch.vh};
    SetVertex(v[0], vp, x, y + h, bottomLeft, tu0, tv1);
    SetVertex(v[1], vp, x, y, topLeft, tu0, tv0);
    SetVertex(v[2], vp, x + w, y + h, bottomRight, tu1, tv1);
    SetVertex(v[3], vp, x + w, y + h, bottomRight, tu1, tv1);
    SetVertex(v[4], vp, x, y, topLeft, tu0, tv0);
    SetVertex(v[5], vp, x + w, y, topRight, tu1, tv0);
    ++batch.count;
    return true;
}

uint32_t EndQuads(QuadBatch& batch)
{
    // A second call unlocks nothing and returns the same count.
    if (batch.vertices)
        GetBufferPool().UnlockVertices(batch.buffer);
    batch.vertices = nullptr;
    return batch.count;
}

// ---------------------------------------------------------------- bitmap font

void BitmapFont::LoadFont(int glyphs, int cw, int ch, int tw, int th, float spacingFactor, const char* file,
                          float aspectFactor, const char* widthFile)
{
    // glyphCount is clamped into the uint16 range. Cell and texture sizes are floored at 1, so the
    // divisions in InitFont and the measuring code never divide by zero.
    glyphCount = uint16_t(std::clamp(glyphs, 0, 0xFFFF));
    cellWidth = std::max(1, cw);
    cellHeight = std::max(1, ch);
    textureWidth = std::max(1, tw);
    textureHeight = std::max(1, th);
    spacing = spacingFactor;
    aspect = aspectFactor;
    CopyName(textureFile, file ? file : "");
    for (int& w : glyphWidths)
        w = cellWidth;
    if (!widthFile || !*widthFile)
        return;
    std::vector<uint8_t> bytes;
    // The width file's stored name is the folder with an empty name. It is read from the archive
    // or from disk as the texture manager's UseArchive says.
    if (!ReadDataFile(widthFile, "", GetTextureManager().UseArchive, bytes))
        return;
    std::string text(bytes.begin(), bytes.end());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        int code = 0, width = 0;
        // %i also accepts hex (0x) and octal (leading 0) numbers. Lines that do not match are
        // skipped.
        if (std::sscanf(line.c_str(), "%i=%i", &code, &width) != 2)
            continue;
        // Code 32 (space) is slot 0. Example: "65=10" gives glyph 33 a width of 12, the added 2
        // capped at the cell width.
        int glyph = code - 32;
        if (glyph < 0 || glyph >= kGlyphSlots)
            continue;
        glyphWidths[glyph] = std::clamp(width + 2, 0, cellWidth);
    }
}

void BitmapFont::InitFont()
{
    // Room for 256 glyphs of six vertices each.
    CreateScreenBuffer(vertexBuffer, kBufferGlyphs * 6);
    texture = GetTextureManager().LoadTexture(textureFile, "Data\\GUI\\", true);
    // Example: 32-texel cells on a 512-texel texture give cellU 0.0625 and 16 glyphs per row.
    cellU = float(cellWidth) / float(textureWidth);
    cellV = float(cellHeight) / float(textureHeight);
    glyphsPerRow = std::max(1, textureWidth / cellWidth);
}

int BitmapFont::GlyphOf(unsigned char code) const
{
    // Codes below 32 become the space, glyph 0.
    int c = code < 32 ? 32 : int(code);
    // Glyphs beyond the width table are treated as missing too, so no table is overrun.
    int limit = std::min(int(glyphCount), 32 + kGlyphSlots);
    if (c >= limit)
        return 31 < limit - 32 ? 31 : 0;
    return c - 32;
}

int BitmapFont::GlyphWidth(int glyph) const { return glyph >= 0 && glyph < kGlyphSlots ? glyphWidths[glyph] : cellWidth; }

void BitmapFont::Flush(QuadBatch& batch)
{
    // Leaves the batch unlocked. Callers that go on writing must call BeginQuads again, which
    // rewrites the buffer from its start.
    uint32_t quads = EndQuads(batch);
    if (quads) {
        GetBufferPool().BindVertices(0, vertexBuffer);
        // Two triangles per quad, starting at vertex 0.
        GetRenderDevice().DrawPrimitive(PT_TRIANGLELIST, 0, quads * 2);
        ++lastDrawCalls;
    }
}

void BitmapFont::DrawText(const char* text, float x, float y, float height, int r, int g, int b, int a)
{
    lastDrawCalls = 0;
    if (!text || !*text)
        return;
    GetTextureManager().Bind(0, texture.index);
    Color color = ColorArgb(uint32_t(a), uint32_t(r), uint32_t(g), uint32_t(b));
    // Fixed pitch: glyph i starts at x + i * w * spacing whatever its own width, and spans the
    // full cell.
    float w = height * aspect;
    QuadBatch batch;
    if (!BeginQuads(batch, vertexBuffer))
        return;
    for (size_t i = 0; text[i]; ++i) {
        // A full batch is drawn and the buffer relocked before the next glyph is added.
        if (batch.count == kBufferGlyphs || batch.count == batch.capacity) {
            Flush(batch);
            if (!BeginQuads(batch, vertexBuffer))
                return;
        }
        int glyph = GlyphOf(static_cast<unsigned char>(text[i]));
        int row = glyph / glyphsPerRow, column = glyph % glyphsPerRow;
        AddQuad(batch, x + float(i) * w * spacing, y, w, height, color, float(column) * cellU, float(row) * cellV,
                float(column + 1) * cellU, float(row + 1) * cellV);
    }
    Flush(batch);
}

float BitmapFont::MeasureText(const char* text, float height) const
{
    float width = 0.0f;
    if (!text)
        return width;
    for (size_t i = 0; text[i]; ++i)
        width += height * aspect * float(GlyphWidth(GlyphOf(static_cast<unsigned char>(text[i])))) / float(cellWidth);
    return width;
}

void BitmapFont::DrawTextBox(const char* text, float boxX, float boxY, float boxWidth, float boxHeight, Color color,
                             float x, float y, float height, bool justify)
{
    lastDrawCalls = 0;
    if (!text || !*text)
        return;
    size_t length = std::strlen(text);
    // Example: height 0.05, aspect 0.75, spacing 1 and a width of 16 in a 32-texel cell advance by
    // 0.01875.
    auto advance = [&](size_t i) {
        int glyph = GlyphOf(static_cast<unsigned char>(text[i]));
        return height * aspect * spacing * float(GlyphWidth(glyph)) / float(cellWidth);
    };
    // Only a space followed by a non-space counts. A run of spaces adds one gap, and a trailing
    // space adds none.
    auto isGap = [&](size_t i) { return text[i] == ' ' && i + 1 < length && text[i + 1] != ' '; };
    float natural = 0.0f;
    int gaps = 0;
    for (size_t i = 0; i < length; ++i) {
        natural += advance(i);
        if (isGap(i))
            ++gaps;
    }
    float extra = 0.0f;
    // Example: box width 1.0, natural width 0.8 and 4 gaps give 0.05 extra at each gap.
    if (justify && gaps > 0 && natural >= 0.75f * boxWidth && natural <= boxWidth)
        extra = (boxWidth - natural) / float(gaps);

    GetTextureManager().Bind(0, texture.index);
    QuadBatch batch;
    if (!BeginQuads(batch, vertexBuffer))
        return;
    const float right = boxX + boxWidth, bottom = boxY + boxHeight;
    float pen = x;
    for (size_t i = 0; i < length; ++i) {
        int glyph = GlyphOf(static_cast<unsigned char>(text[i]));
        int width = GlyphWidth(glyph);
        int row = glyph / glyphsPerRow, column = glyph % glyphsPerRow;
        float x0 = pen, x1 = pen + height * aspect * float(width) / float(cellWidth);
        float y0 = y, y1 = y + height;
        // The glyph's own columns, centred in its cell.
        float u0 = (float(column * cellWidth) + float(cellWidth - width) / 2.0f) / float(textureWidth);
        float u1 = u0 + float(width) / float(textureWidth);
        float v0 = float(row) * cellV, v1 = v0 + cellV;
        // The pen moves before the clip test, so glyphs outside the box still take their space.
        pen += advance(i) + (isGap(i) ? extra : 0.0f);
        if (x1 <= boxX || x0 >= right || y1 <= boxY || y0 >= bottom || x1 <= x0 || y1 <= y0)
            continue;
        // Each clipped edge trims the texture range in proportion, so the visible part keeps its
        // texel mapping.
        if (x0 < boxX) {
            u0 += (u1 - u0) * (boxX - x0) / (x1 - x0);
            x0 = boxX;
        }
        if (x1 > right) {
            u1 -= (u1 - u0) * (x1 - right) / (x1 - x0);
            x1 = right;
        }
        if (y0 < boxY) {
            v0 += (v1 - v0) * (boxY - y0) / (y1 - y0);
            y0 = boxY;
        }
        if (y1 > bottom) {
            v1 -= (v1 - v0) * (y1 - bottom) / (y1 - y0);
            y1 = bottom;
        }
        // Checked before adding, so a full buffer is drawn and relocked rather than the glyph
        // being dropped by AddQuad.
        if (batch.count == kBufferGlyphs || batch.count == batch.capacity) {
            Flush(batch);
            if (!BeginQuads(batch, vertexBuffer))
                return;
        }
        AddQuad(batch, x0, y0, x1 - x0, y1 - y0, color, u0, v0, u1, v1);
    }
    Flush(batch);
}

} // namespace voxra
