// The device emulation, checked pixel by pixel on a headless device: D3D9 pixel centres,
// blending, alpha test, fog, texture stages, transforms and culling, depth and depth bias,
// render targets, the brightness ramp, shaders from source, clip planes, occlusion queries,
// refused requests and resets, and the bindings the draw path keeps between draws.
#include "platform/gl/GlDevice.h"
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace voxra;
using namespace voxra::platform;
using testsupport::ColorDistance;
using testsupport::HeadlessDevice;

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
constexpr uint32_t kScreenFvf = FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1;

struct WorldVertex {
    float x, y, z;
    uint32_t color;
};
constexpr uint32_t kWorldFvf = FVF_XYZ | FVF_DIFFUSE;

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Untextured, unblended drawing of pre-transformed vertices.
void PlainStates(GfxDevice* d)
{
    d->SetRenderState(RS_LIGHTING, 0);
    d->SetRenderState(RS_ZENABLE, 0);
    d->SetRenderState(RS_CULLMODE, CULL_NONE);
    d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    d->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
}

void DrawRect(GfxDevice* d, float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f)
{
    ScreenVertex v[4] = {{x0, y0, z, 1, color, 0, 0}, {x1, y0, z, 1, color, 1, 0},
                         {x0, y1, z, 1, color, 0, 1}, {x1, y1, z, 1, color, 1, 1}};
    d->SetFVF(kScreenFvf);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), S_OK);
}

class GlDeviceTest : public ::testing::Test {
protected:
    HeadlessDevice headless{16, 16};
    GfxDevice* d = nullptr;
    void SetUp() override
    {
        ASSERT_TRUE(headless.Ok()) << "no headless device";
        d = headless.Device();
        d->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        PlainStates(d);
    }
    uint32_t At(int x, int y) { return headless.Pixel(x, y); }
};

// Collects what the device reports while it lives.
class DeviceMessages {
public:
    DeviceMessages()
    {
        SetDeviceMessageHandler([this](const std::string& text) { lines.push_back(text); });
    }
    ~DeviceMessages() { SetDeviceMessageHandler(nullptr); }
    size_t Containing(const std::string& part) const
    {
        size_t n = 0;
        for (const std::string& l : lines)
            n += l.find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines;
};

// A quad covering the whole 16 x 16 target through MakeProjection at view depth 50.
const WorldVertex kFullQuad[4] = {{-1000, 1000, 50, 0xFFFFFFFFu}, {1000, 1000, 50, 0xFFFFFFFFu},
                                  {-1000, -1000, 50, 0xFFFFFFFFu}, {1000, -1000, 50, 0xFFFFFFFFu}};

struct ShaderPair {
    VertexShader* vs = nullptr;
    PixelShader* ps = nullptr;
    ~ShaderPair()
    {
        SafeRelease(vs);
        SafeRelease(ps);
    }
};

// Passes positions through matWorldViewProj and draws the vertex colour.
void MakePassThrough(GfxDevice* d, ShaderPair& pair)
{
    std::string errors;
    ASSERT_EQ(d->CreateVertexShader("uniform mat4 matWorldViewProj;\n"
                                    "void main() { gl_Position = vec4(inPosition.xyz, 1.0) * matWorldViewProj;"
                                    " vColor0 = inColor0; }\n",
                                    &pair.vs, &errors),
              S_OK)
        << errors;
    ASSERT_EQ(d->CreatePixelShader("void main() { fragColor = vColor0; }\n", &pair.ps, &errors), S_OK) << errors;
    Matrix proj = MakeProjection();
    pair.vs->SetConstant("matWorldViewProj", proj.Data(), 16);
}

TEST_F(GlDeviceTest, ClearFillsTheTargetWithTheExactColour)
{
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF2B4442u, 1.0f, 0);
    EXPECT_EQ(At(0, 0) & 0xFFFFFF, 0x2B4442u);
    EXPECT_EQ(At(15, 15) & 0xFFFFFF, 0x2B4442u);
}

