// The video settings and what enumeration finds: display modes, depth and multisample support,
// and the brightness ramp. video.ini holds the settings between runs.
#pragma once
#include "platform/Gfx.h"

#include <cstdint>

namespace voxra {

using platform::Format;

struct VideoSettings {
    int width = 0;                                     // back buffer for full screen
    int height = 0;
    Format backBufferFormat = platform::FMT_UNKNOWN;   // X8R8G8B8 or R5G6B5, as enumerated
    Format depthFormat = platform::FMT_UNKNOWN;        // recorded in video.ini only
    int multiSampleType = 0;                           // 0 = none, 2..16
    bool windowed = false;
    uint8_t bitCount = 0;                              // 32 or 16, from the format
    int brightness = 100;                              // 100 = neutral
};

struct VideoMode {
    uint32_t width = 0;
    uint32_t height = 0;
    Format format = platform::FMT_UNKNOWN;
};

struct AdapterRecord {
    static constexpr int kMaxModes = 150;
    platform::AdapterIdentifier identifier;
    platform::DeviceCaps caps;
    char deviceTypeName[8] = {};
    int modeCount = 0;
    VideoMode modes[kMaxModes];
    bool multisample[16] = {}; // candidate types 0, 2, 3, ..., 16
    bool depth[3] = {};        // D16, D24X8, D32
};

// Result codes of Enumerate, shown by ReportError.
constexpr int32_t kErrorNoDirect3D = static_cast<int32_t>(0x82000001u);
constexpr int32_t kErrorNoCompatibleDevice = static_cast<int32_t>(0x82000003u);

// Multisample candidate index (0..15) for a type, -1 for a type that is no candidate.
int MultisampleSlot(int type);
uint8_t BitCountOf(Format format);
// 256 entries for a brightness value (100 = identity).
void BrightnessRamp(int brightness, uint16_t ramp[256]);

} // namespace voxra
