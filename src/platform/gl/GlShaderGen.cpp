// Shader text generation for the device emulation.
#include "platform/gl/GlShaderGen.h"
#include "platform/GfxTypes.h"

#include <cstdio>
#include <sstream>

namespace voxra::platform {

namespace {

const char* kVersion = "#version 330 core\n";

// What every vertex stage hands on. gl_Position is invariant so that passes drawn with
// different programs under LESSEQUAL meet at equal depth.
const char* kVertexOutputs = R"(
invariant gl_Position;
uniform vec2 vxPixelOffset;      // one pixel in NDC: D3D9 puts pixel centres on integers
uniform int vxRemapDepth;        // 1 when the context cannot clip depth to 0..1 itself
out vec4 vColor0;
out vec4 vColor1;
out vec4 vTexCoord0;
out vec4 vTexCoord1;
out vec4 vTexCoord2;
out vec4 vTexCoord3;
out vec4 vTexCoord4;
out vec4 vTexCoord5;
out vec4 vTexCoord6;
out vec4 vTexCoord7;
out float vFogDepth;
)";

// Clip distances cost the rasteriser a test per plane and vertex even where a plane is off, so
// vertex stages declare them only for draws with a plane enabled.
const char* kVertexClip = R"(
uniform vec4 vxClipPlanes[6];
out float gl_ClipDistance[6];
)";

const char* kVertexInputs = R"(
layout(location = 0) in vec4 inPosition;
layout(location = 1) in vec4 inBlendWeight;
layout(location = 2) in vec4 inBlendIndices;
layout(location = 3) in vec3 inNormal;
layout(location = 4) in vec4 inColor0;
layout(location = 5) in vec4 inColor1;
layout(location = 6) in vec3 inTangent;
layout(location = 7) in vec3 inBinormal;
layout(location = 8) in vec4 inTexCoord0;
layout(location = 9) in vec4 inTexCoord1;
layout(location = 10) in vec4 inTexCoord2;
layout(location = 11) in vec4 inTexCoord3;
layout(location = 12) in vec4 inTexCoord4;
layout(location = 13) in vec4 inTexCoord5;
layout(location = 14) in vec4 inTexCoord6;
layout(location = 15) in vec4 inTexCoord7;
)";

// Takes gl_Position in the row-vector clip convention (y up, depth 0..w) to GL's: our
// framebuffers store the top row first, so y is mirrored, and D3D9's pixel centres sit half a
// pixel away from GL's. The clip distances of our own shaders are in clip space.
const char* kVertexEpilogue = R"(
void vxFinish()
{
    vFogDepth = gl_Position.w;
    gl_Position.y = -gl_Position.y;
    gl_Position.xy += vxPixelOffset * gl_Position.w;
    if (vxRemapDepth != 0)
        gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;
}
)";
const char* kVertexEpilogueClip = R"(
void vxFinish()
{
    vFogDepth = gl_Position.w;
    for (int i = 0; i < 6; ++i)
        gl_ClipDistance[i] = dot(gl_Position, vxClipPlanes[i]);
    gl_Position.y = -gl_Position.y;
    gl_Position.xy += vxPixelOffset * gl_Position.w;
    if (vxRemapDepth != 0)
        gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;
}
)";

const char* kFragmentInputs = R"(
in vec4 vColor0;
in vec4 vColor1;
in vec4 vTexCoord0;
in vec4 vTexCoord1;
in vec4 vTexCoord2;
in vec4 vTexCoord3;
in vec4 vTexCoord4;
in vec4 vTexCoord5;
in vec4 vTexCoord6;
in vec4 vTexCoord7;
in float vFogDepth;
out vec4 fragColor;
)";