TEST_F(GlDeviceTest, ClearWithRectanglesTouchesOnlyThem)
{
    Rect r{2, 3, 6, 5};
    d->Clear(1, &r, CLEAR_TARGET, 0xFFFF0000u, 1.0f, 0);
    EXPECT_EQ(At(2, 3) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(At(5, 4) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(At(6, 4) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(2, 5) & 0xFFFFFF, 0u);
}

// Integer screen coordinates are pixel centres: a rectangle from 3.5 to 7.5 covers pixels 4..7.
// (With GL's own convention it would cover 3..6.)
TEST_F(GlDeviceTest, PreTransformedVerticesUsePixelCentresOnIntegers)
{
    DrawRect(d, 3.5f, 3.5f, 7.5f, 7.5f, 0xFFFFFFFFu);
    for (int x = 2; x <= 9; ++x) {
        bool inside = x >= 4 && x <= 7;
        EXPECT_EQ((At(x, 5) & 0xFFFFFF) != 0, inside) << "column " << x;
        EXPECT_EQ((At(5, x) & 0xFFFFFF) != 0, inside) << "row " << x;
    }
}

TEST_F(GlDeviceTest, AlphaBlendingMixesSourceOverDestination)
{
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    d->SetRenderState(RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    DrawRect(d, 0, 0, 16, 16, 0x80FF0000u);
    EXPECT_LE(ColorDistance(At(8, 8), 0xFF80007Fu), 2) << std::hex << At(8, 8);

    // Additive, as the editors set it up (SRCALPHA, ONE).
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF000040u, 1.0f, 0);
    d->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    DrawRect(d, 0, 0, 16, 16, 0x8000FF00u);
    EXPECT_LE(ColorDistance(At(8, 8), 0xFF008040u), 2) << std::hex << At(8, 8);
}

TEST_F(GlDeviceTest, AlphaTestComparesEightBitAlphaWithTheReference)
{
    struct Case {
        uint32_t func, ref, alpha;
        bool drawn;
    } cases[] = {
        {CMP_GREATEREQUAL, 48, 47, false}, {CMP_GREATEREQUAL, 48, 48, true}, {CMP_GREATER, 48, 48, false},
        {CMP_LESS, 48, 47, true},          {CMP_EQUAL, 200, 200, true},      {CMP_NEVER, 0, 255, false},
        {CMP_ALWAYS, 255, 0, true},
    };
    // Also after our own pixel shader, which is compiled again for each compare function; its
    // constant, set once, must reach every one of those forms.
    PixelShader* tinted = nullptr;
    std::string errors;
    ASSERT_EQ(d->CreatePixelShader("uniform vec4 tint;\nvoid main() { fragColor = vec4(tint.rgb, vColor0.a); }\n",
                                   &tinted, &errors),
              S_OK)
        << errors;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    tinted->SetConstant("tint", white, 4);
    for (bool userShader : {false, true}) {
        d->SetPixelShader(userShader ? tinted : nullptr);
        d->SetRenderState(RS_ALPHATESTENABLE, 1);
        for (const Case& c : cases) {
            d->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
            d->SetRenderState(RS_ALPHAFUNC, c.func);
            d->SetRenderState(RS_ALPHAREF, c.ref);
            DrawRect(d, 0, 0, 16, 16, (c.alpha << 24) | 0xFFFFFFu);
            EXPECT_EQ((At(8, 8) & 0xFFFFFF) == 0xFFFFFF, c.drawn)
                << "func " << c.func << " alpha " << c.alpha << " shader " << userShader;
        }
        d->SetRenderState(RS_ALPHATESTENABLE, 0);
        DrawRect(d, 0, 0, 16, 16, 0x00FFFFFFu);
        EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFFFFFFu) << "no test, shader " << userShader;
    }
    d->SetPixelShader(nullptr);
    tinted->Release();
}

TEST_F(GlDeviceTest, FogOfEveryModeUsesEyeDepth)
{
    // With the engine's projection w is view z + 1; a plane at z = 99 sits at fog depth 100.
    // Each case puts that depth half way into the fog: linear from 0 to 200, exp with
    // density ln 2 / 100, exp2 with density sqrt(ln 2) / 100. Vertex fog is worked per pixel too.
    struct Case {
        uint32_t tableMode, vertexMode;
        float density;
    } cases[] = {
        {FOG_LINEAR, FOG_NONE, 1.0f},
        {FOG_EXP, FOG_NONE, 0.00693147f},
        {FOG_EXP2, FOG_NONE, 0.00832555f},
        {FOG_NONE, FOG_LINEAR, 1.0f},
    };
    Matrix proj = MakeProjection();
    d->SetTransform(TS_PROJECTION, proj.Data());
    d->SetRenderState(RS_FOGSTART, Bits(0.0f));
    d->SetRenderState(RS_FOGEND, Bits(200.0f));
    d->SetRenderState(RS_FOGCOLOR, 0xFF000000u);
    WorldVertex quad[4] = {{-1000, 1000, 99, 0xFFFFFFFFu}, {1000, 1000, 99, 0xFFFFFFFFu},
                           {-1000, -1000, 99, 0xFFFFFFFFu}, {1000, -1000, 99, 0xFFFFFFFFu}};
    d->SetFVF(kWorldFvf);
    // Our own shaders get the same fog, written into their pixel stage for the mode drawn with.
    ShaderPair pair;
    MakePassThrough(d, pair);
    for (const Case& c : cases) {
        for (bool userShader : {false, true}) {
            d->SetVertexShader(userShader ? pair.vs : nullptr);
            d->SetPixelShader(userShader ? pair.ps : nullptr);
            d->SetRenderState(RS_FOGENABLE, 1);
            d->SetRenderState(RS_FOGTABLEMODE, c.tableMode);
            d->SetRenderState(RS_FOGVERTEXMODE, c.vertexMode);
            d->SetRenderState(RS_FOGDENSITY, Bits(c.density));
            ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), S_OK);
            EXPECT_LE(ColorDistance(At(8, 8), 0xFF808080u), 2)
                << "table " << c.tableMode << " vertex " << c.vertexMode << " shader " << userShader << ": "
                << std::hex << At(8, 8);

            d->SetRenderState(RS_FOGENABLE, 0);
            ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), S_OK);
            EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFFFFFFu);
        }
    }
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
}

// A 2 x 2 texture keeps its top row at v = 0, and stage 0 modulates it with the diffuse colour.
TEST_F(GlDeviceTest, TexturesKeepTheirTopRowAtVZeroAndModulate)
{
    Texture* tex = nullptr;
    ASSERT_EQ(d->CreateTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), S_OK);
    LockedRect lr;
    ASSERT_EQ(tex->LockRect(0, lr, 0), S_OK);
    auto* row0 = static_cast<uint32_t*>(lr.bits);
    auto* row1 = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + lr.pitch);
    row0[0] = 0xFFFF0000u; // top left red
    row0[1] = 0xFF00FF00u; // top right green
    row1[0] = 0xFF0000FFu; // bottom left blue
    row1[1] = 0xFFFFFFFFu;
    ASSERT_EQ(tex->UnlockRect(0), S_OK);
    d->SetTexture(0, tex);
    d->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    d->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    d->SetSamplerState(0, SAMP_MINFILTER, TEXF_POINT);
    d->SetSamplerState(0, SAMP_MAGFILTER, TEXF_POINT);
    DrawRect(d, -0.5f, -0.5f, 15.5f, 15.5f, 0xFF808080u);
    EXPECT_LE(ColorDistance(At(2, 2), 0xFF800000u), 1);
    EXPECT_LE(ColorDistance(At(13, 2), 0xFF008000u), 1);
    EXPECT_LE(ColorDistance(At(2, 13), 0xFF000080u), 1);

    // A missing texture samples white: the diffuse colour comes through.
    d->SetTexture(0, nullptr);
    DrawRect(d, -0.5f, -0.5f, 15.5f, 15.5f, 0xFF123456u);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0x123456u);
    tex->Release();
}

TEST_F(GlDeviceTest, TextureFactorAndSecondStageCombine)
{
    d->SetRenderState(RS_TEXTUREFACTOR, 0xFF00FF00u);
    d->SetTextureStageState(0, TSS_COLOROP, TOP_ADD);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    d->SetTextureStageState(0, TSS_COLORARG2, TA_TFACTOR);
    d->SetTextureStageState(1, TSS_COLOROP, TOP_MODULATE);
    d->SetTextureStageState(1, TSS_COLORARG1, TA_CURRENT);
    d->SetTextureStageState(1, TSS_COLORARG2, TA_TFACTOR | TA_COMPLEMENT);
    // (red + green) * (1 - green) = red
    DrawRect(d, 0, 0, 16, 16, 0xFFFF0000u);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFF0000u);
}

