// Two pairs of hardware occlusion queries that measure how much of a marker shape is visible,
// one frame late so the frame never waits on the GPU: each frame issues one pair and reads the
// pair issued the frame before. Used by light flares and the sun.
#pragma once
#include "platform/Gfx.h"

#include <cstdint>
#include <functional>

namespace voxra {

// visible / all in float. All of 0 (the shape off screen or behind the camera) gives 0, never
// a NaN or a division fault.
float VisibilityRatio(uint32_t visiblePixels, uint32_t allPixels);

class OcclusionQueries {
public:
    OcclusionQueries() = default;
    ~OcclusionQueries() { Release(); }
    OcclusionQueries(const OcclusionQueries&) = delete;
    OcclusionQueries& operator=(const OcclusionQueries&) = delete;

    // Tries one query; when the device makes it, makes the four. False without support.
    bool Create();
    void Release();
    bool Available() const { return available; }

    // Draws the shape twice through `draw`: with depth testing off and no colour written (all
    // its pixels), then with depth testing on and no depth written (its visible pixels); colour
    // and depth writing are back on afterwards. Switches pairs and returns the visibility of the
    // other pair, read with flushing. A pair never issued (the first frame) gives 1. Without
    // queries: 1, and nothing is drawn.
    float Measure(const std::function<void()>& draw);

    int32_t queryIndex = 0;
    uint32_t allPixels = 0;
    uint32_t visiblePixels = 0;

private:
    // [pair][0 all, 1 visible]
    platform::Query* queries[2][2] = {};
    bool issued[2] = {};
    bool available = false;
    uint64_t deviceSerial = 0;
};

} // namespace voxra