// The alpha test on the 8-bit alpha, then table fog on the eye depth, written out for one
// compare function and fog mode: no discard without the alpha test (it costs the rasteriser
// its early outs) and no fog depth read without fog.
std::string FragmentFinishUniforms(uint8_t alphaFunc, uint8_t fogMode)
{
    std::string o;
    if (alphaFunc != CMP_ALWAYS)
        o += "uniform float pxAlphaRef;    // 0..255\n";
    if (fogMode != FOG_NONE)
        o += "uniform vec4 pxFogColor;\nuniform vec3 pxFogParams;    // start, end, density\n";
    return o;
}

std::string FragmentFinish(uint8_t alphaFunc, uint8_t fogMode)
{
    std::string o;
    if (alphaFunc != CMP_ALWAYS) {
        static const char* const kCompare[] = {"", "false", "a8 < pxAlphaRef", "a8 == pxAlphaRef",
                                               "a8 <= pxAlphaRef", "a8 > pxAlphaRef", "a8 != pxAlphaRef",
                                               "a8 >= pxAlphaRef"};
        o += "    float a8 = floor(clamp(fragColor.a, 0.0, 1.0) * 255.0 + 0.5);\n    if (!(";
        o += kCompare[alphaFunc];
        o += "))\n        discard;\n";
    }
    if (fogMode == FOG_LINEAR)
        o += "    float range = pxFogParams.y - pxFogParams.x;\n"
             "    float f = range != 0.0 ? (pxFogParams.y - vFogDepth) / range : (vFogDepth < pxFogParams.y ? 1.0 : 0.0);\n";
    else if (fogMode == FOG_EXP)
        o += "    float f = exp(-pxFogParams.z * vFogDepth);\n";
    else if (fogMode == FOG_EXP2)
        o += "    float e = pxFogParams.z * vFogDepth;\n    float f = exp(-e * e);\n";
    if (fogMode != FOG_NONE)
        o += "    fragColor.rgb = mix(pxFogColor.rgb, fragColor.rgb, clamp(f, 0.0, 1.0));\n";
    return o;
}

std::string ArgExpr(uint8_t arg, bool alpha, int stage)
{
    std::string base;
    switch (arg & TA_SELECTMASK) {
    case TA_DIFFUSE: base = "diffuse"; break;
    case TA_CURRENT: base = "current"; break;
    case TA_TEXTURE: base = "tex" + std::to_string(stage); break;
    case TA_TFACTOR: base = "uTexFactor"; break;
    case TA_SPECULAR: base = "specular"; break;
    case TA_TEMP: base = "temp"; break;
    default: base = "current"; break;
    }
    if ((arg & TA_ALPHAREPLICATE) && !alpha)
        base = "vec4(" + base + ".a)";
    if (arg & TA_COMPLEMENT)
        base = "(vec4(1.0) - " + base + ")";
    return base + (alpha ? ".a" : ".rgb");
}