// A stage's alpha reads the previous stage's colour, not the colour the stage is producing.
// Generated pixel stages sample a texture and read a vertex output only where their operations
// name it, and generated vertex stages write only those outputs; every operation must still
// compile against what it reads.
TEST_F(GlDeviceTest, GeneratedStagesReadWhatTheirOperationsName)
{
    DeviceMessages messages;
    const uint32_t ops[] = {TOP_SELECTARG1, TOP_SELECTARG2, TOP_MODULATE, TOP_MODULATE2X, TOP_MODULATE4X,
                            TOP_ADD, TOP_ADDSIGNED, TOP_ADDSIGNED2X, TOP_SUBTRACT, TOP_ADDSMOOTH,
                            TOP_BLENDDIFFUSEALPHA, TOP_BLENDTEXTUREALPHA, TOP_BLENDFACTORALPHA,
                            TOP_BLENDTEXTUREALPHAPM, TOP_BLENDCURRENTALPHA, TOP_MODULATEALPHA_ADDCOLOR,
                            TOP_MODULATECOLOR_ADDALPHA, TOP_MODULATEINVALPHA_ADDCOLOR, TOP_MODULATEINVCOLOR_ADDALPHA,
                            TOP_DOTPRODUCT3, TOP_MULTIPLYADD, TOP_LERP};
    d->SetTextureStageState(0, TSS_COLORARG0, TA_SPECULAR);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_TFACTOR);
    d->SetTextureStageState(0, TSS_COLORARG2, TA_CURRENT);
    d->SetTextureStageState(0, TSS_ALPHAARG0, TA_TEXTURE);
    d->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
    d->SetTextureStageState(0, TSS_ALPHAARG2, TA_TFACTOR);
    for (uint32_t op : ops) {
        d->SetTextureStageState(0, TSS_COLOROP, op);
        d->SetTextureStageState(0, TSS_ALPHAOP, op);
        DrawRect(d, 0, 0, 16, 16, 0xFF808080u);
    }
    EXPECT_EQ(messages.Containing("generated"), 0u) << (messages.lines.empty() ? "" : messages.lines[0]);

    // Red on the left of the top row, green on the right.
    Texture* tex = nullptr;
    ASSERT_EQ(d->CreateTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), S_OK);
    LockedRect lr;
    ASSERT_EQ(tex->LockRect(0, lr, 0), S_OK);
    for (int y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch);
        row[0] = 0xFFFF0000u;
        row[1] = 0xFF00FF00u;
    }
    ASSERT_EQ(tex->UnlockRect(0), S_OK);
    struct TwoSetVertex {
        float x, y, z, rhw;
        uint32_t color;
        float u0, v0, u1, v1;
    };
    // Set 0 points at red, set 1 at green; the diffuse alpha is half.
    auto quad = [](TwoSetVertex* v) {
        const float xs[4] = {0, 16, 0, 16}, ys[4] = {0, 0, 16, 16};
        for (int i = 0; i < 4; ++i)
            v[i] = TwoSetVertex{xs[i], ys[i], 0.5f, 1.0f, 0x80FFFFFFu, 0.25f, 0.25f, 0.75f, 0.25f};
    };
    TwoSetVertex v[4];
    quad(v);
    d->SetTexture(0, tex);
    d->SetFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX2);
    d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    d->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    d->SetTextureStageState(0, TSS_TEXCOORDINDEX, 1);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0x00FF00u) << "the stage reads the coordinate set it names";

    // Stage 0's CURRENT is the diffuse colour, so the vertex colour must reach the pixel stage
    // though no argument names DIFFUSE.
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    d->SetTextureStageState(0, TSS_ALPHAARG1, TA_CURRENT);
    d->SetRenderState(RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    EXPECT_LE(ColorDistance(At(8, 8), 0xFF008000u), 1) << std::hex << At(8, 8);
    d->SetTexture(0, nullptr);
    tex->Release();
}

TEST_F(GlDeviceTest, StageAlphaReadsThePreviousColour)
{
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    d->SetRenderState(RS_TEXTUREFACTOR, 0xFFFFFFFFu);
    d->SetTextureStageState(1, TSS_COLOROP, TOP_SELECTARG1);
    d->SetTextureStageState(1, TSS_COLORARG1, TA_TFACTOR);
    d->SetTextureStageState(1, TSS_ALPHAOP, TOP_DOTPRODUCT3);
    d->SetTextureStageState(1, TSS_ALPHAARG1, TA_CURRENT);
    d->SetTextureStageState(1, TSS_ALPHAARG2, TA_CURRENT);
    d->SetRenderState(RS_ALPHABLENDENABLE, 1);
    d->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    // Mid grey from stage 0 gives a dot product of 0: the white of stage 1 is fully transparent.
    DrawRect(d, 0, 0, 16, 16, 0xFF808080u);
    EXPECT_LE(ColorDistance(At(8, 8), 0xFF0000FFu), 2) << std::hex << At(8, 8);
}

// Row vectors: the translation sits in the fourth row; clockwise triangles face the viewer.
TEST_F(GlDeviceTest, RowVectorTransformsAndClockwiseFrontFaces)
{
    Matrix proj = MakeProjection();
    Matrix world;
    world._41 = 100.0f; // push the triangle off to the right...
    d->SetTransform(TS_PROJECTION, proj.Data());
    d->SetTransform(TS_WORLD, world.Data());
    d->SetRenderState(RS_CULLMODE, CULL_CCW);
    // ...so that, drawn at x -100, it lands in the middle. Clockwise as seen from the camera.
    WorldVertex cw[3] = {{-110, -10, 50, 0xFFFFFFFFu}, {-100, 10, 50, 0xFFFFFFFFu}, {-90, -10, 50, 0xFFFFFFFFu}};
    d->SetFVF(kWorldFvf);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLELIST, 1, cw, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(8, 9) & 0xFFFFFF, 0xFFFFFFu);

    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    WorldVertex ccw[3] = {cw[0], cw[2], cw[1]};
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLELIST, 1, ccw, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(8, 9) & 0xFFFFFF, 0u) << "counter-clockwise faces are culled";

    d->SetRenderState(RS_CULLMODE, CULL_CW);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLELIST, 1, ccw, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(8, 9) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(GlDeviceTest, DepthTestKeepsTheNearerSurface)
{
    d->SetRenderState(RS_ZENABLE, 1);
    d->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    DrawRect(d, 0, 0, 16, 16, 0xFFFF0000u, 0.2f);
    DrawRect(d, 0, 0, 16, 16, 0xFF00FF00u, 0.6f);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFF0000u);
    d->SetRenderState(RS_ZWRITEENABLE, 0);
    DrawRect(d, 0, 0, 16, 16, 0xFF0000FFu, 0.1f);
    DrawRect(d, 0, 0, 16, 16, 0xFFFFFF00u, 0.15f);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFFFF00u) << "no depth write: the later, farther quad still passes";
}

