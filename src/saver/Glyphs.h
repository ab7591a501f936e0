// Which glyph goes in which cell of the clock and the frame counter. The drawing itself is in
// Overlays; this is the part that has rules worth testing on its own.
#pragma once
#include <vector>

namespace voxra {

// Glyph indices of the 15 textures in "Data\Digits\".
enum GlyphIndex : int { kGlyphColon = 10, kGlyphDot = 11, kGlyphA = 12, kGlyphM = 13, kGlyphP = 14, kGlyphCount = 15 };

struct GlyphCell {
    int cell;
    int glyph;
    bool operator==(const GlyphCell&) const = default;
};

struct ClockLayout {
    int originCells = 0; // the 12-hour clock starts two cells left of the 24-hour one
    std::vector<GlyphCell> cells;
};

// hours 0..23, minutes and seconds 0..59.
ClockLayout ClockGlyphs(int hours, int minutes, int seconds, bool twentyFourHour);

// The counter's value written with "%i": digits by value, any other character as the dot.
std::vector<GlyphCell> CounterGlyphs(int framesPerSecond);

} // namespace voxra
