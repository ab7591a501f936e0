// Constants and plain records of the graphics device layer. The engine was designed around a
// Direct3D 9-style state model, so states, formats and result codes keep those numeric values:
// GetRenderState hands back exactly what was set, and files or callers that store these numbers
// keep their meaning.
#pragma once
#include <cstdint>

namespace voxra::platform {

using HRESULT = int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT ERR_DEVICELOST = static_cast<HRESULT>(0x88760868u);
constexpr HRESULT ERR_DEVICENOTRESET = static_cast<HRESULT>(0x88760869u);
constexpr HRESULT ERR_NOTAVAILABLE = static_cast<HRESULT>(0x8876086Au);
constexpr HRESULT ERR_INVALIDCALL = static_cast<HRESULT>(0x8876086Cu);
constexpr HRESULT ERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x8876017Cu);

// Any code with the high bit set is negative and counts as a failure. S_FALSE is positive, so
// Succeeded is also true for "pending" answers such as a query's GetData.
inline bool Failed(HRESULT hr) { return hr < 0; }
inline bool Succeeded(HRESULT hr) { return hr >= 0; }

// Packs four characters with the first one in the lowest byte, so the DXT formats below are FourCC
// codes and not small ordinals like the other formats.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) |
           (uint32_t(uint8_t(d)) << 24);
}

// Numeric values are fixed because callers and stored data may hold them as plain numbers.
// Compressed formats use FourCC values far above the small enumerated ones.
enum Format : uint32_t {
    FMT_UNKNOWN = 0,
    FMT_R8G8B8 = 20,
    FMT_A8R8G8B8 = 21,
    FMT_X8R8G8B8 = 22,
    FMT_R5G6B5 = 23,
    FMT_X1R5G5B5 = 24,
    FMT_A1R5G5B5 = 25,
    FMT_A4R4G4B4 = 26,
    FMT_A8 = 28,
    FMT_A8B8G8R8 = 32,
    FMT_X8B8G8R8 = 33,
    FMT_L8 = 50,
    FMT_A8L8 = 51,
    FMT_D32 = 71,
    FMT_D24S8 = 75,
    FMT_D24X8 = 77,
    FMT_D16 = 80,
    FMT_INDEX16 = 101,
    FMT_INDEX32 = 102,
    FMT_R32F = 114,
    FMT_A32B32G32R32F = 116,
    FMT_DXT1 = MakeFourCC('D', 'X', 'T', '1'),
    FMT_DXT3 = MakeFourCC('D', 'X', 'T', '3'),
    FMT_DXT5 = MakeFourCC('D', 'X', 'T', '5'),
};

enum RenderStateType : uint32_t {
    RS_ZENABLE = 7,
    RS_FILLMODE = 8,
    RS_SHADEMODE = 9,
    RS_ZWRITEENABLE = 14,
    RS_ALPHATESTENABLE = 15,
    RS_LASTPIXEL = 16,
    RS_SRCBLEND = 19,
    RS_DESTBLEND = 20,
    RS_CULLMODE = 22,
    RS_ZFUNC = 23,
    RS_ALPHAREF = 24,
    RS_ALPHAFUNC = 25,
    RS_DITHERENABLE = 26,
    RS_ALPHABLENDENABLE = 27,
    RS_FOGENABLE = 28,
    RS_SPECULARENABLE = 29,
    RS_FOGCOLOR = 34,
    RS_FOGTABLEMODE = 35,
    // The state value holds the bit pattern of a float, not an integer, so callers store and read
    // it through a bit copy.
    RS_FOGSTART = 36,   // float bits
    RS_FOGEND = 37,     // float bits
    RS_FOGDENSITY = 38, // float bits
    RS_RANGEFOGENABLE = 48,
    RS_STENCILENABLE = 52,
    RS_STENCILFAIL = 53,
    RS_STENCILZFAIL = 54,
    RS_STENCILPASS = 55,
    RS_STENCILFUNC = 56,
    RS_STENCILREF = 57,
    RS_STENCILMASK = 58,
    RS_STENCILWRITEMASK = 59,
    RS_TEXTUREFACTOR = 60,
    RS_CLIPPING = 136,
    RS_LIGHTING = 137,
    RS_AMBIENT = 139,
    RS_FOGVERTEXMODE = 140,
    RS_COLORVERTEX = 141,
    RS_NORMALIZENORMALS = 143,
    RS_CLIPPLANEENABLE = 152,
    RS_POINTSIZE = 154,
    RS_MULTISAMPLEANTIALIAS = 161,
    RS_COLORWRITEENABLE = 168,
    RS_BLENDOP = 171,
    RS_SCISSORTESTENABLE = 174,
    RS_SLOPESCALEDEPTHBIAS = 175, // float bits
    RS_BLENDFACTOR = 193,
    RS_DEPTHBIAS = 195, // float bits
    RS_SEPARATEALPHABLENDENABLE = 206,
    RS_SRCBLENDALPHA = 207,
    RS_DESTBLENDALPHA = 208,
    RS_BLENDOPALPHA = 209,
    // Bound for a table indexed by state number; every state above is below 256.
    RS_COUNT = 256,
};

