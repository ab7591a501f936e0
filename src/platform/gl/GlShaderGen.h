// GLSL for the emulated fixed-function stages, and the wrapping of our own shader files so
// that every vertex stage ends in the same epilogue (clip planes, fog depth, the y flip into
// our top-row-first framebuffers, D3D9's pixel centres, depth 0..1) and every pixel stage in
// the alpha test and fog that follow a pixel shader.
#pragma once
#include <cstdint>
#include <string>

namespace voxra::platform {

// Attribute locations shared by the vertex layouts and every vertex shader.
enum AttributeLocation : uint32_t {
    ATTR_POSITION = 0,
    ATTR_BLENDWEIGHT = 1,
    ATTR_BLENDINDICES = 2,
    ATTR_NORMAL = 3,
    ATTR_COLOR0 = 4,
    ATTR_COLOR1 = 5,
    ATTR_TANGENT = 6,
    ATTR_BINORMAL = 7,
    ATTR_TEXCOORD0 = 8, // 8 sets: 8..15
    ATTR_COUNT = 16,
};

constexpr int kMaxStages = 8;
constexpr int kMaxClipPlanes = 6;

struct FixedVertexKey {
    bool rhw = false;       // pre-transformed screen-space positions
    bool lighting = false;  // LIGHTING on (the engine's lights are shaders; no fixed lights exist)
    bool clipPlanes = false; // some user clip plane enabled: distances from the world position
    bool operator==(const FixedVertexKey&) const = default;
};

struct FixedStage {
    uint8_t colorOp = 1, colorArg0 = 1, colorArg1 = 2, colorArg2 = 1;
    uint8_t alphaOp = 1, alphaArg0 = 1, alphaArg1 = 2, alphaArg2 = 1;
    uint8_t texCoordIndex = 0;
    bool operator==(const FixedStage&) const = default;
};

struct FixedFragmentKey {
    FixedStage stages[kMaxStages];
    uint8_t stageCount = 0; // stages before the first disabled colour op
    bool specular = false;
    bool operator==(const FixedFragmentKey&) const = default;
    std::string Serialize() const;
};

std::string GenerateFixedVertexShader(const FixedVertexKey& key);
std::string GenerateFixedFragmentShader(const FixedFragmentKey& key);
std::string WrapVertexShader(const std::string& userSource);
std::string WrapPixelShader(const std::string& userSource);
// Trivial partners used to reflect a shader's constants before it meets its real partner.
std::string ProbeFragmentShader();
std::string ProbeVertexShader();
// Present's lookup pass, for a screen that refuses ramps: back buffer through the brightness
// ramp into the front image.
std::string PresentVertexShader();
std::string PresentFragmentShader();

} // namespace voxra::platform