TEST_F(GlDeviceTest, RenderTargetTextureIsSampledTheRightWayUp)
{
    Texture* target = nullptr;
    ASSERT_EQ(d->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_X8R8G8B8, POOL_DEFAULT, &target), S_OK);
    Surface* surface = nullptr;
    Surface* back = nullptr;
    ASSERT_EQ(target->GetSurfaceLevel(0, &surface), S_OK);
    ASSERT_EQ(d->GetRenderTarget(0, &back), S_OK);
    ASSERT_EQ(d->SetRenderTarget(0, surface), S_OK);
    Viewport vp;
    d->GetViewport(vp);
    EXPECT_EQ(vp.width, 8u) << "a new target resets the viewport";
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    DrawRect(d, 0, 0, 8, 4, 0xFF00FF00u); // top half green
    ASSERT_EQ(d->SetRenderTarget(0, back), S_OK);

    d->SetTexture(0, target);
    d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    DrawRect(d, -0.5f, -0.5f, 15.5f, 15.5f, 0xFFFFFFFFu);
    EXPECT_EQ(At(8, 2) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(At(8, 13) & 0xFFFFFF, 0x0000FFu);
    d->SetTexture(0, nullptr);
    surface->Release();
    back->Release();
    target->Release();
}

TEST_F(GlDeviceTest, ReleasedTargetsTakeTheirFramebuffersWithThem)
{
    auto* gl = static_cast<GlDevice*>(d);
    Surface* back = nullptr;
    ASSERT_EQ(d->GetRenderTarget(0, &back), S_OK);
    size_t before = gl->CachedFramebufferCount();
    for (int i = 0; i < 3; ++i) {
        Texture* target = nullptr;
        Surface* surface = nullptr;
        Surface* depth = nullptr;
        ASSERT_EQ(d->CreateTexture(8, 8, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, &target), S_OK);
        ASSERT_EQ(d->CreateDepthStencilSurface(8, 8, FMT_D16, &depth), S_OK);
        ASSERT_EQ(target->GetSurfaceLevel(0, &surface), S_OK);
        d->SetRenderTarget(0, surface);
        d->SetDepthStencilSurface(depth);
        d->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF00FF00u, 1.0f, 0);
        EXPECT_GT(gl->CachedFramebufferCount(), before);
        d->SetRenderTarget(0, back);
        d->SetDepthStencilSurface(nullptr);
        surface->Release();
        depth->Release();
        target->Release();
        EXPECT_EQ(gl->CachedFramebufferCount(), before) << "round " << i;
    }
    back->Release();
}

TEST_F(GlDeviceTest, PresentAppliesTheBrightnessRamp)
{
    RenderDevice& rd = GetRenderDevice();
    rd.brightness = 120; // k = 226: black is lifted to entry(0) = 7725, whose top byte is 30
    rd.ApplyBrightness();
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(d->Present(), S_OK);
    std::vector<uint32_t> frame;
    uint32_t w = 0, h = 0;
    ASSERT_EQ(d->ReadPresentedFrame(frame, w, h), S_OK);
    ASSERT_EQ(w * h, frame.size());
    EXPECT_EQ(frame[0] & 0xFFFFFF, 0x1E1E1Eu);
    d->ReadPresentedFrame(frame, w, h);
    EXPECT_EQ(frame[0] & 0xFFFFFF, 0x1E1E1Eu) << "a second read-back applies the ramp once again, not twice";

    // The frame keeps the ramp it was presented with; a new ramp shows from the next Present.
    rd.brightness = 100;
    rd.ApplyBrightness();
    d->ReadPresentedFrame(frame, w, h);
    EXPECT_EQ(frame[0] & 0xFFFFFF, 0x1E1E1Eu);
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF2B4442u, 1.0f, 0);
    d->Present();
    d->ReadPresentedFrame(frame, w, h);
    EXPECT_EQ(frame[5] & 0xFFFFFF, 0x2B4442u) << "brightness 100 is the identity";
}

TEST_F(GlDeviceTest, ShaderFromSourceTakesConstantsByName)
{
    const char* vs = "uniform mat4 matWorldViewProj;\n"
                     "void main() { gl_Position = vec4(inPosition.xyz, 1.0) * matWorldViewProj; }\n";
    const char* ps = "uniform vec4 tint;\nvoid main() { fragColor = tint; }\n";
    VertexShader* v = nullptr;
    PixelShader* p = nullptr;
    std::string errors;
    ASSERT_EQ(d->CreateVertexShader(vs, &v, &errors), S_OK) << errors;
    ASSERT_EQ(d->CreatePixelShader(ps, &p, &errors), S_OK) << errors;
    EXPECT_TRUE(v->HasConstant("matWorldViewProj"));
    EXPECT_TRUE(p->HasConstant("tint"));
    EXPECT_FALSE(p->HasConstant("absent"));
    Matrix proj = MakeProjection();
    v->SetConstant("matWorldViewProj", proj.Data(), 16);
    const float tint[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    p->SetConstant("tint", tint, 4);
    d->SetVertexShader(v);
    d->SetPixelShader(p);
    WorldVertex quad[4] = {{-1000, 1000, 50, 0}, {1000, 1000, 50, 0}, {-1000, -1000, 50, 0}, {1000, -1000, 50, 0}};
    d->SetFVF(kWorldFvf);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0x00FF00u);

    // Constants keep their values across binds, like registers.
    d->SetPixelShader(nullptr);
    d->SetPixelShader(p);
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0x00FF00u);
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    v->Release();
    p->Release();
}

TEST_F(GlDeviceTest, ShaderWithAnErrorIsRefusedWithItsMessage)
{
    PixelShader* p = nullptr;
    std::string errors;
    EXPECT_NE(d->CreatePixelShader("void main() { fragColor = undefinedThing; }\n", &p, &errors), S_OK);
    EXPECT_EQ(p, nullptr);
    EXPECT_NE(errors.find("undefinedThing"), std::string::npos) << errors;
}

TEST_F(GlDeviceTest, WorldSpaceClipPlaneCutsFixedFunctionGeometry)
{
    Matrix proj = MakeProjection();
    d->SetTransform(TS_PROJECTION, proj.Data());
    const float keepAbove[4] = {0.0f, 1.0f, 0.0f, 0.0f}; // y >= 0
    d->SetClipPlane(0, keepAbove);
    d->SetRenderState(RS_CLIPPLANEENABLE, 1);
    WorldVertex quad[4] = {{-1000, 1000, 50, 0xFFFFFFFFu}, {1000, 1000, 50, 0xFFFFFFFFu},
                           {-1000, -1000, 50, 0xFFFFFFFFu}, {1000, -1000, 50, 0xFFFFFFFFu}};
    d->SetFVF(kWorldFvf);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(8, 3) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(At(8, 12) & 0xFFFFFF, 0u);
}