enum TextureStageStateType : uint32_t {
    TSS_COLOROP = 1,
    TSS_COLORARG1 = 2,
    TSS_COLORARG2 = 3,
    TSS_ALPHAOP = 4,
    TSS_ALPHAARG1 = 5,
    TSS_ALPHAARG2 = 6,
    TSS_TEXCOORDINDEX = 11,
    TSS_TEXTURETRANSFORMFLAGS = 24,
    TSS_COLORARG0 = 26,
    TSS_ALPHAARG0 = 27,
    TSS_RESULTARG = 28,
    TSS_CONSTANT = 32,
    // One past the highest stage state, TSS_CONSTANT (32), so it can size a per-stage table.
    TSS_COUNT = 33,
};

enum SamplerStateType : uint32_t {
    SAMP_ADDRESSU = 1,
    SAMP_ADDRESSV = 2,
    SAMP_ADDRESSW = 3,
    SAMP_BORDERCOLOR = 4,
    SAMP_MAGFILTER = 5,
    SAMP_MINFILTER = 6,
    SAMP_MIPFILTER = 7,
    SAMP_MIPMAPLODBIAS = 8, // float bits
    SAMP_MAXMIPLEVEL = 9,
    SAMP_MAXANISOTROPY = 10,
    // Bound for a per-sampler table; the states listed here use only indices 1..10.
    SAMP_COUNT = 14,
};

enum TextureOp : uint32_t {
    TOP_DISABLE = 1,
    TOP_SELECTARG1 = 2,
    TOP_SELECTARG2 = 3,
    TOP_MODULATE = 4,
    TOP_MODULATE2X = 5,
    TOP_MODULATE4X = 6,
    TOP_ADD = 7,
    TOP_ADDSIGNED = 8,
    TOP_ADDSIGNED2X = 9,
    TOP_SUBTRACT = 10,
    TOP_ADDSMOOTH = 11,
    TOP_BLENDDIFFUSEALPHA = 12,
    TOP_BLENDTEXTUREALPHA = 13,
    TOP_BLENDFACTORALPHA = 14,
    TOP_BLENDTEXTUREALPHAPM = 15,
    TOP_BLENDCURRENTALPHA = 16,
    TOP_PREMODULATE = 17,
    TOP_MODULATEALPHA_ADDCOLOR = 18,
    TOP_MODULATECOLOR_ADDALPHA = 19,
    TOP_MODULATEINVALPHA_ADDCOLOR = 20,
    TOP_MODULATEINVCOLOR_ADDALPHA = 21,
    TOP_DOTPRODUCT3 = 24,
    TOP_MULTIPLYADD = 25,
    TOP_LERP = 26,
};

