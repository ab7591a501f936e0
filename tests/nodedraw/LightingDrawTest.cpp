// Per-pixel lighting and flares on the headless device: the grey a lit model falls back to, a
// point light brightening only the side that faces it, the Phong shaders compiling in both
// forms, and a flare that reads its light hidden one frame after a wall covers it.
#include "nodedraw/NodeDrawFixture.h"

#include "nodes/TNode_AmbientLight.h"
#include "nodes/TNode_GFX_PL_Flare.h"
#include "nodes/TNode_GFX_PerPixelLighting.h"
#include "nodes/TNode_Model.h"
#include "nodes/TNode_PointLight.h"

namespace nodedraw {
namespace {

class LightingDrawTest : public NodeDrawTest {
protected:
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void SetUp() override
    {
        NodeDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        WriteMesh("Meshes/ball.emd", MakeSphereEmd(1.0f, 16, 24, ""));
        ball = GetMeshManager().GetMesh(GetMeshManager().LoadMesh("ball.emd", "Data/Meshes/").index);
        ASSERT_NE(ball, nullptr);
        LookFrom({0.0f, 0.0f, -4.0f}, {0.0f, 0.0f, 0.0f});
        SceneStates();
    }

    int DrawBall()
    {
        Clear();
        LitModel lit;
        lit.mesh = ball;
        return DrawLitModel(lit);
    }

    Mesh* ball = nullptr;
};

TEST_F(LightingDrawTest, PhongShadersCompileWithAndWithoutSkinning)
{
    ShaderManager& shaders = GetShaderManager();
    for (const char* name : {"Phong_Amb", "Phong_Dir", "Phong_PtL"}) {
        std::string anim = std::string(name) + "_Anim";
        for (const std::string& vertex : {std::string(name), anim}) {
            VertexShaderRef ref = shaders.FindVertexShader(vertex.c_str());
            ASSERT_GE(ref.index, 0) << vertex;
            EXPECT_NE(shaders.VertexEntries()[size_t(ref.index)].shader, nullptr) << vertex << " did not compile";
        }
        PixelShaderRef pixel = shaders.FindPixelShader(name);
        ASSERT_GE(pixel.index, 0) << name;
        EXPECT_NE(shaders.PixelEntries()[size_t(pixel.index)].shader, nullptr) << name << " did not compile";
    }
}

TEST_F(LightingDrawTest, WithoutLightsTheModelIsDrawnOnceInTheFallbackGrey)
{
    EXPECT_EQ(DrawBall(), 1);
    EXPECT_COLOR_NEAR(Pixel(32, 32), 0xFF262626u, 2); // 0.15 x 255
    EXPECT_COLOR_NEAR(Pixel(2, 2), 0xFF000000u, 0);
    // An ambient group left empty (its lights deleted) falls back as well.
    TNode* ambient = CreateNode("AmbientLight");
    ambient->Release();
    delete ambient;
    EXPECT_EQ(DrawBall(), 1);
    EXPECT_COLOR_NEAR(Pixel(32, 32), 0xFF262626u, 2);
}

TEST_F(LightingDrawTest, TwoAmbientLightsAddUp)
{
    auto* a = Create<TNode_AmbientLight>("AmbientLight");
    auto* b = Create<TNode_AmbientLight>("AmbientLight");
    ASSERT_TRUE(a && b);
    a->R = 0.2f, a->G = 0.0f, a->B = 0.0f;
    b->R = 0.2f, b->G = 0.4f, b->B = 0.0f;
    EXPECT_EQ(DrawBall(), 2);
    EXPECT_COLOR_NEAR(Pixel(32, 32), 0xFF666600u, 2); // (0.4, 0.4, 0)
}

TEST_F(LightingDrawTest, APointLightBrightensOnlyTheSideFacingIt)
{
    auto* ambient = Create<TNode_AmbientLight>("AmbientLight");
    auto* lamp = Create<TNode_PointLight>("PointLight");
    ASSERT_TRUE(ambient && lamp);
    lamp->position = {3.0f, 0.0f, -1.0f};
    lamp->Radius = 10.0f;
    lamp->R = 1.0f, lamp->G = 0.5f, lamp->B = 0.25f;
    EXPECT_EQ(DrawBall(), 2);
    // On screen +x is to the right: the lamp's side is the right one.
    const uint32_t lit = Pixel(40, 32), unlit = Pixel(24, 32);
    EXPECT_COLOR_NEAR(unlit, 0xFF333333u, 3); // ambient 0.2 only
    EXPECT_GT(Red(lit), Red(unlit) + 60) << std::hex << lit;
    EXPECT_GT(Red(lit), Green(lit)); // in the lamp's colour
    EXPECT_GT(Green(lit), Blue(lit));

    // Out of range, the lamp adds nothing.
    lamp->Radius = 1.0f;
    DrawBall();
    EXPECT_COLOR_NEAR(Pixel(40, 32), 0xFF333333u, 3);
}

TEST_F(LightingDrawTest, AModelWithTheModifierIsDrawnLitInsteadOfByItself)
{
    auto* model = Create<TNode_Model>("Model");
    ASSERT_NE(model, nullptr);
    model->SetMeshFile("ball.emd");
    model->Update(0.0f);
    TNode_GFX* lighting = CreateGfx("DynamicLghting");
    ASSERT_NE(lighting, nullptr);
    lighting->AttachTo(*model);
    model->modifiers.push_back(lighting);
    EXPECT_TRUE(model->drawnByModifier);

    Clear();
    lighting->Render();
    EXPECT_COLOR_NEAR(Pixel(32, 32), 0xFF262626u, 2);

    // The model's colour multiplies every pass.
    Create<TNode_AmbientLight>("AmbientLight")->R = 1.0f;
    model->R = 0.5f, model->G = 0.0f, model->B = 1.0f;
    Clear();
    lighting->Render();
    EXPECT_COLOR_NEAR(Pixel(32, 32), 0xFF7F0033u, 2); // (1, 0.2, 0.2) x (0.5, 0, 1)
}

TEST_F(LightingDrawTest, DrawingLitLeavesTheModelsLightMapFlagAndItsSavedFileAlone)
{
    auto* model = Create<TNode_Model>("Model");
    ASSERT_NE(model, nullptr);
    model->SetMeshFile("ball.emd");
    model->Update(0.0f);
    TNode_GFX* lighting = CreateGfx("DynamicLghting");
    lighting->AttachTo(*model);
    model->modifiers.push_back(lighting);
    const std::string path = (dir->Path() / "lit.xml").string();
    for (bool flag : {true, false}) {
        model->UseLightMap = flag;
        ASSERT_EQ(GetScene().Save(path.c_str()), 0);
        std::string before = ReadFile(path);
        lighting->Render();
        EXPECT_EQ(model->UseLightMap, flag);
        ASSERT_EQ(GetScene().Save(path.c_str()), 0);
        EXPECT_EQ(ReadFile(path), before) << flag;
        EXPECT_NE(before.find(std::string("<UseLightMap val=\"") + (flag ? "1" : "0")), std::string::npos);
    }
    // Taking the modifier off gives the model its own draw back.
    lighting->Release();
    EXPECT_FALSE(model->drawnByModifier);
}

class FlareDrawTest : public NodeDrawTest {
protected:
    void SetUp() override
    {
        NodeDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        WriteMesh("Meshes/wall.emd", MakeBoxEmd(20.0f, 20.0f, 0.2f, ""));
        wall = GetMeshManager().GetMesh(GetMeshManager().LoadMesh("wall.emd", "Data/Meshes/").index);
        ASSERT_NE(wall, nullptr);
        wall->SetPosition(0.0f, 0.0f, 2.0f);
        light = Create<TNode_PointLight>("PointLight");
        ASSERT_NE(light, nullptr);
        light->position = {0.0f, 0.0f, 6.0f};
        flare = dynamic_cast<TNode_GFX_PL_Flare*>(CreateGfx("PtL Flare"));
        ASSERT_NE(flare, nullptr);
        flare->AttachTo(*light);
        light->modifiers.push_back(flare);
        SceneStates();
    }