// The water's reflection pass enables a plane and then disables it: later draws must be whole,
// with the generated stages and with our own shaders (whose planes are in clip space).
TEST_F(GlDeviceTest, ClipPlaneEnabledThenDisabledNoLongerClips)
{
    ShaderPair pair;
    MakePassThrough(d, pair);
    Matrix proj = MakeProjection();
    d->SetTransform(TS_PROJECTION, proj.Data());
    const float keepAbove[4] = {0.0f, 1.0f, 0.0f, 0.0f}; // y >= 0 in world and in clip space
    d->SetClipPlane(0, keepAbove);
    d->SetFVF(kWorldFvf);
    for (bool userShader : {false, true}) {
        d->SetVertexShader(userShader ? pair.vs : nullptr);
        d->SetPixelShader(userShader ? pair.ps : nullptr);
        d->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        d->SetRenderState(RS_CLIPPLANEENABLE, 1);
        ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, kFullQuad, sizeof(WorldVertex)), S_OK);
        EXPECT_EQ(At(8, 3) & 0xFFFFFF, 0xFFFFFFu) << "shader " << userShader;
        EXPECT_EQ(At(8, 12) & 0xFFFFFF, 0u) << "shader " << userShader;
        d->SetRenderState(RS_CLIPPLANEENABLE, 0);
        ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, kFullQuad, sizeof(WorldVertex)), S_OK);
        EXPECT_EQ(At(8, 12) & 0xFFFFFF, 0xFFFFFFu) << "disabled plane still clips, shader " << userShader;
    }
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
}

// The device has no lights: a lit draw comes out as the original API draws it with no lights
// and the default material (black, with the diffuse alpha), and it is said once.
TEST_F(GlDeviceTest, LitDrawOnAFreshDeviceIsReportedOnce)
{
    DeviceMessages messages;
    PresentParameters pp = d->GetPresentParameters();
    ASSERT_EQ(d->Reset(pp), S_OK);
    d->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
    d->SetRenderState(RS_CULLMODE, CULL_NONE);
    Matrix proj = MakeProjection();
    d->SetTransform(TS_PROJECTION, proj.Data());
    d->SetFVF(kWorldFvf);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, kFullQuad, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0u);
    EXPECT_EQ(messages.Containing("LIGHTING"), 1u);

    d->SetRenderState(RS_LIGHTING, 0);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, kFullQuad, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFFFFFFu);
}

// What the device cannot do is refused with ERR_NOTAVAILABLE, leaves the state as it was and
// is reported once per kind, however often it is asked.
TEST_F(GlDeviceTest, UnimplementedRequestsFailLoudlyOnce)
{
    DeviceMessages messages;
    struct Case {
        const char* what;
        uint32_t stage, type, value; // texture-stage state
    } stageCases[] = {
        {"texture transform flags", 0, TSS_TEXTURETRANSFORMFLAGS, 2},
        {"premodulate", 1, TSS_COLOROP, TOP_PREMODULATE},
        {"bump mapping", 0, TSS_COLOROP, 22},
        {"result into temp", 0, TSS_RESULTARG, TA_TEMP},
        {"camera-space coordinates", 0, TSS_TEXCOORDINDEX, 0x10000},
        {"per-stage constant argument", 0, TSS_COLORARG1, 6},
    };
    for (const Case& c : stageCases) {
        uint32_t before = 0, after = 0;
        d->GetTextureStageState(c.stage, c.type, &before);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(d->SetTextureStageState(c.stage, c.type, c.value), ERR_NOTAVAILABLE) << c.what;
        d->GetTextureStageState(c.stage, c.type, &after);
        EXPECT_EQ(after, before) << c.what;
    }
    Matrix scale;
    scale._11 = 2.0f;
    const uint32_t kTexture0 = 16;
    EXPECT_EQ(d->SetTransform(kTexture0, scale.Data()), ERR_NOTAVAILABLE);
    EXPECT_EQ(d->SetTransform(kTexture0, Matrix().Data()), S_OK) << "an identity texture matrix changes nothing";
    EXPECT_EQ(d->SetRenderState(RS_SHADEMODE, SHADE_FLAT), ERR_NOTAVAILABLE);
    EXPECT_EQ(d->SetRenderState(128, 1), ERR_NOTAVAILABLE) << "a render state the device does not know";
    EXPECT_EQ(d->SetSamplerState(0, 11, 1), ERR_NOTAVAILABLE) << "sRGB sampling";
    EXPECT_EQ(d->SetTextureStageState(0, TSS_COLOROP, 0), ERR_INVALIDCALL);
    EXPECT_EQ(messages.lines.size(), std::size(stageCases) + 4) << "one line per kind";
    for (const std::string& l : messages.lines)
        EXPECT_NE(l.find("not implemented"), std::string::npos) << l;
}

// DEPTHBIAS is in depth units whatever the depth image: a bias of two D16 steps must not pull
// a surface eight steps behind in front of one that is not biased, but must win a tie.
TEST_F(GlDeviceTest, DepthBiasIsScaledForTheDepthFormat)
{
    struct Case {
        Format format;
        int bits;
    } formats[] = {{FMT_D16, 16}, {FMT_D24S8, 24}};
    struct Step {
        float behind, bias; // in steps of the format
        bool biasedShows;
    } steps[] = {{8.0f, -2.0f, false}, {0.0f, -2.0f, true}};
    Surface* back = nullptr;
    ASSERT_EQ(d->GetRenderTarget(0, &back), S_OK);
    Surface* backDepth = nullptr;
    d->GetDepthStencilSurface(&backDepth);
    for (const Case& f : formats) {
        Surface* depth = nullptr;
        ASSERT_EQ(d->CreateDepthStencilSurface(16, 16, f.format, &depth), S_OK);
        ASSERT_EQ(d->SetDepthStencilSurface(depth), S_OK);
        d->SetRenderState(RS_ZENABLE, 1);
        d->SetRenderState(RS_ZFUNC, CMP_LESS);
        float step = std::ldexp(1.0f, -f.bits);
        for (const Step& s : steps) {
            d->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
            d->SetRenderState(RS_DEPTHBIAS, Bits(0.0f));
            DrawRect(d, 0, 0, 16, 16, 0xFFFF0000u, 0.5f);
            d->SetRenderState(RS_DEPTHBIAS, Bits(s.bias * step));
            DrawRect(d, 0, 0, 16, 16, 0xFF00FF00u, 0.5f + s.behind * step);
            EXPECT_EQ((At(8, 8) & 0xFFFFFF) == 0x00FF00u, s.biasedShows)
                << "D" << f.bits << ", " << s.behind << " steps behind, " << std::hex << At(8, 8);
        }
        d->SetRenderState(RS_DEPTHBIAS, Bits(0.0f));
        d->SetDepthStencilSurface(backDepth);
        depth->Release();
    }
    SafeRelease(backDepth);
    back->Release();
}

