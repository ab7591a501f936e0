// The shader set: compiling the folder, case-blind look-up, a broken source, constants set
// by name changing what is drawn, release and recompile around a reset (from disk and from
// the archive), and the shaders we ship.
#include "ResourceFixture.h"
#include "core/Log.h"
#include "archive/RarWriter.h"

namespace rendertest {
namespace {

// Clip-space positions straight through; a vertex colour constant; a pixel tint constant.
const char* kPassVertex = R"(uniform vec4 vertexTint;
void main()
{
    gl_Position = vec4(inPosition.xyz, 1.0);
    vColor0 = vertexTint;
})";
const char* kTintPixel = R"(uniform vec4 tint;
void main()
{
    fragColor = vColor0 * tint;
})";
const char* kBroken = "void main() { gl_Position = undefinedThing; }";

// Fixture that builds a screen-covering vertex buffer in SetUp. DrawWith draws that buffer through
// the shader manager and reads back the centre pixel, so each test checks its shader state by
// colour.
class ShaderTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        // A screen-covering pair of triangles in clip space.
        ASSERT_TRUE(GetBufferPool().CreateVertexBuffer(cover, FormatLit, 6));
        // A null lock ends SetUp here, before any vertex is written.
        auto* v = static_cast<VertexLit*>(GetBufferPool().LockVertices(cover));
        ASSERT_NE(v, nullptr);
        // Two triangles, (-1,-1),(-1,1),(1,-1) and (1,-1),(-1,1),(1,1), cover the whole [-1,1]
        // clip square, so pixel (32,32) always lies inside. Each vertex carries the blue colour
        // that fixed function shows when no shader binds.
        const float corners[6][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (int i = 0; i < 6; ++i)
            v[i] = VertexLit{corners[i][0], corners[i][1], 0.5f, 0, 0, 0, 0xFF0000FFu, 0, 0};
        GetBufferPool().UnlockVertices(cover);
    }

    // The upper-case ".PSH" still counts as a pixel source, giving one pixel entry. The .txt file
    // counts as neither kind, giving two vertex entries.
    void WriteShaders()
    {
        WriteText(Data("Shaders/Tint.vsh"), kPassVertex);
        WriteText(Data("Shaders/Tint.PSH"), kTintPixel);
        WriteText(Data("Shaders/Broken.vsh"), kBroken);
        WriteText(Data("Shaders/Readme.txt"), "not a shader");
    }

    // Closing the log before reading makes the whole file readable, including the "Log started"
    // and "Log finished" lines the tests compare against.
    std::string CaptureLog(const std::function<void()>& body)
    {
        std::filesystem::path path = dir->Path() / "log.txt";
        GetLog().Open(path.c_str());
        body();
        GetLog().Close();
        return testsupport::ReadFile(path);
    }

    // The colour of a draw with the given refs bound (fixed function where none binds).
    uint32_t DrawWith(const VertexShaderRef* vs, const PixelShaderRef* ps)
    {
        // Identity world, view and projection let fixed function pass the clip-space corners
        // through unchanged. Stage 0 gets no texture (-1), so only the vertex colour or the
        // shaders decide the pixel.
        Clear();
        RenderDevice& d = GetRenderDevice();
        d.SetWorld(Matrix());
        d.SetView(Matrix());
        d.SetProjection(Matrix());
        GetShaderManager().SetShaders(vs, ps);
        GetBufferPool().BindVertices(0, cover);
        GetTextureManager().Bind(0, -1);
        GetRenderDevice().DrawPrimitive(PT_TRIANGLELIST, 0, 2);
        // Unbinding here keeps a shader from this draw out of the next draw and out of
        // HasBoundVertexShader.
        GetShaderManager().SetShaders(nullptr, nullptr);
        return Pixel(32, 32);
    }

    // Stays -1 until SetUp creates the buffer.
    int cover = -1;
};