// Texture-stage arguments: a selector in the low bits and modifier flags.
enum TextureArg : uint32_t {
    // The selector is the low four bits and the modifiers sit above it. TA_TEXTURE | TA_COMPLEMENT
    // is 0x12: masking with 0x0F gives selector 2, and 0x10 marks the complement.
    TA_SELECTMASK = 0x0F,
    TA_DIFFUSE = 0,
    TA_CURRENT = 1,
    TA_TEXTURE = 2,
    TA_TFACTOR = 3,
    TA_SPECULAR = 4,
    TA_TEMP = 5,
    TA_CONSTANT = 6,
    TA_COMPLEMENT = 0x10,
    TA_ALPHAREPLICATE = 0x20,
};

enum TextureAddress : uint32_t {
    TADDRESS_WRAP = 1,
    TADDRESS_MIRROR = 2,
    TADDRESS_CLAMP = 3,
    TADDRESS_BORDER = 4,
    TADDRESS_MIRRORONCE = 5,
};

enum TextureFilter : uint32_t {
    TEXF_NONE = 0,
    TEXF_POINT = 1,
    TEXF_LINEAR = 2,
    TEXF_ANISOTROPIC = 3,
};

enum Blend : uint32_t {
    BLEND_ZERO = 1,
    BLEND_ONE = 2,
    BLEND_SRCCOLOR = 3,
    BLEND_INVSRCCOLOR = 4,
    BLEND_SRCALPHA = 5,
    BLEND_INVSRCALPHA = 6,
    BLEND_DESTALPHA = 7,
    BLEND_INVDESTALPHA = 8,
    BLEND_DESTCOLOR = 9,
    BLEND_INVDESTCOLOR = 10,
    BLEND_SRCALPHASAT = 11,
    BLEND_BOTHSRCALPHA = 12,
    BLEND_BOTHINVSRCALPHA = 13,
    BLEND_BLENDFACTOR = 14,
    BLEND_INVBLENDFACTOR = 15,
};

enum BlendOp : uint32_t {
    BLENDOP_ADD = 1,
    BLENDOP_SUBTRACT = 2,
    BLENDOP_REVSUBTRACT = 3,
    BLENDOP_MIN = 4,
    BLENDOP_MAX = 5,
};

enum CmpFunc : uint32_t {
    CMP_NEVER = 1,
    CMP_LESS = 2,
    CMP_EQUAL = 3,
    CMP_LESSEQUAL = 4,
    CMP_GREATER = 5,
    CMP_NOTEQUAL = 6,
    CMP_GREATEREQUAL = 7,
    CMP_ALWAYS = 8,
};

enum StencilOp : uint32_t {
    STENCILOP_KEEP = 1,
    STENCILOP_ZERO = 2,
    STENCILOP_REPLACE = 3,
    STENCILOP_INCRSAT = 4,
    STENCILOP_DECRSAT = 5,
    STENCILOP_INVERT = 6,
    STENCILOP_INCR = 7,
    STENCILOP_DECR = 8,
};

enum Cull : uint32_t { CULL_NONE = 1, CULL_CW = 2, CULL_CCW = 3 };
enum Fill : uint32_t { FILL_POINT = 1, FILL_WIREFRAME = 2, FILL_SOLID = 3 };
enum Shade : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum FogMode : uint32_t { FOG_NONE = 0, FOG_EXP = 1, FOG_EXP2 = 2, FOG_LINEAR = 3 };

enum PrimitiveType : uint32_t {
    PT_POINTLIST = 1,
    PT_LINELIST = 2,
    PT_LINESTRIP = 3,
    PT_TRIANGLELIST = 4,
    PT_TRIANGLESTRIP = 5,
    PT_TRIANGLEFAN = 6,
};

enum TransformType : uint32_t {
    TS_VIEW = 2,
    TS_PROJECTION = 3,
    TS_WORLD = 256,
};