// One stage operation on rgb (alpha = false) or alpha.
std::string OpExpr(const FixedStage& st, bool alpha, int stage)
{
    uint8_t op = alpha ? st.alphaOp : st.colorOp;
    std::string a0 = ArgExpr(alpha ? st.alphaArg0 : st.colorArg0, alpha, stage);
    std::string a1 = ArgExpr(alpha ? st.alphaArg1 : st.colorArg1, alpha, stage);
    std::string a2 = ArgExpr(alpha ? st.alphaArg2 : st.colorArg2, alpha, stage);
    std::string tex = "tex" + std::to_string(stage);
    std::string one = alpha ? "1.0" : "vec3(1.0)";
    std::string half = alpha ? "0.5" : "vec3(0.5)";
    switch (op) {
    case TOP_SELECTARG1: return a1;
    case TOP_SELECTARG2: return a2;
    case TOP_MODULATE: return a1 + " * " + a2;
    case TOP_MODULATE2X: return "(" + a1 + " * " + a2 + ") * 2.0";
    case TOP_MODULATE4X: return "(" + a1 + " * " + a2 + ") * 4.0";
    case TOP_ADD: return a1 + " + " + a2;
    case TOP_ADDSIGNED: return a1 + " + " + a2 + " - " + half;
    case TOP_ADDSIGNED2X: return "(" + a1 + " + " + a2 + " - " + half + ") * 2.0";
    case TOP_SUBTRACT: return a1 + " - " + a2;
    case TOP_ADDSMOOTH: return a1 + " + " + a2 + " * (" + one + " - " + a1 + ")";
    case TOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case TOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", " + tex + ".a)";
    case TOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", uTexFactor.a)";
    case TOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case TOP_BLENDTEXTUREALPHAPM: return a1 + " + " + a2 + " * (1.0 - " + tex + ".a)";
    case TOP_MODULATEALPHA_ADDCOLOR:
        return alpha ? a1 : a1 + " + " + ArgExpr(st.colorArg1, true, stage) + " * " + a2;
    case TOP_MODULATECOLOR_ADDALPHA:
        return alpha ? a1 : a1 + " * " + a2 + " + vec3(" + ArgExpr(st.colorArg1, true, stage) + ")";
    case TOP_MODULATEINVALPHA_ADDCOLOR:
        return alpha ? a1 : "(1.0 - " + ArgExpr(st.colorArg1, true, stage) + ") * " + a2 + " + " + a1;
    case TOP_MODULATEINVCOLOR_ADDALPHA:
        return alpha ? a1 : "(vec3(1.0) - " + a1 + ") * " + a2 + " + vec3(" + ArgExpr(st.colorArg1, true, stage) + ")";
    case TOP_DOTPRODUCT3: {
        // The dot product of the arguments' colours; as an alpha op, of the alpha arguments.
        uint8_t d1 = alpha ? st.alphaArg1 : st.colorArg1, d2 = alpha ? st.alphaArg2 : st.colorArg2;
        std::string d = "clamp(4.0 * dot(" + ArgExpr(d1, false, stage) + " - vec3(0.5), " + ArgExpr(d2, false, stage) +
                        " - vec3(0.5)), 0.0, 1.0)";
        return alpha ? d : "vec3(" + d + ")";
    }
    case TOP_MULTIPLYADD: return a0 + " + " + a1 + " * " + a2;
    case TOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1;
    }
}

// Our shader files carry no #version line, but tolerate one: the wrapper supplies its own.
std::string WithoutVersionLine(const std::string& source)
{
    std::istringstream in(source);
    std::string line, out;
    while (std::getline(in, line)) {
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 8, "#version") == 0)
            line = "// " + line;
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace

