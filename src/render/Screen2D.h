// Screen-space drawing: textured quads in viewport-relative units (0..1 across and down the
// current viewport) written into FormatScreen buffers of the buffer pool, and the bitmap font
// with its fixed-pitch and proportional writers.
#pragma once
#include "platform/GfxTypes.h"
#include "render/TextureManager.h"

#include <cstdint>

namespace voxra {

using platform::Color;

// A FormatScreen buffer filled with z 0.99, rhw 0.5 and white, as every 2D writer expects.
bool CreateScreenBuffer(int& handle, uint32_t vertexCount);

// One 4-vertex quad for a 2-triangle strip: corners (x, y + h), (x, y), (x + w, y + h),
// (x + w, y).
void WriteQuad(int buffer, float x, float y, float width, float height, Color color, float tu0, float tv0, float tu1,
               float tv1);
// Colours top left, top right, bottom left, bottom right.
void WriteQuadColors(int buffer, float x, float y, float width, float height, Color topLeft, Color topRight,
                     Color bottomLeft, Color bottomRight, float tu0, float tv0, float tu1, float tv1);
// Turned about its centre in the square units of a 4:3 screen.
void WriteRotatedQuad(int buffer, float angle, float centreX, float centreY, float width, float height, Color color,
                      float tu0, float tv0, float tu1, float tv1);
// Binds the buffer and draws its first quad as a strip.
void DrawQuad(int buffer);

// A batch of 6-vertex quads for a triangle list, written into one locked buffer.
struct QuadBatch {
    int buffer = -1;
    void* vertices = nullptr;
    uint32_t capacity = 0; // quads
    uint32_t count = 0;
    float vx = 0, vy = 0, vw = 0, vh = 0; // viewport read at BeginQuads
};
bool BeginQuads(QuadBatch& batch, int buffer);
// False (and nothing written) once the buffer is full.
bool AddQuad(QuadBatch& batch, float x, float y, float width, float height, Color color, float tu0, float tv0,
             float tu1, float tv1);
// The same with a colour per corner: top left, top right, bottom left, bottom right.
bool AddQuadColors(QuadBatch& batch, float x, float y, float width, float height, Color topLeft, Color topRight,
                   Color bottomLeft, Color bottomRight, float tu0, float tv0, float tu1, float tv1);
// Unlocks; returns the quads written.
uint32_t EndQuads(QuadBatch& batch);

class BitmapFont {
public:
    static constexpr int kGlyphSlots = 128;
    static constexpr uint32_t kBufferGlyphs = 256;

    // Reads the width file ("%i=%i" lines: character code, width) when given; a missing file
    // leaves every width at the cell width.
    void LoadFont(int glyphCount, int cellWidth, int cellHeight, int textureWidth, int textureHeight, float spacing,
                  const char* textureFile, float aspect, const char* widthFile);
    // After the device exists: the glyph buffer and the texture from "Data\GUI\".
    void InitFont();

    // Fixed pitch; colour channels 0..255.
    void DrawText(const char* text, float x, float y, float height, int r, int g, int b, int a);
    float MeasureText(const char* text, float height) const;
    // Proportional, starting at (x, y), clipped to the box; with `justify` a line that fills
    // 75 % to 100 % of the box is stretched to its width at the word gaps.
    void DrawTextBox(const char* text, float boxX, float boxY, float boxWidth, float boxHeight, Color color, float x,
                     float y, float height, bool justify);

    // The glyph a character code draws: codes below 32 draw the blank, codes the font does
    // not have draw glyph 31 ("?").
    int GlyphOf(unsigned char code) const;
    int GlyphWidth(int glyph) const;
    // Draw calls issued by the last DrawText or DrawTextBox (batches of at most 256 glyphs).
    int LastDrawCalls() const { return lastDrawCalls; }

    uint16_t glyphCount = 0;
    int glyphsPerRow = 1;
    int glyphWidths[kGlyphSlots] = {};
    int cellWidth = 32, cellHeight = 32;
    float cellU = 0.0f, cellV = 0.0f;
    float spacing = 1.0f;
    float aspect = 1.0f;
    int textureWidth = 0, textureHeight = 0;
    TextureRef texture;
    char textureFile[128] = "";
    int vertexBuffer = -1;

private:
    void Flush(QuadBatch& batch);
    int lastDrawCalls = 0;
};

} // namespace voxra
