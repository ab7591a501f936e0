// Clock and counter cells.
#include "saver/Glyphs.h"

#include <cstdio>

namespace voxra {

ClockLayout ClockGlyphs(int h, int m, int s, bool twentyFourHour)
{
    ClockLayout layout;
    char text[16];
    // Each field is reduced modulo its range, so the text is always the eight characters
    // "HH:MM:SS". For example, 25, 5, 9 gives "01:05:09".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", h % 24, m % 60, s % 60);
    auto glyph = [](char c) { return c == ':' ? int(kGlyphColon) : c - '0'; };
    if (twentyFourHour) {
        for (int cell = 0; cell < 8; ++cell)
            layout.cells.push_back({cell, glyph(text[cell])});
        return layout;
    }
    layout.originCells = -2;
    int hours = h % 24;
    bool pm = hours >= 12;
    // Hour 0 shows as 12 AM, 12 stays 12 PM, and 15 becomes 3 PM.
    int shown = hours > 12 ? hours - 12 : hours == 0 ? 12 : hours;
    // A single-digit hour leaves cell 0 empty rather than showing a zero.
    if (shown / 10 != 0)
        layout.cells.push_back({0, shown / 10});
    layout.cells.push_back({1, shown % 10});
    for (int cell = 2; cell < 8; ++cell)
        layout.cells.push_back({cell, glyph(text[cell])});
    layout.cells.push_back({8, pm ? int(kGlyphP) : int(kGlyphA)});
    layout.cells.push_back({9, kGlyphM});
    return layout;
}

std::vector<GlyphCell> CounterGlyphs(int framesPerSecond)
{
    char text[16];
    std::snprintf(text, sizeof text, "%i", framesPerSecond);
    std::vector<GlyphCell> cells;
    for (int i = 0; text[i]; ++i)
        cells.push_back({i, text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : int(kGlyphDot)});
    return cells;
}

} // namespace voxra