TEST_F(GlDeviceTest, DxtIsOfferedOnlyWhereTheGlTakesS3tc)
{
    GfxSystem* system = GetRenderDevice().System();
    ASSERT_NE(system, nullptr);
    SetS3tcHidden(true);
    EXPECT_EQ(system->CheckDeviceFormat(0, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_DXT5), ERR_NOTAVAILABLE);
    Texture* t = nullptr;
    EXPECT_EQ(d->CreateTexture(8, 8, 1, 0, FMT_DXT1, POOL_MANAGED, &t), ERR_NOTAVAILABLE);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(system->CheckDeviceFormat(0, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_A8R8G8B8), S_OK);
    SetS3tcHidden(false);
    if (!GlContext::S3tcAvailable())
        GTEST_SKIP() << "this GL has no S3TC";
    EXPECT_EQ(system->CheckDeviceFormat(0, FMT_X8R8G8B8, 0, RTYPE_TEXTURE, FMT_DXT5), S_OK);
    ASSERT_EQ(d->CreateTexture(8, 8, 1, 0, FMT_DXT1, POOL_MANAGED, &t), S_OK);
    t->Release();
}

// A second pass drawn with another program under EQUAL must land on exactly the first pass's
// depth (the generated and the wrapped vertex stages both keep gl_Position invariant).
TEST_F(GlDeviceTest, PassesWithDifferentProgramsMeetAtEqualDepth)
{
    ShaderPair pair;
    MakePassThrough(d, pair);
    Matrix proj = MakeProjection();
    Matrix world;
    world._41 = 3.3f;
    world._42 = -1.7f;
    d->SetTransform(TS_PROJECTION, proj.Data());
    d->SetTransform(TS_WORLD, world.Data());
    Matrix wvp = world * proj;
    pair.vs->SetConstant("matWorldViewProj", wvp.Data(), 16);
    d->SetRenderState(RS_ZENABLE, 1);
    d->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    // A slanted quad, so depth differs across it.
    WorldVertex quad[4] = {{-1000, 1000, 40, 0xFFFF0000u}, {1000, 1000, 90, 0xFFFF0000u},
                           {-1000, -1000, 60, 0xFFFF0000u}, {1000, -1000, 110, 0xFFFF0000u}};
    d->SetFVF(kWorldFvf);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), S_OK);
    for (WorldVertex& v : quad)
        v.color = 0xFF00FF00u;
    d->SetRenderState(RS_ZFUNC, CMP_EQUAL);
    d->SetRenderState(RS_ZWRITEENABLE, 0);
    d->SetVertexShader(pair.vs);
    d->SetPixelShader(pair.ps);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), S_OK);
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    std::vector<uint32_t> pixels = headless.ReadTarget();
    size_t red = 0;
    for (uint32_t p : pixels)
        red += (p & 0xFFFFFF) == 0xFF0000u ? 1 : 0;
    EXPECT_EQ(red, 0u) << "pixels whose second pass failed the EQUAL test";
}

// The draw path skips bindings it made before. Each case changes what GL holds behind that
// record: a texture created (which binds it), a vertex buffer released and its layout gone, a
// constant changed while another program was drawn, an attribute the next layout lacks.
TEST_F(GlDeviceTest, DrawsBetweenResourceChangesUseWhatIsSetNow)
{
    auto* gl = static_cast<GlDevice*>(d);
    auto solid = [&](uint32_t argb) {
        Texture* t = nullptr;
        EXPECT_EQ(d->CreateTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &t), S_OK);
        LockedRect lr;
        t->LockRect(0, lr, 0);
        for (int i = 0; i < 4; ++i)
            static_cast<uint32_t*>(lr.bits)[(i / 2) * (lr.pitch / 4) + i % 2] = argb;
        t->UnlockRect(0);
        return t;
    };
    Texture* red = solid(0xFFFF0000u);
    d->SetTexture(0, red);
    d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    DrawRect(d, 0, 0, 16, 16, 0xFFFFFFFFu);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFF0000u);
    Texture* green = solid(0xFF00FF00u); // bound by its creation and upload
    DrawRect(d, 0, 0, 16, 16, 0xFFFFFFFFu);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFF0000u) << "stage 0 still holds red";
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    green->Release();
    red->Release();

    // Two buffers drawn in turn, then one released: its vertex arrays go with it.
    size_t arraysBefore = gl->CachedVertexArrayCount();
    VertexBuffer* buffers[2] = {};
    const uint32_t colors[2] = {0xFF0000FFu, 0xFFFFFF00u};
    for (int b = 0; b < 2; ++b) {
        ASSERT_EQ(d->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, kScreenFvf, POOL_MANAGED, &buffers[b]), S_OK);
        void* data = nullptr;
        ASSERT_EQ(buffers[b]->Lock(0, 0, &data, 0), S_OK);
        ScreenVertex v[4] = {{0, 0, 0.5f, 1, colors[b], 0, 0}, {16, 0, 0.5f, 1, colors[b], 1, 0},
                             {0, 16, 0.5f, 1, colors[b], 0, 1}, {16, 16, 0.5f, 1, colors[b], 1, 1}};
        std::memcpy(data, v, sizeof v);
        buffers[b]->Unlock();
    }
    d->SetFVF(kScreenFvf);
    for (int round = 0; round < 2; ++round)
        for (int b = 0; b < 2; ++b) {
            d->SetStreamSource(0, buffers[b], 0, sizeof(ScreenVertex));
            ASSERT_EQ(d->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), S_OK);
            EXPECT_EQ(At(8, 8) | 0xFF000000u, colors[b]) << "round " << round << " buffer " << b;
        }
    EXPECT_EQ(gl->CachedVertexArrayCount(), arraysBefore + 2);
    d->SetStreamSource(0, nullptr, 0, 0);
    buffers[0]->Release();
    EXPECT_EQ(gl->CachedVertexArrayCount(), arraysBefore + 1);
    buffers[1]->Release();

    // A layout without colours after one with them: the missing diffuse reads white again.
    struct Bare {
        float x, y, z, rhw;
    } bare[4] = {{0, 0, 0.5f, 1}, {16, 0, 0.5f, 1}, {0, 16, 0.5f, 1}, {16, 16, 0.5f, 1}};
    DrawRect(d, 0, 0, 16, 16, 0xFF123456u);
    d->SetFVF(FVF_XYZRHW);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, bare, sizeof(Bare)), S_OK);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFFFFFFu);

    // One vertex stage with two pixel stages: a constant changed while the second program was
    // drawn reaches the first program too.
    ShaderPair pair;
    MakePassThrough(d, pair);
    PixelShader* tinted = nullptr;
    std::string errors;
    ASSERT_EQ(d->CreatePixelShader("uniform vec4 tint;\nvoid main() { fragColor = tint; }\n", &tinted, &errors), S_OK)
        << errors;
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    tinted->SetConstant("tint", blue, 4);
    d->SetVertexShader(pair.vs);
    d->SetFVF(kWorldFvf);
    auto drawWith = [&](PixelShader* ps) {
        d->SetPixelShader(ps);
        EXPECT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, kFullQuad, sizeof(WorldVertex)), S_OK);
        return At(8, 8) & 0xFFFFFF;
    };
    EXPECT_EQ(drawWith(pair.ps), 0xFFFFFFu);
    EXPECT_EQ(drawWith(tinted), 0x0000FFu);
    Matrix shifted = MakeProjection();
    shifted._31 += 100.0f; // pushes everything off to the right
    pair.vs->SetConstant("matWorldViewProj", shifted.Data(), 16);
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(drawWith(tinted), 0u);
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    EXPECT_EQ(drawWith(pair.ps), 0u) << "the first program kept the old matrix";
    // Setting a value again changes nothing; setting the earlier one brings it back.
    pair.vs->SetConstant("matWorldViewProj", shifted.Data(), 16);
    EXPECT_EQ(drawWith(pair.ps), 0u);
    Matrix proj = MakeProjection();
    pair.vs->SetConstant("matWorldViewProj", proj.Data(), 16);
    EXPECT_EQ(drawWith(tinted), 0x0000FFu);
    EXPECT_EQ(drawWith(pair.ps), 0xFFFFFFu);
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    tinted->Release();
}