TEST_F(ShaderTest, CompilesTheFolderFindsNamesIgnoringCaseAndLogsABrokenSourceOnce)
{
    WriteShaders();
    ShaderManager& sm = GetShaderManager();
    std::string log = CaptureLog([&] { sm.Init(headless->Window()); });
    ASSERT_EQ(sm.VertexEntries().size(), 2u);
    ASSERT_EQ(sm.PixelEntries().size(), 1u);
    EXPECT_STREQ(sm.VertexEntries()[0].name, "Broken.vsh");
    EXPECT_STREQ(sm.VertexEntries()[0].folder, "Data//Shaders\\");
    EXPECT_EQ(sm.VertexEntries()[0].shader, nullptr);
    EXPECT_NE(sm.VertexEntries()[1].shader, nullptr);
    EXPECT_EQ(log, "Log started\r\n\r\nCannot compile Broken.vsh\r\nLog finished\r\n");

    // Look-up ignores case and extension: "tint" finds "Tint.vsh" at index 1. A broken entry is
    // still found by name (index 0), but its name exists only in the vertex list, so the pixel
    // look-up for it gives -1.
    VertexShaderRef tint = sm.FindVertexShader("tint");
    PixelShaderRef tintPixel = sm.FindPixelShader("TINT");
    VertexShaderRef broken = sm.FindVertexShader("Broken");
    EXPECT_EQ(tint.index, 1);
    EXPECT_EQ(tintPixel.index, 0);
    EXPECT_EQ(broken.index, 0);
    EXPECT_EQ(sm.FindVertexShader("Missing").index, -1);
    EXPECT_EQ(sm.FindPixelShader("Broken").index, -1);

    // The broken entry binds nothing (fixed function draws the blue vertex colour) and takes no
    // constants.
    EXPECT_FALSE(sm.SetVector(broken, "vertexTint", Vector4{1, 1, 1, 1}));
    EXPECT_FALSE(sm.SetFloat(VertexShaderRef{}, "vertexTint", 1.0f));
    // Tolerance 0, because fixed function copies the blue vertex colour exactly.
    EXPECT_COLOR_NEAR(DrawWith(&broken, nullptr), 0xFF0000FFu, 0);
    EXPECT_FALSE(sm.HasBoundVertexShader());

    // A second Init compiles nothing again.
    log = CaptureLog([&] { sm.Init(headless->Window()); });
    // The second Init finds the entries already present and compiles nothing, so no failure line
    // is logged.
    EXPECT_EQ(log.find("Cannot compile"), std::string::npos);
}