    // One frame: clear, the wall when asked, then the flare.
    float Frame(bool withWall)
    {
        Clear();
        if (withWall) {
            GetShaderManager().SetShaders(nullptr, nullptr);
            wall->Render();
        }
        flare->Render();
        return flare->LastVisibility();
    }

    Mesh* wall = nullptr;
    TNode_PointLight* light = nullptr;
    TNode_GFX_PL_Flare* flare = nullptr;
};

TEST_F(FlareDrawTest, AHiddenLightReadsInvisibleOneFrameLater)
{
    ASSERT_TRUE(flare->queries.Available()) << "llvmpipe has occlusion queries";
    EXPECT_EQ(Frame(false), 1.0f); // first frame: no result to wait for
    EXPECT_NEAR(Frame(false), 1.0f, 0.01f);
    EXPECT_GT(flare->queries.allPixels, 0u);
    EXPECT_NEAR(Frame(true), 1.0f, 0.01f); // the wall's first frame still reads the open view
    EXPECT_EQ(Frame(true), 0.0f);
    EXPECT_EQ(Frame(true), 0.0f);
    EXPECT_NEAR(Frame(false), 0.0f, 0.01f); // and back, one frame late again
    EXPECT_NEAR(Frame(false), 1.0f, 0.01f);
}

TEST_F(FlareDrawTest, ALightBehindTheCameraGivesNoNaN)
{
    light->position = {0.0f, 0.0f, -6.0f};
    Frame(false);
    float v = Frame(false);
    EXPECT_EQ(flare->queries.allPixels, 0u);
    EXPECT_EQ(v, 0.0f);
}

TEST_F(FlareDrawTest, TheGlowIsDrawnAtTheLightInItsVisibility)
{
    Frame(false);
    Frame(false);
    // Untextured (no particle.jpg in this Data folder), the quad adds white at full visibility.
    EXPECT_GT(Red(Pixel(32, 32)), 200);
    EXPECT_COLOR_NEAR(Pixel(2, 2), 0xFF000000u, 0);
    Frame(true);
    Frame(true);
    // Hidden: the glow is drawn black and transparent, the wall (white, unlit) stays as it is.
    uint32_t hidden = Pixel(32, 32);
    Clear();
    GetShaderManager().SetShaders(nullptr, nullptr);
    wall->Render();
    EXPECT_COLOR_NEAR(hidden, Pixel(32, 32), 1);
}

} // namespace
} // namespace nodedraw