TEST_F(GlDeviceTest, OcclusionQueryCountsDrawnPixels)
{
    ASSERT_EQ(d->CreateQuery(QUERYTYPE_OCCLUSION, nullptr), S_OK) << "support test with no query";
    Query* q = nullptr;
    ASSERT_EQ(d->CreateQuery(QUERYTYPE_OCCLUSION, &q), S_OK);
    uint32_t samples = 0;
    EXPECT_EQ(q->GetData(&samples, sizeof samples, GETDATA_FLUSH), ERR_INVALIDCALL) << "never issued";
    q->Issue(ISSUE_BEGIN);
    DrawRect(d, 1.5f, 1.5f, 5.5f, 5.5f, 0xFFFFFFFFu);
    q->Issue(ISSUE_END);
    HRESULT hr;
    while ((hr = q->GetData(&samples, sizeof samples, GETDATA_FLUSH)) == S_FALSE) {
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(samples, 16u);
    q->Release();
}

// Reset puts back the default states in what is drawn, not only in what is read back: the
// write mask and blending set before it stop working after it.
TEST_F(GlDeviceTest, ResetRestoresDefaultStatesInDrawing)
{
    EXPECT_EQ(d->SetRenderState(RS_COUNT, 1), ERR_INVALIDCALL);
    d->SetRenderState(RS_COLORWRITEENABLE, 0x1); // red only
    d->SetRenderState(RS_ALPHATESTENABLE, 1);
    d->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    d->SetRenderState(RS_ALPHAREF, 48);
    DrawRect(d, 0, 0, 16, 16, 0x20FFFFFFu);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0u) << "alpha 32 fails GREATER 48";
    DrawRect(d, 0, 0, 16, 16, 0x80FFFFFFu);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFF0000u);

    PresentParameters pp = d->GetPresentParameters();
    ASSERT_EQ(d->Reset(pp), S_OK);
    uint32_t v = 1;
    d->GetRenderState(RS_ALPHAREF, &v);
    EXPECT_EQ(v, 0u);
    d->GetRenderState(RS_LIGHTING, &v);
    EXPECT_EQ(v, 1u) << "the original API's default, which hosts turn off";
    d->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    PlainStates(d);
    DrawRect(d, 0, 0, 16, 16, 0x10FFFFFFu);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0xFFFFFFu) << "all channels written, no alpha test";
}

// Occlusion queries with colour writes and the depth test off, as a visibility test draws.
TEST_F(GlDeviceTest, OcclusionQueryCountsWithColourWritesOff)
{
    Query* q = nullptr;
    ASSERT_EQ(d->CreateQuery(QUERYTYPE_OCCLUSION, &q), S_OK);
    d->SetRenderState(RS_COLORWRITEENABLE, 0);
    d->SetRenderState(RS_ZENABLE, 0);
    q->Issue(ISSUE_BEGIN);
    DrawRect(d, 1.5f, 1.5f, 7.5f, 4.5f, 0xFFFFFFFFu); // 6 x 3 pixels
    q->Issue(ISSUE_END);
    uint32_t samples = 0;
    HRESULT hr;
    while ((hr = q->GetData(&samples, sizeof samples, GETDATA_FLUSH)) == S_FALSE) {
    }
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(samples, 18u);
    EXPECT_EQ(At(4, 3) & 0xFFFFFF, 0u) << "nothing written";
    q->Release();
}