std::string FixedFragmentKey::Serialize() const
{
    std::string s;
    s.reserve(4 + stageCount * 9);
    s.push_back(static_cast<char>(stageCount));
    s.push_back(specular ? 1 : 0);
    s.push_back(static_cast<char>(alphaFunc));
    s.push_back(static_cast<char>(fogMode));
    for (int i = 0; i < stageCount; ++i) {
        const FixedStage& st = stages[i];
        const uint8_t bytes[] = {st.colorOp, st.colorArg0, st.colorArg1, st.colorArg2, st.alphaOp,
                                 st.alphaArg0, st.alphaArg1, st.alphaArg2, st.texCoordIndex};
        s.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    return s;
}

std::string GenerateFixedVertexShader(const FixedVertexKey& key)
{
    // Only what the pixel stage reads and the states ask for is written: each output is
    // interpolated for every pixel, and clip distances are tested for every vertex.
    bool clip = key.clipPlanes && !key.rhw;
    std::ostringstream o;
    o << kVersion << kVertexInputs << kVertexOutputs;
    if (clip)
        o << kVertexClip;
    o << "uniform mat4 uWorldViewProj;\nuniform mat4 uWorld;\nuniform vec4 uViewport;\n";
    o << "void main()\n{\n";
    if (key.diffuse)
        o << (key.lighting ? "    vColor0 = vec4(0.0, 0.0, 0.0, inColor0.a);\n" : "    vColor0 = inColor0;\n");
    if (key.specular)
        o << (key.lighting ? "    vColor1 = vec4(0.0);\n" : "    vColor1 = inColor1;\n");
    for (int i = 0; i < 8; ++i)
        if (key.texCoords & (1u << i))
            o << "    vTexCoord" << i << " = inTexCoord" << i << ";\n";
    if (key.rhw) {
        // Screen-space vertices: pixel centres on integers, so half a pixel moves them onto GL's.
        o << R"(    float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;
    vec2 ndc = ((inPosition.xy + vec2(0.5) - uViewport.xy) / uViewport.zw) * 2.0 - 1.0;
    float z = vxRemapDepth != 0 ? inPosition.z * 2.0 - 1.0 : inPosition.z;
    gl_Position = vec4(ndc * w, z * w, w);
)";
        if (key.fog)
            o << "    vFogDepth = w;\n";
        o << "}\n";
        return o.str();
    }
    o << "    vec4 p = vec4(inPosition.xyz, 1.0);\n    gl_Position = p * uWorldViewProj;\n";
    if (key.fog)
        o << "    vFogDepth = gl_Position.w;\n";
    if (clip)
        o << "    vec4 world = p * uWorld;\n    for (int i = 0; i < 6; ++i)\n"
             "        gl_ClipDistance[i] = dot(world, vxClipPlanes[i]);\n";
    // As vxFinish: the y mirror, D3D9's pixel centres and depth 0..1.
    o << R"(    gl_Position.y = -gl_Position.y;
    gl_Position.xy += vxPixelOffset * gl_Position.w;
    if (vxRemapDepth != 0)
        gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;
}
)";
    return o.str();
}

std::string GenerateFixedFragmentShader(const FixedFragmentKey& key, FixedFragmentReads* reads)
{
    // The stage expressions are made first: what they name decides which textures are sampled
    // and which vertex outputs the stage reads, so the two can never disagree.
    FixedFragmentReads used;
    used.specular = key.specular;
    bool rgbFromDiffuse = true, alphaFromDiffuse = true; // what `current` still holds
    std::ostringstream body;
    for (int i = 0; i < key.stageCount; ++i) {
        const FixedStage& st = key.stages[i];
        std::string rgb = OpExpr(st, false, i);
        std::string alpha = st.alphaOp != TOP_DISABLE ? OpExpr(st, true, i) : std::string();
        auto names = [&](const std::string& what) {
            return rgb.find(what) != std::string::npos || alpha.find(what) != std::string::npos;
        };
        std::string tex = "tex" + std::to_string(i);
        if (names(tex)) {
            body << "    vec4 " << tex << " = texture(uStage" << i << ", vTexCoord" << int(st.texCoordIndex & 7)
                 << ".xy);\n";
            used.texCoords = uint8_t(used.texCoords | (1u << (st.texCoordIndex & 7)));
        }
        if (names("diffuse") || (names("current") && (rgbFromDiffuse || alphaFromDiffuse)))
            used.diffuse = true;
        if (names("specular"))
            used.specular = true;
        // Both halves read the previous stage's result, so compute them before storing either.
        body << "    vec3 rgb" << i << " = clamp(" << rgb << ", 0.0, 1.0);\n";
        if (!alpha.empty()) {
            body << "    current.a = clamp(" << alpha << ", 0.0, 1.0);\n";
            alphaFromDiffuse = false;
        }
        body << "    current.rgb = rgb" << i << ";\n";
        rgbFromDiffuse = false;
    }
    if (rgbFromDiffuse || alphaFromDiffuse)
        used.diffuse = true;
    if (reads)
        *reads = used;

    std::ostringstream o;
    o << kVersion << kFragmentInputs;
    o << "uniform vec4 uTexFactor;\n" << FragmentFinishUniforms(key.alphaFunc, key.fogMode);
    for (int i = 0; i < key.stageCount; ++i)
        o << "uniform sampler2D uStage" << i << ";\n";
    o << "void main()\n{\n";
    o << "    vec4 diffuse = " << (used.diffuse ? "vColor0" : "vec4(1.0)") << ";\n";
    o << "    vec4 specular = " << (used.specular ? "vColor1" : "vec4(0.0)") << ";\n";
    o << "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n";
    o << body.str();
    if (key.specular)
        o << "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    o << "    fragColor = current;\n" << FragmentFinish(key.alphaFunc, key.fogMode) << "}\n";
    return o.str();
}

