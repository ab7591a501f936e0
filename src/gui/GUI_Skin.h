// The skin: skin elements read from Skin.txt (pieces of one texture laid out in six ways), the
// GUI font's metrics from its width file, and the clipped quads every widget draws with. All
// positions are screen units; the quads go to a GuiQuadSink.
#pragma once
#include "gui/GuiBatcher.h"
#include "platform/GfxTypes.h"
#include "render/TextureManager.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace voxra {

using platform::Color;

struct ScreenRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

struct SkinPart {
    float width = 0.0f, height = 0.0f; // screen units
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
};

struct SkinElement {
    int type = 0;
    float offsetLeft = 0.0f, offsetTop = 0.0f, offsetRight = 0.0f, offsetBottom = 0.0f;
    std::vector<SkinPart> parts;
};

// Skin.txt: a count, then per element its type, four offsets (px of 1024 x 768) and its parts
// (x0 y0 x1 y1, px of the 512 x 512 texture). Elements cut short by the end of the text or by a
// token that is not a number are dropped; `error` then says where. The count is capped, so a
// damaged count cannot ask for unbounded memory.
bool ParseSkin(const std::string& text, std::vector<SkinElement>& elements, std::string& error);

// FontWidth.ini: "%i=%i" lines (character code from 32, width); each width + 2, at most the
// cell width. Lines that do not parse and codes outside the 128 glyphs are skipped.
void ParseFontWidths(const std::string& text, int (&widths)[128], int cellWidth);

// A float from a file or a layout as an int: NaN gives 0 and the range is capped, so damaged
// sizes cannot overflow the conversion.
int ToInt(float v);
// A 0..1 colour component as a byte (NaN gives 0).
uint32_t ComponentByte(float c);

// Top byte of a widget colour from its alpha (0..255, clamped; NaN counts as 0).
uint32_t AlphaBits(float alpha);

class GUI_Skin {
public:
    static constexpr int kMaxElements = 1024;
    static constexpr int kFontCell = 32;

    virtual ~GUI_Skin() = default;

    // The GUI font: 128 cells of 32 x 32 on 512 x 256, spacing 0.95, size factor 0.8.
    struct Font {
        int widths[128];
        int glyphCount = 128;
        int cellWidth = kFontCell, cellHeight = kFontCell;
        int textureWidth = 512, textureHeight = 256;
        float spacing = 0.95f;
        float aspect = 0.8f;
        TextureRef texture;
    };

    // Prepares the device batcher (the shared quad of the design, grown into a batch).
    virtual void CreateQuad();
    // Reads the skin file; false when it cannot be opened or is damaged (elements read up to
    // the damage are kept).
    virtual bool Load(const char* path);
    // The width file (defaults to the cell width when absent) and the font texture.
    void LoadFont(const char* texture, const char* folder, const char* widthFile);
    void LoadTexture(const char* name, const char* folder);

    virtual void DrawElement(int index, const ScreenRect& clip, float x, float y, float w, float h, Color color);
    virtual void DrawText(const char* text, const ScreenRect& clip, float x, float y, float height, Color color);
    virtual void DrawTextCentered(const char* text, const ScreenRect& clip, float x, float y, float w, float h,
                                  float height, Color color);
    virtual void DrawPart(const ScreenRect& clip, float x, float y, float w, float h, Color color,
                          const SkinPart& part);
    virtual void DrawImage(const ScreenRect& clip, float x, float y, float w, float h, Color color,
                           const TextureRef& image);
    virtual void DrawImageRegion(const ScreenRect& clip, float x, float y, float w, float h, Color c0, Color c1,
                                 Color c2, Color c3, const TextureRef& image, float u0, float v0, float u1, float v1);
    virtual void CenterText(const char* text, float& x, float& y, float w, float h, float height) const;
    // Draws whatever was added so far before anything added later (images, open lists).
    void Barrier();
    // Drawing that must come after the rest of its window (an open drop-down list): run by
    // RunOverlays, in the order deferred, within the same frame.
    void DeferOverlay(std::function<void()> draw) { overlays.push_back(std::move(draw)); }
    void RunOverlays();

    // Images named by description files and the colour picker: through the texture manager
    // once a device exists (the manager's Init sets it), else just the named reference.
    TextureRef LoadImage(const char* name) const;
    std::function<TextureRef(const char*)> imageLoader;

    float TextWidth(const char* text, float height) const;
    const SkinElement* Element(int index) const;
    // The first part of an element, or a zero part when it has none.
    SkinPart FirstPart(int index) const;
    int ElementCount() const { return int(elements.size()); }

    std::vector<SkinElement> elements;
    Font font = MakeFont();
    TextureRef texture;
    GuiQuadSink* sink = nullptr;
    GuiBatcher batcher;

private:
    std::vector<std::function<void()>> overlays;
    static Font MakeFont();
    int GlyphOf(unsigned char c) const;
    // Cuts the quad to the clip; `scale` is how far a cut moves the texture range (1 exactly,
    // 0.98 for images). False when nothing is left to draw.
    bool Clip(const ScreenRect& clip, GuiQuad& q, float scale) const;
};

} // namespace voxra
