// Loading screen and overlays.
#include "saver/Overlays.h"
#include "core/Log.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "render/Screen2D.h"
#include "saver/Glyphs.h"
#include "saver/Settings.h"

namespace voxra {

using namespace platform;

namespace {
// Opaque white vertex colour for the loading pictures and the glyph shadows.
constexpr Color kWhite = 0xFFFFFFFFu;
// Vertex colour of the glyph face. It is kept apart from kWhite so the face can be tinted without
// changing the shadow or the pictures.
constexpr Color kGlyphColour = 0xFFFFFFFFu;
} // namespace

// Binds the texture to stage 0 and draws it once across the whole quad, with coordinates in screen
// fractions (0,0,1,1 is the full screen). It reuses the single 4-vertex quadBuffer, so that buffer
// must exist before this is called.
void SaverOverlays::Picture(const TextureRef& texture, float x, float y, float w, float h)
{
    GetTextureManager().Bind(0, texture.index);
    WriteQuad(quadBuffer, x, y, w, h, kWhite, 0.0f, 0.0f, 1.0f, 1.0f);
    DrawQuad(quadBuffer);
}

void SaverOverlays::ShowLoadingScreen()
{
    RenderDevice& d = GetRenderDevice();
    if (!d.HasDevice())
        return;
    // ShowLoadingScreen and LoadOverlayTextures share one quad buffer, and whichever of them runs
    // first creates it.
    if (quadBuffer < 0)
        CreateScreenBuffer(quadBuffer, 4);
    TextureManager& tm = GetTextureManager();
    const char* folder = "Data\\Notification\\";
    TextureRef loader = tm.LoadTexture("Loader.jpg", folder);
    TextureRef ld = tm.LoadTexture("loader_ld.tga", folder);
    TextureRef lu = tm.LoadTexture("loader_lu.tga", folder);
    TextureRef rd = tm.LoadTexture("loader_rd.tga", folder);
    TextureRef ru = tm.LoadTexture("loader_ru.tga", folder);
    GetLog().Write("Load Loading Texture complete.");
    // Twice, so both back buffers show it while the scene loads.
    for (int i = 0; i < 2; ++i) {
        // Clears to opaque black and to the far depth before each of the two frames.
        d.Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        d.BeginScene();
        d.SetRenderState(RS_ZENABLE, 0);
        Picture(loader, 0.0f, 0.0f, 1.0f, 1.0f);
        // The backdrop has already been drawn opaque. Alpha blending is switched on only for the
        // four corner pieces laid over it.
        d.SetRenderState(RS_ALPHABLENDENABLE, 1);
        d.SetRenderState(RS_ALPHAREF, 1);
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        // Each corner is a quarter of the width and a sixth of the height. The right pieces start
        // at 1 - 0.25 = 0.75 and the lower ones at 1 - 0.1666 = 0.8333.
        const float w = 0.25f, h = 0.16666667f;
        Picture(lu, 0.0f, 0.0f, w, h);
        Picture(ld, 0.0f, 0.8333333f, w, h);
        Picture(ru, 0.75f, 0.0f, w, h);
        Picture(rd, 0.75f, 0.8333333f, w, h);
        // Leaves blending off and depth on. The blend factors stay at source alpha over one, the
        // same factors DrawGlyph leaves set.
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        d.SetRenderState(RS_ALPHABLENDENABLE, 0);
        d.SetRenderState(RS_ZENABLE, 1);
        d.EndScene();
        d.Present();
    }
    GetLog().Write("Draw Loading Screen complete.");
    GetLog().Write("Unload Loading Data complete.");
    GetLog().Write("%s", "");
}

void SaverOverlays::LoadOverlayTextures()
{
    // The order must follow GlyphIndex: 0 to 9 are digits, 10 is the colon ("ddot"), 11 the dot,
    // then A, M and P.
    static const char* const names[15] = {
        "digit_0.JPG", "digit_1.JPG", "digit_2.JPG",    "digit_3.JPG",   "digit_4.JPG",
        "digit_5.JPG", "digit_6.JPG", "digit_7.JPG",    "digit_8.JPG",   "digit_9.JPG",
        "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG",
    };
    // Without a device nothing is loaded and quadBuffer stays -1. DrawOverlays then returns at
    // once.
    if (!GetRenderDevice().HasDevice())
        return;
    if (quadBuffer < 0)
        CreateScreenBuffer(quadBuffer, 4);
    for (int i = 0; i < 15; ++i)
        glyphs[i] = GetTextureManager().LoadTexture(names[i], "Data\\Digits\\");
    GetLog().Write("Load Digit textures complete");
}

void SaverOverlays::DrawGlyph(int index, int cell, float originX, float originY)
{
    RenderDevice& d = GetRenderDevice();
    // Cells are one glyph width apart. For example, cell 3 at origin 0.7 starts at 0.7 + 3 × 1.0 ×
    // 0.037 = 0.811.
    float left = originX + float(cell) * kGlyphSpacing * kGlyphWidth;
    // An index outside 0..14 binds texture -1 in place of a glyph.
    GetTextureManager().Bind(0, index >= 0 && index < 15 ? glyphs[index].index : -1);
    // The shadow darkens what lies under a slightly larger copy of the glyph.
    d.SetRenderState(RS_SRCBLEND, BLEND_ZERO);
    d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCCOLOR);
    // The shadow uses the same top-left corner but is 7% larger, so it shows to the right and
    // below the face. Its blend, zero and inverse source colour, scales what is beneath by one
    // minus the glyph colour.
    WriteQuad(quadBuffer, left, originY, kGlyphWidth * 1.07f, kGlyphHeight * 1.07f, kWhite, 0.0f, 0.0f, 1.0f, 1.0f);
    DrawQuad(quadBuffer);
    // The face is then added on top: source times its alpha, plus the destination unchanged.
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    WriteQuad(quadBuffer, left, originY, kGlyphWidth, kGlyphHeight, kGlyphColour, 0.0f, 0.0f, 1.0f, 1.0f);
    DrawQuad(quadBuffer);
}

void SaverOverlays::DrawOverlays(const SaverSettings& s, int framesPerSecond, const std::tm& now)
{
    RenderDevice& d = GetRenderDevice();
    // Nothing is drawn before the overlay textures and buffer exist, or when neither overlay is
    // enabled.
    if (!d.HasDevice() || quadBuffer < 0 || !(s.ShowTime || s.ShowFPS))
        return;
    d.SetRenderState(RS_ZENABLE, 0);
    d.SetRenderState(RS_ALPHABLENDENABLE, 1);
    d.SetTexture(0, nullptr);
    d.SetRenderState(RS_ALPHAREF, 1);
    if (s.ShowTime) {
        ClockLayout clock = ClockGlyphs(now.tm_hour, now.tm_min, now.tm_sec, s.DigClock_24H);
        // The clock's start moves by originCells glyph widths, so the 12- and 24-hour layouts can
        // begin at different places.
        float x = kClockX + float(clock.originCells) * kGlyphSpacing * kGlyphWidth;
        for (const GlyphCell& c : clock.cells)
            DrawGlyph(c.glyph, c.cell, x, kClockY);
    }
    if (s.ShowFPS)
        for (const GlyphCell& c : CounterGlyphs(framesPerSecond))
            DrawGlyph(c.glyph, c.cell, kFpsX, kFpsY);
    // Restores depth testing and turns blending off. The blend factors keep DrawGlyph's last
    // setting.
    d.SetRenderState(RS_ZENABLE, 1);
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
}

} // namespace voxra