std::string WrapVertexShader(const std::string& userSource, bool clipPlanes)
{
    std::ostringstream o;
    o << kVersion << "#extension GL_ARB_shading_language_420pack : enable\n";
    o << kVertexInputs << kVertexOutputs;
    if (clipPlanes)
        o << kVertexClip << kVertexEpilogueClip;
    else
        o << kVertexEpilogue;
    o << "#define main vxUserMain\n#line 1\n" << WithoutVersionLine(userSource) << "\n#undef main\n";
    o << "void main()\n{\n    vTexCoord0 = vec4(0.0);\n    vColor0 = vec4(1.0);\n    vColor1 = vec4(0.0);\n"
         "    vxUserMain();\n    vxFinish();\n}\n";
    return o.str();
}

std::string WrapPixelShader(const std::string& userSource, uint8_t alphaFunc, uint8_t fogMode)
{
    std::ostringstream o;
    o << kVersion << "#extension GL_ARB_shading_language_420pack : enable\n";
    o << kFragmentInputs << FragmentFinishUniforms(alphaFunc, fogMode);
    o << "#define main pxUserMain\n#line 1\n" << WithoutVersionLine(userSource) << "\n#undef main\n";
    o << "void main()\n{\n    fragColor = vec4(1.0);\n    pxUserMain();\n"
      << FragmentFinish(alphaFunc, fogMode) << "}\n";
    return o.str();
}

// Reads every vertex output, so the probe link keeps each constant a vertex stage spends on any
// of them (a world position in a coordinate set, say), not only on the first colour.
std::string ProbeFragmentShader()
{
    return std::string(kVersion) + kFragmentInputs +
           "void main() { fragColor = vColor0 + vColor1 + vTexCoord0 + vTexCoord1 + vTexCoord2 + vTexCoord3 +"
           " vTexCoord4 + vTexCoord5 + vTexCoord6 + vTexCoord7 + vec4(vFogDepth); }\n";
}

std::string ProbeVertexShader()
{
    return std::string(kVersion) + kVertexInputs + kVertexOutputs + kVertexEpilogue +
           "void main() { gl_Position = inPosition; vColor0 = inColor0; vxFinish(); }\n";
}

std::string PresentVertexShader()
{
    // One triangle covering the target.
    return std::string(kVersion) + R"(
void main()
{
    vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
}

std::string PresentFragmentShader()
{
    // The ramp is applied as the display hardware does: the top 8 bits of each 16-bit entry.
    // Front and back images have the same size and row order, so each pixel reads its own texel.
    return std::string(kVersion) + R"(
out vec4 fragColor;
uniform sampler2D backBuffer;
uniform sampler2D gammaLut;   // 256 x 1, r/g/b = entry >> 8
void main()
{
    vec3 c = texelFetch(backBuffer, ivec2(gl_FragCoord.xy), 0).rgb;
    ivec3 i = ivec3(c * 255.0 + 0.5);
    fragColor = vec4(texelFetch(gammaLut, ivec2(i.r, 0), 0).r,
                     texelFetch(gammaLut, ivec2(i.g, 0), 0).g,
                     texelFetch(gammaLut, ivec2(i.b, 0), 0).b, 1.0);
}
)";
}

} // namespace voxra::platform
