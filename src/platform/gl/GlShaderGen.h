// GLSL for the emulated fixed-function stages, and the wrapping of our own shader files so
// that every vertex stage ends in the same epilogue (clip planes, fog depth, the y flip into
// our top-row-first framebuffers, D3D9's pixel centres, depth 0..1) and every pixel stage in
// the alpha test and fog that follow a pixel shader. Those epilogues are written for the
// states of the draw, so a stage pays for no clip plane, alpha test or fog that is off.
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
    bool fog = false;       // fog on: the eye depth goes to the pixel stage
    // The outputs the pixel stage reads (all of them for our own pixel shaders).
    bool diffuse = true, specular = true;
    uint8_t texCoords = 0xFF; // coordinate sets, one bit each
    bool operator==(const FixedVertexKey&) const = default;
    // The whole key in 14 bits.
    uint32_t Packed() const
    {
        return uint32_t(rhw) | uint32_t(lighting) << 1 | uint32_t(clipPlanes) << 2 | uint32_t(fog) << 3 |
               uint32_t(diffuse) << 4 | uint32_t(specular) << 5 | uint32_t(texCoords) << 6;
    }
};

// What a generated pixel stage reads of the vertex stage's outputs.
struct FixedFragmentReads {
    bool diffuse = false, specular = false;
    uint8_t texCoords = 0; // coordinate sets, one bit each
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
    uint8_t alphaFunc = 8;  // the alpha test's compare function, 8 (always) with the test off
    uint8_t fogMode = 0;    // 0 none, 1 exp, 2 exp2, 3 linear
    bool operator==(const FixedFragmentKey&) const = default;
    std::string Serialize() const;
};

std::string GenerateFixedVertexShader(const FixedVertexKey& key);
// `reads`, when given, receives the vertex outputs the generated stage uses.
std::string GenerateFixedFragmentShader(const FixedFragmentKey& key, FixedFragmentReads* reads = nullptr);
// Our own shaders with the epilogue for the states they are drawn with: clip distances only
// with a clip plane enabled; the alpha test and fog written out for one compare function
// (8: no test) and fog mode (0: none).
std::string WrapVertexShader(const std::string& userSource, bool clipPlanes);
std::string WrapPixelShader(const std::string& userSource, uint8_t alphaFunc, uint8_t fogMode);
// Trivial partners used to reflect a shader's constants before it meets its real partner.
std::string ProbeFragmentShader();
std::string ProbeVertexShader();
// Present's lookup pass, for a screen that refuses ramps: back buffer through the brightness
// ramp into the front image.
std::string PresentVertexShader();
std::string PresentFragmentShader();

} // namespace voxra::platform