enum ClearFlags : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2, CLEAR_STENCIL = 4 };

enum Usage : uint32_t {
    USAGE_RENDERTARGET = 0x1,
    USAGE_DEPTHSTENCIL = 0x2,
    USAGE_WRITEONLY = 0x8,
    USAGE_DYNAMIC = 0x200,
};

enum Pool : uint32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2, POOL_SCRATCH = 3 };

enum LockFlags : uint32_t { LOCK_READONLY = 0x10, LOCK_NOOVERWRITE = 0x1000, LOCK_DISCARD = 0x2000 };

enum ResourceType : uint32_t { RTYPE_SURFACE = 1, RTYPE_TEXTURE = 3 };

enum QueryType : uint32_t { QUERYTYPE_OCCLUSION = 9 };
enum QueryIssue : uint32_t { ISSUE_END = 1, ISSUE_BEGIN = 2 };
constexpr uint32_t GETDATA_FLUSH = 1;

// Flexible vertex format bits.
enum FvfBits : uint32_t {
    // The position kinds are values inside a multi-bit field, not independent flags, so they are
    // compared after masking with FVF_POSITION_MASK.
    FVF_XYZ = 0x002,
    FVF_XYZRHW = 0x004,
    FVF_XYZB1 = 0x006,
    FVF_XYZB2 = 0x008,
    FVF_XYZB3 = 0x00A,
    FVF_XYZB4 = 0x00C,
    FVF_XYZB5 = 0x00E,
    // Sets bit 0x4000 on top of the FVF_XYZ value, which is why FVF_POSITION_MASK includes 0x4000
    // as well as 0x00E.
    FVF_XYZW = 0x4002,
    FVF_POSITION_MASK = 0x400E,
    FVF_NORMAL = 0x010,
    FVF_PSIZE = 0x020,
    FVF_DIFFUSE = 0x040,
    FVF_SPECULAR = 0x080,
    // The texture-coordinate set count is (fvf & 0xF00) >> 8, so FVF_TEX2 gives 2 sets.
    FVF_TEXCOUNT_MASK = 0xF00,
    FVF_TEXCOUNT_SHIFT = 8,
    FVF_TEX1 = 0x100,
    FVF_TEX2 = 0x200,
    FVF_TEX3 = 0x300,
    FVF_LASTBETA_UBYTE4 = 0x1000,
    FVF_LASTBETA_D3DCOLOR = 0x8000,
};

// Texture coordinate set i holds 3 floats.
constexpr uint32_t FvfTexCoordSize3(uint32_t i) { return 1u << (i * 2 + 16); }
// Each set has a two-bit size field starting at bit 16. For set 1 with 4 floats this is 2 << 18 =
// 0x80000.
constexpr uint32_t FvfTexCoordSize4(uint32_t i) { return 2u << (i * 2 + 16); }
constexpr uint32_t FvfTexCoordSize1(uint32_t i) { return 3u << (i * 2 + 16); }

// The numbers match the D3D9 declaration types. DECLTYPE_UNUSED (17) appears here only in
// kDeclEnd.
enum DeclType : uint8_t {
    DECLTYPE_FLOAT1 = 0,
    DECLTYPE_FLOAT2 = 1,
    DECLTYPE_FLOAT3 = 2,
    DECLTYPE_FLOAT4 = 3,
    DECLTYPE_D3DCOLOR = 4,
    DECLTYPE_UBYTE4 = 5,
    DECLTYPE_SHORT2 = 6,
    DECLTYPE_SHORT4 = 7,
    DECLTYPE_UBYTE4N = 8,
    DECLTYPE_UNUSED = 17,
};

enum DeclUsage : uint8_t {
    DECLUSAGE_POSITION = 0,
    DECLUSAGE_BLENDWEIGHT = 1,
    DECLUSAGE_BLENDINDICES = 2,
    DECLUSAGE_NORMAL = 3,
    DECLUSAGE_PSIZE = 4,
    DECLUSAGE_TEXCOORD = 5,
    DECLUSAGE_TANGENT = 6,
    DECLUSAGE_BINORMAL = 7,
    DECLUSAGE_POSITIONT = 9,
    DECLUSAGE_COLOR = 10,
    DECLUSAGE_FOG = 11,
};