TEST_F(ShaderTest, ConstantsSetByNameColourTheDraw)
{
    WriteShaders();
    ShaderManager& sm = GetShaderManager();
    sm.Init(headless->Window());
    VertexShaderRef vs = sm.FindVertexShader("Tint");
    PixelShaderRef ps = sm.FindPixelShader("Tint");
    ASSERT_TRUE(sm.SetVector(vs, "vertexTint", Vector4{1.0f, 1.0f, 0.0f, 1.0f}));
    ASSERT_TRUE(sm.SetVector(ps, "tint", Vector4{1.0f, 0.5f, 1.0f, 1.0f}));
    EXPECT_FALSE(sm.SetVector(ps, "noSuchConstant", Vector4{}));
    // Worked value: (1,1,0,1) times (1,0.5,1,1) is (1,0.5,0,1). Green 0.5 times 255 rounds to 0x7F
    // or 0x80, hence tolerance 2.
    EXPECT_COLOR_NEAR(DrawWith(&vs, &ps), 0xFFFF8000u, 2);

    const float green[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    // Four floats overwrite the same "tint" constant. (1,1,0,1) times (0,1,0,1) gives exact green.
    ASSERT_TRUE(sm.SetFloatArray(ps, "tint", green, 4));
    EXPECT_COLOR_NEAR(DrawWith(&vs, &ps), 0xFF00FF00u, 0);
}

TEST_F(ShaderTest, ReferencesTakenBeforeAResetBindTheSameShadersAfterIt)
{
    WriteShaders();
    ShaderManager& sm = GetShaderManager();
    sm.Init(headless->Window());
    VertexShaderRef vs = sm.FindVertexShader("tint");
    PixelShaderRef ps = sm.FindPixelShader("tint");

    // The refs keep their indices while the shaders are gone, so constants are refused and the
    // draw falls back to the blue vertex colour.
    sm.ReleaseShaders();
    EXPECT_EQ(sm.VertexEntries()[size_t(vs.index)].shader, nullptr);
    EXPECT_FALSE(sm.SetVector(ps, "tint", Vector4{1, 1, 1, 1}));
    EXPECT_COLOR_NEAR(DrawWith(&vs, &ps), 0xFF0000FFu, 0);

    // Recompiling reuses the same entries: Broken fails again and Tint keeps its index, so the
    // refs taken earlier still work.
    std::string log = CaptureLog([&] { sm.RecompileShaders(); });
    EXPECT_EQ(log, "Log started\r\n\r\nCannot compile Broken.vsh\r\nLog finished\r\n");
    EXPECT_EQ(sm.FindVertexShader("tint").index, vs.index);
    ASSERT_TRUE(sm.SetVector(vs, "vertexTint", Vector4{0.0f, 1.0f, 1.0f, 1.0f}));
    ASSERT_TRUE(sm.SetVector(ps, "tint", Vector4{1.0f, 1.0f, 1.0f, 1.0f}));
    // (0,1,1,1) times (1,1,1,1) gives cyan.
    EXPECT_COLOR_NEAR(DrawWith(&vs, &ps), 0xFF00FFFFu, 0);
}

TEST_F(ShaderTest, TheSaverCompilesFromTheArchiveAgainAfterAReset)
{
    // The ShadersOld and Textures sources must be skipped. Entry order puts Tint.vsh before
    // Broken.vsh in the vertex list.
    std::vector<RarEntry> files = {
        {"Data\\Shaders\\Tint.psh", std::vector<uint8_t>(kTintPixel, kTintPixel + std::strlen(kTintPixel))},
        {"Data\\Shaders\\Tint.vsh", std::vector<uint8_t>(kPassVertex, kPassVertex + std::strlen(kPassVertex))},
        {"Data\\Shaders\\Broken.vsh", std::vector<uint8_t>(kBroken, kBroken + std::strlen(kBroken))},
        {"Data\\ShadersOld\\Old.vsh", std::vector<uint8_t>(kPassVertex, kPassVertex + std::strlen(kPassVertex))},
        {"Data\\Textures\\x.vsh", std::vector<uint8_t>(kPassVertex, kPassVertex + std::strlen(kPassVertex))},
    };
    std::vector<uint8_t> archive;
    std::string error;
    // On failure the writer's error text becomes the assertion message.
    ASSERT_TRUE(WriteRarArchive(files, RarWriteOptions{}, archive, error)) << error;
    SetResourceArchive(MediaArchive{archive.data(), uint32_t(archive.size())});

    ShaderManager& sm = GetShaderManager();
    // Must be set before Init, so that compiling reads from the archive rather than the data
    // folder.
    sm.UseArchive = true;
    std::string log = CaptureLog([&] { sm.Init(headless->Window()); });
    EXPECT_EQ(log, "Log started\r\n\r\nCannot compile Broken.vsh\r\nLog finished\r\n");
    // Archive order; "Data\ShadersOld" is another folder, not a part of the shader folder.
    ASSERT_EQ(sm.VertexEntries().size(), 2u);
    EXPECT_STREQ(sm.VertexEntries()[0].name, "Tint.vsh");
    EXPECT_STREQ(sm.VertexEntries()[0].folder, "Data\\Shaders\\");
    EXPECT_STREQ(sm.VertexEntries()[1].name, "Broken.vsh");
    ASSERT_EQ(sm.PixelEntries().size(), 1u);

    VertexShaderRef vs = sm.FindVertexShader("tint");
    PixelShaderRef ps = sm.FindPixelShader("tint");
    sm.ReleaseShaders();
    // The recompile also reads the archive, since UseArchive is still set. Magenta (1,0,1,1) times
    // white proves both shaders bound again.
    sm.RecompileShaders();
    ASSERT_TRUE(sm.SetVector(vs, "vertexTint", Vector4{1.0f, 0.0f, 1.0f, 1.0f}));
    ASSERT_TRUE(sm.SetVector(ps, "tint", Vector4{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_COLOR_NEAR(DrawWith(&vs, &ps), 0xFFFF00FFu, 0);
}

TEST_F(ShaderTest, TheShippedShadersCompile)
{
    // The project's own shader folder replaces the test sources, so every shipped entry must
    // compile with no failure logged.
    CopyProjectData("Shaders");
    ShaderManager& sm = GetShaderManager();
    std::string log = CaptureLog([&] { sm.Init(headless->Window()); });
    EXPECT_EQ(log.find("Cannot compile"), std::string::npos) << log;
    ASSERT_FALSE(sm.VertexEntries().empty());
    for (const ShaderEntry& e : sm.VertexEntries())
        EXPECT_NE(e.shader, nullptr) << e.name;
    for (const ShaderEntry& e : sm.PixelEntries())
        EXPECT_NE(e.shader, nullptr) << e.name;
    VertexShaderRef skinned = sm.FindVertexShader("simple_anim");
    ASSERT_GE(skinned.index, 0);
    // One default Matrix per bone; the call must accept the full count under the name "Bones".
    std::vector<Matrix> bones(kShaderBones);
    EXPECT_TRUE(sm.SetMatrixArray(skinned, "Bones", bones.data(), uint32_t(bones.size())));
    EXPECT_TRUE(sm.SetMatrix(skinned, "matWorldViewProj", Matrix()));
}

} // namespace
} // namespace rendertest
