// The loading screen and the clock and frame-counter overlays: 2D quads over the scene drawn
// from textures in the media archive.
#pragma once
#include "render/TextureManager.h"

#include <ctime>

namespace voxra {

struct SaverSettings;

class SaverOverlays {
public:
    static constexpr float kGlyphHeight = 0.048f;
    static constexpr float kGlyphWidth = 0.037f;
    static constexpr float kGlyphSpacing = 1.0f;
    static constexpr float kClockX = 0.7f, kClockY = 0.92f;
    static constexpr float kFpsX = 0.01f, kFpsY = 0.01f;

    // Makes the quad buffer and draws the loading picture into both back buffers.
    void ShowLoadingScreen();
    // The 15 glyphs from "Data\Digits\".
    void LoadOverlayTextures();
    // After the scene, inside BeginScene/EndScene; `now` is local time.
    void DrawOverlays(const SaverSettings& settings, int framesPerSecond, const std::tm& now);

private:
    void DrawGlyph(int index, int cell, float originX, float originY);
    void Picture(const TextureRef& texture, float x, float y, float w, float h);

    int quadBuffer = -1;
    TextureRef glyphs[15];
};

} // namespace voxra