// One element is an attribute of a vertex declaration: its stream, byte offset within the vertex,
// data type, and what it feeds (usage plus index, as in the second TEXCOORD).
struct VertexElement {
    uint16_t stream;
    uint16_t offset;
    uint8_t type;   // DeclType
    uint8_t method; // always 0 (default)
    uint8_t usage;  // DeclUsage
    uint8_t usageIndex;
};

// Stream 0xFF with type UNUSED marks the end of an element list; CreateVertexDeclaration accepts
// lists ending with it.
constexpr VertexElement kDeclEnd = {0xFF, 0, DECLTYPE_UNUSED, 0, 0, 0};

// Compares every field, including method, so an element equals kDeclEnd only when all six fields
// match it.
inline bool operator==(const VertexElement& a, const VertexElement& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.type == b.type && a.method == b.method &&
           a.usage == b.usage && a.usageIndex == b.usageIndex;
}

struct Rect {
    int32_t left, top, right, bottom;
};

// The default depth range 0..1 matches the device's 0..1 depth convention.
struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct DisplayMode {
    uint32_t width = 0, height = 0, refreshRate = 0;
    Format format = FMT_UNKNOWN;
};

// Fixed-size, zero-filled buffers, so the strings stay terminated as long as writers leave the
// last byte zero.
struct AdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    uint32_t vendorId = 0, deviceId = 0;
};

// The capabilities the engine asks about.
struct DeviceCaps {
    uint32_t devCaps = 0;
    uint32_t vertexShaderVersion = 0;
    uint32_t pixelShaderVersion = 0;
    uint32_t maxVertexBlendMatrixIndex = 0;
    uint32_t maxTextureWidth = 0;
    uint32_t maxTextureHeight = 0;
    uint32_t maxSimultaneousTextures = 0;
    uint32_t maxUserClipPlanes = 0;
};

constexpr uint32_t DEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
// The major version goes in bits 8..15 and the minor in the low byte under a tag in the top half.
// VertexShaderVersion(3, 0) is 0xFFFE0300 and PixelShaderVersion(2, 0) is 0xFFFF0200, so versions
// of one kind compare in order.
constexpr uint32_t VertexShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFE0000u | (major << 8) | minor; }
constexpr uint32_t PixelShaderVersion(uint32_t major, uint32_t minor) { return 0xFFFF0000u | (major << 8) | minor; }

enum SwapEffect : uint32_t { SWAPEFFECT_DISCARD = 1 };
enum CreateFlags : uint32_t {
    CREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    CREATE_HARDWARE_VERTEXPROCESSING = 0x40,
};

class Window;

struct PresentParameters {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = FMT_UNKNOWN;
    uint32_t backBufferCount = 0;
    uint32_t multiSampleType = 0;
    uint32_t multiSampleQuality = 0;
    uint32_t swapEffect = 0;
    // Not owned by the parameters; it only names a window created elsewhere.
    Window* deviceWindow = nullptr;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = FMT_UNKNOWN;
    uint32_t flags = 0;
    uint32_t fullScreenRefreshRate = 0;
    uint32_t presentationInterval = 0;
};

// 256 16-bit entries per channel.
struct GammaRamp {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
};
constexpr uint32_t SGR_CALIBRATE = 1;

// A colour packed as 0xAARRGGBB.
using Color = uint32_t;
// Each channel is masked to 8 bits before shifting, so out-of-range inputs wrap instead of
// spilling into a neighbour. ColorArgb(255, 256, 0, 0) gives 0xFF000000 because 256 & 0xFF is 0.
constexpr Color ColorArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

} // namespace voxra::platform