// BORDER addressing hands out the border colour outside 0..1, and its alpha feeds the alpha
// test: a transparent border is cut away around the texture.
TEST_F(GlDeviceTest, BorderAddressingWithAlphaTest)
{
    Texture* tex = nullptr;
    ASSERT_EQ(d->CreateTexture(2, 2, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), S_OK);
    LockedRect lr;
    ASSERT_EQ(tex->LockRect(0, lr, 0), S_OK);
    for (int i = 0; i < 4; ++i)
        static_cast<uint32_t*>(lr.bits)[(i / 2) * (lr.pitch / 4) + i % 2] = 0xFF00FF00u;
    tex->UnlockRect(0);
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
    d->SetTexture(0, tex);
    d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    d->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    d->SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_BORDER);
    d->SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_BORDER);
    d->SetSamplerState(0, SAMP_BORDERCOLOR, 0x00FF0000u); // red, fully transparent
    d->SetRenderState(RS_ALPHATESTENABLE, 1);
    d->SetRenderState(RS_ALPHAFUNC, CMP_GREATER);
    d->SetRenderState(RS_ALPHAREF, 0);
    // Texture coordinates -0.5 .. 1.5: the texture covers pixels 4..11.
    ScreenVertex v[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, -0.5f, -0.5f}, {15.5f, -0.5f, 0.5f, 1, 0xFFFFFFFFu, 1.5f, -0.5f},
                         {-0.5f, 15.5f, 0.5f, 1, 0xFFFFFFFFu, -0.5f, 1.5f}, {15.5f, 15.5f, 0.5f, 1, 0xFFFFFFFFu, 1.5f, 1.5f}};
    d->SetFVF(kScreenFvf);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), S_OK);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(At(1, 8) & 0xFFFFFF, 0x0000FFu) << "the border is cut away, not drawn red";
    EXPECT_EQ(At(8, 14) & 0xFFFFFF, 0x0000FFu);

    d->SetRenderState(RS_ALPHATESTENABLE, 0);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, v, sizeof(ScreenVertex)), S_OK);
    EXPECT_EQ(At(1, 8) & 0xFFFFFF, 0xFF0000u) << "without the test the border colour is drawn";
    d->SetTexture(0, nullptr);
    tex->Release();
}

// A 3D draw in a viewport away from the origin lands in that viewport, centred on it.
TEST_F(GlDeviceTest, WorldDrawInAnOffsetViewport)
{
    Matrix proj = MakeProjection();
    d->SetTransform(TS_PROJECTION, proj.Data());
    ASSERT_EQ(d->SetViewport(Viewport{8, 4, 8, 8, 0.0f, 1.0f}), S_OK);
    WorldVertex quad[4] = {{-5, 5, 50, 0xFFFFFFFFu}, {5, 5, 50, 0xFFFFFFFFu}, {-5, -5, 50, 0xFFFFFFFFu},
                           {5, -5, 50, 0xFFFFFFFFu}};
    d->SetFVF(kWorldFvf);
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, quad, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(12, 8) & 0xFFFFFF, 0xFFFFFFu) << "the viewport's centre";
    EXPECT_EQ(At(11, 7) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(At(8, 8) & 0xFFFFFF, 0u) << "the target's centre is outside the shape";
    EXPECT_EQ(At(15, 8) & 0xFFFFFF, 0u);

    // A shape larger than the view stays inside the viewport.
    ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLESTRIP, 2, kFullQuad, sizeof(WorldVertex)), S_OK);
    EXPECT_EQ(At(8, 4) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(At(15, 11) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(At(7, 8) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(12, 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(12, 12) & 0xFFFFFF, 0u);
}

// As with the original API, a reset is refused while the back buffer is held outside the
// device; drawing through such a reference would otherwise reach a released image.
TEST_F(GlDeviceTest, ResetIsRefusedWhileTheBackBufferIsHeld)
{
    DeviceMessages messages;
    PresentParameters pp = d->GetPresentParameters();
    for (bool depth : {false, true}) {
        Surface* held = nullptr;
        ASSERT_EQ(depth ? d->GetDepthStencilSurface(&held) : d->GetBackBuffer(&held), S_OK);
        EXPECT_EQ(d->Reset(pp), ERR_INVALIDCALL) << "depth " << depth;
        EXPECT_EQ(d->TestCooperativeLevel(), S_OK) << "a refused reset leaves the device as it was";
        held->Release();
    }
    EXPECT_EQ(messages.Containing("reset refused"), 2u);
    EXPECT_EQ(d->Reset(pp), S_OK);
}

TEST_F(GlDeviceTest, SimulatedLossHoldsUntilReset)
{
    EXPECT_EQ(d->TestCooperativeLevel(), S_OK);
    d->SimulateDeviceState(ERR_DEVICENOTRESET);
    EXPECT_EQ(d->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    EXPECT_EQ(d->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    PresentParameters pp = d->GetPresentParameters();
    ASSERT_EQ(d->Reset(pp), S_OK);
    EXPECT_EQ(d->TestCooperativeLevel(), S_OK);

    // A reset that fails leaves the device waiting for another one, with nothing to present.
    PresentParameters tooLarge = pp;
    tooLarge.backBufferWidth = 1u << 20;
    EXPECT_NE(d->Reset(tooLarge), S_OK);
    EXPECT_EQ(d->TestCooperativeLevel(), ERR_DEVICENOTRESET);
    EXPECT_NE(d->Present(), S_OK);
    ASSERT_EQ(d->Reset(pp), S_OK);
    EXPECT_EQ(d->TestCooperativeLevel(), S_OK);
    EXPECT_EQ(d->Present(), S_OK);
}

TEST_F(GlDeviceTest, DrawsOutsideTheirBuffersAreRefused)
{
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    ASSERT_EQ(d->CreateVertexBuffer(4 * sizeof(ScreenVertex), 0, kScreenFvf, POOL_MANAGED, &vb), S_OK);
    ASSERT_EQ(d->CreateIndexBuffer(6 * 2, 0, FMT_INDEX16, POOL_MANAGED, &ib), S_OK);
    void* data = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &data, 0), S_OK);
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 7}; // 7 is past the four vertices
    std::memcpy(data, idx, sizeof idx);
    ib->Unlock();
    d->SetFVF(kScreenFvf);
    d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    d->SetIndices(ib);
    EXPECT_EQ(d->DrawPrimitive(PT_TRIANGLELIST, 0, 2), ERR_INVALIDCALL) << "6 vertices from a buffer of 4";
    EXPECT_EQ(d->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), S_OK);
    EXPECT_EQ(d->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 2), ERR_INVALIDCALL);
    EXPECT_EQ(d->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 0, 1), S_OK);
    EXPECT_EQ(d->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, 4, 3, 2), ERR_INVALIDCALL) << "indices past the end";
    EXPECT_EQ(vb->Lock(8, 4 * sizeof(ScreenVertex), &data, 0), ERR_INVALIDCALL);

    // A wider stride walks the fourth vertex past the end of the buffer; in user memory a
    // stride narrower than the layout makes the last vertex read past the copy.
    d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex) + 8);
    EXPECT_EQ(d->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), ERR_INVALIDCALL);
    d->SetStreamSource(0, vb, 0, sizeof(ScreenVertex));
    ScreenVertex up[3] = {};
    EXPECT_EQ(d->DrawPrimitiveUP(PT_TRIANGLELIST, 1, up, sizeof(ScreenVertex) - 8), ERR_INVALIDCALL);
    EXPECT_EQ(d->DrawPrimitiveUP(PT_TRIANGLELIST, 1, up, sizeof(ScreenVertex)), S_OK);
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

} // namespace
