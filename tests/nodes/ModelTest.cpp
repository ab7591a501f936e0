// The Model node: its properties through the scene file (byte for byte, defaults for what a file
// lacks, the light-map rule), the appear / vanish fades and their clamps, Start / Stop, bounds and
// box corners, the owned graph (cloned, freed on Release, names outside Data refused), and
// drawing with the "Simple" pair: colour, alpha blending below 1, and a skinned model that moves
// with its clip.
#include "ModelFixture.h"

#include "nodes/TNode_Model.h"

#include "core/Text.h"
#include "platform/MessageBox.h"
#include "render/BufferPool.h"
#include "render/EmdWriter.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "scene/Registry.h"
#include "scene/Scene.h"
#include "support/HeadlessDevice.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace voxra {
namespace {

namespace fs = std::filesystem;
using namespace platform;

constexpr int kSize = 64; // the fixture's default size

// A one-bone clip moving the bone from x = 0 to x = 1 over a second, keys every 100 ms.
EsaClip SlideClip()
{
    EsaClip clip;
    clip.length = 1000;
    clip.interval = 100;
    clip.tracks.resize(1);
    CopyName(clip.tracks[0].name, "Root");
    for (int32_t t = 0; t <= 1000; t += 100) {
        clip.tracks[0].positions.push_back({t, {float(t) / 1000.0f, 0.0f, 0.0f}});
        clip.tracks[0].rotations.push_back({t, {}});
    }
    return clip;
}

class ModelTest : public modeltest::ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        fs::create_directories(dir / "Data/Editor/Meshes");
        ASSERT_TRUE(WriteEmdFile((dir / "Data/Editor/Meshes/Sphere.EMD").string(), MakeSphereEmd(1, 4, 6, "")));
        ASSERT_TRUE(WriteEmdFile((dir / "Data/Meshes/box.emd").string(), MakeBoxEmd(1, 2, 4, "")));
        ASSERT_TRUE(WriteEmdFile((dir / "Data/Meshes/quad.emd").string(), MakeQuadEmd(2, 2, "")));
        EmdDocument skin = MakeQuadEmd(1, 1, "");
        EmdBone root;
        CopyName(root.name, "Root");
        skin.bones = {root};
        ASSERT_TRUE(WriteEmdFile((dir / "Data/Meshes/skin.emd").string(), skin));
        testsupport::WriteFile(dir / "Data/Meshes/slide.esa", ToString(WriteEsa(SlideClip())));
        EapGraph graph;
        graph.startNode = "Slide";
        EapNode slide;
        slide.name = "Slide";
        slide.looped = true;
        graph.nodes = {slide};
        graph.sequences = {{"slide.esa", "\\Data\\Meshes\\"}};
        testsupport::WriteFile(dir / "Data/Meshes/slide.eap", WriteEap(graph));
    }

    static std::string ToString(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

    // A new model owned by the scene, so that the scene's Start, Stop and Clear reach it.
    TNode_Model* AddModel(const char* meshFile = nullptr, const char* graphFile = nullptr)
    {
        auto* model = static_cast<TNode_Model*>(TNode_Model_Desc::Instance().Create());
        GetScene().SceneObjects().push_back(model);
        if (meshFile)
            model->SetMeshFile(meshFile);
        if (graphFile) {
            EXPECT_TRUE(model->SetAnimGraphFile(graphFile));
        }
        return model;
    }

    uint32_t Pixel(int x, int y) const { return headless->Pixel(x, y) | 0xFF000000u; }

    void Draw(TNode_Model& model) { Snapshot([&] { model.Render(); }); }

    std::pair<int, int> LitColumns(int y) const
    {
        int first = -1, last = -1;
        for (int x = 0; x < kSize; ++x)
            if (Pixel(x, y) != 0xFF000000u) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }

};

TEST_F(ModelTest, PropertiesRoundTripThroughTheSceneFileByteForByte)
{
    TNode_Model* a = AddModel("box.emd");
    a->SetName("Crate");
    a->position = {1.5f, -2.0f, 3.25f};
    a->scale = {2.0f, 2.0f, 2.0f};
    a->rotation = MatrixRotationY(0.5f);
    a->R = 0.25f;
    a->G = 0.5f;
    a->B = 0.75f;
    a->Alpha = 0.8f;
    a->AlphaRef = 0.3f;
    a->UseLightMap = true;
    TNode_Model* b = AddModel("skin.emd", "slide.eap");
    b->SetName("Walker");
    // A mesh that is missing keeps its name, and so does a graph that does not load.
    TNode_Model* c = AddModel("gone.emd");
    EXPECT_FALSE(c->SetAnimGraphFile("gone.eap"));
    ASSERT_EQ(GetScene().Save("first.xml"), 0);
    std::string first = testsupport::ReadFile(dir / "first.xml");
    EXPECT_NE(first.find("<FileName val=\"box.emd\">\r\n</FileName>"), std::string::npos);
    EXPECT_NE(first.find("<AnimGraphName val=\"slide.eap\">\r\n</AnimGraphName>"), std::string::npos);
    EXPECT_NE(first.find("<AnimGraphName val=\"gone.eap\">"), std::string::npos);
    // The rotation block comes first among the model's own properties.
    EXPECT_LT(first.find("<sz val="), first.find("<m11 val="));
    EXPECT_LT(first.find("<m33 val="), first.find("<FileName val="));

    GetScene().Clear();
    ASSERT_EQ(GetScene().Load("first.xml"), 0) << GetScene().GetFileError();
    ASSERT_EQ(GetScene().SceneObjects().size(), 3u);
    auto* loaded = dynamic_cast<TNode_Model*>(GetScene().SceneObjects()[1]);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetAnimGraph(), nullptr);
    EXPECT_EQ(loaded->GetAnimGraph()->PoseBoneCount(), 1);
    ASSERT_EQ(GetScene().Save("second.xml"), 0);
    EXPECT_EQ(testsupport::ReadFile(dir / "second.xml"), first);
}

TEST_F(ModelTest, LoadingKeepsDefaultsForWhatTheFileLacks)
{
    struct Case {
        const char* what;
        const char* properties;
        float alphaRef;
        bool lightMap;
        const char* mesh;
        bool graph;
    };
    const Case cases[] = {
        {"no AlphaRef", "<FileName val=\"box.emd\"/><UseLightMap val=\"1\"/>", 0.1f, true, "box.emd", false},
        {"UseLightMap 2 is off", "<UseLightMap val=\"2\"/><AlphaRef val=\"0.5\"/>", 0.5f, false, "Sphere.EMD", false},
        {"graph read only with a file name", "<AnimGraphName val=\"slide.eap\"/>", 0.1f, false, "Sphere.EMD", false},
        {"graph with a file name", "<FileName val=\"skin.emd\"/><AnimGraphName val=\"slide.eap\"/>", 0.1f, false,
         "skin.emd", true},
        {"mesh outside Data", "<FileName val=\"../../etc/passwd\"/>", 0.1f, false, "../../etc/passwd", false},
        {"graph outside Data", "<FileName val=\"skin.emd\"/><AnimGraphName val=\"/tmp/x.eap\"/>", 0.1f, false,
         "skin.emd", false},
    };
    for (const Case& c : cases) {
        std::string text = std::string("<?xml version=\"1.0\"?><Scene><SceneObjects><Node><Name val=\"M\"/>"
                                       "<Type val=\"Model\"/><Properties>") +
                           c.properties + "</Properties></Node></SceneObjects></Scene>";
        GetScene().Clear();
        ASSERT_EQ(GetScene().LoadFromMemory(text.data(), text.size()), 0) << c.what;
        auto* m = dynamic_cast<TNode_Model*>(GetScene().SceneObjects().at(0));
        ASSERT_NE(m, nullptr) << c.what;
        EXPECT_FLOAT_EQ(m->AlphaRef, c.alphaRef) << c.what;
        EXPECT_EQ(m->UseLightMap, c.lightMap) << c.what;
        EXPECT_STREQ(m->mesh.name, c.mesh) << c.what;
        EXPECT_EQ(m->GetAnimGraph() != nullptr, c.graph) << c.what;
        EXPECT_EQ(m->R, 1.0f) << c.what;
    }
    // Only the mesh outside Data was reported (once); the placeholder loaded.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("../../etc/passwd"), std::string::npos);
}

TEST_F(ModelTest, AppearAndVanishFadeOverTheGivenTimeAndStopRestores)
{
    TNode_Model* m = AddModel("box.emd");
    m->Alpha = 0.0f;
    GetScene().Start();
    m->Command("appear", 1, "2");
    m->Update(1.0f);
    EXPECT_FLOAT_EQ(m->Alpha, 0.5f);
    m->Update(1.0f);
    EXPECT_FLOAT_EQ(m->Alpha, 1.0f);
    m->Update(5.0f);
    EXPECT_FLOAT_EQ(m->Alpha, 1.0f);

    m->Command("vanish", 0, "1");
    m->Update(0.25f);
    EXPECT_FLOAT_EQ(m->Alpha, 1.0f);
    m->Command("VANISH", 5, "0.5");
    m->Update(0.25f);
    EXPECT_FLOAT_EQ(m->Alpha, 0.5f);
    m->Update(0.25f);
    EXPECT_FLOAT_EQ(m->Alpha, 0.0f);

    // Fade times of 0, below 0, no number or far too long a text: the shortest fade, 0.01 s.
    const char* parameters[] = {"0", "-3", "soon", "", nullptr,
                                "0.0000000000000000000000000000000000000000000000000000000000000000001"};
    for (const char* parameter : parameters) {
        m->Alpha = 0.0f;
        m->Command("Appear", 1, parameter);
        EXPECT_FLOAT_EQ(m->fadeRate, 100.0f) << (parameter ? parameter : "null");
        m->Update(0.005f);
        EXPECT_NEAR(m->Alpha, 0.5f, 1e-4f);
        m->Update(1e30f);
        EXPECT_EQ(m->Alpha, 1.0f);
    }
    // Other commands go to the base.
    m->Command("Hide", 1, "");
    EXPECT_FALSE(m->IsVisible());
    GetScene().Stop();
    EXPECT_EQ(m->Alpha, 0.0f); // the alpha of the moment of Start
    EXPECT_TRUE(m->IsVisible());

    // Not running: no fade.
    m->Command("appear", 1, "1");
    m->Update(1.0f);
    EXPECT_EQ(m->Alpha, 0.0f);
}

TEST_F(ModelTest, BoundsAndBoxCornersFollowTheTransform)
{
    TNode_Model* m = AddModel("box.emd");
    // Box 1 x 2 x 4; a quarter turn about y swaps its x and z extents.
    m->rotation = MatrixRotationY(1.5707964f);
    m->scale = {3.0f, 1.0f, 1.0f};
    m->position = {10.0f, 0.0f, 0.0f};
    m->Update(0.0f);
    const float expected[6] = {2.0f, -2.0f, 1.0f, -1.0f, 0.5f, -0.5f};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(m->bounds[i], expected[i], 1e-5f) << i;
    // The world matrix scales uniformly by sx about the box centre, then rotates and moves.
    Vector3 p = Vec3TransformCoord({0.5f, 0.0f, 0.0f}, m->GetWorld());
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.z, -1.5f, 1e-5f);
    ASSERT_EQ(m->GetBoxCorners().size(), 24u);
    // First corner: (max x, max y, max z) of the world box.
    EXPECT_NEAR(m->GetBoxCorners()[0], 16.0f, 1e-4f);
    EXPECT_NEAR(m->GetBoxCorners()[1], 3.0f, 1e-4f);
    EXPECT_NEAR(m->GetBoxCorners()[2], 1.5f, 1e-4f);
}

TEST_F(ModelTest, CloneHasItsOwnGraphAndReleaseFreesIt)
{
    TNode_Model* m = AddModel("skin.emd", "slide.eap");
    m->R = 0.5f;
    std::unique_ptr<TNode> copy(TNode_Model_Desc::Instance().Clone(*m));
    auto* c = dynamic_cast<TNode_Model*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->R, 0.5f);
    EXPECT_STREQ(c->mesh.name, "skin.emd");
    ASSERT_NE(c->GetAnimGraph(), nullptr);
    EXPECT_NE(c->GetAnimGraph(), m->GetAnimGraph());
    c->Release();
    EXPECT_EQ(c->GetAnimGraph(), nullptr);
    EXPECT_TRUE(c->GetBoxCorners().empty());
    EXPECT_EQ(FindTypeGroup(GroupName::Model)->members.size(), 1u);
}

TEST_F(ModelTest, DrawsWithItsColourAndBlendsOnlyBelowFullAlpha)
{
    // One layer only: a box drawn without culling would blend twice.
    TNode_Model* m = AddModel("quad.emd");
    m->position = {0.0f, 0.0f, 3.0f};
    m->R = 0.5f;
    m->G = 0.0f;
    m->Update(0.0f);
    Draw(*m);
    EXPECT_LE(testsupport::ColorDistance(Pixel(32, 32), 0xFF8000FFu), 2);
    EXPECT_EQ(Pixel(1, 1), 0xFF000000u);
    // The shared mesh's switches are back, and no shader stays bound.
    Mesh* mesh = m->GetMesh();
    EXPECT_FALSE(mesh->AlphaBlend);
    EXPECT_TRUE(mesh->UseSecondTexture);
    EXPECT_FALSE(GetShaderManager().HasBoundVertexShader());

    // 0.99: blended over a white background instead of covering it.
    m->Alpha = 0.99f;
    RenderDevice& d = GetRenderDevice();
    d.Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    m->R = m->G = m->B = 0.0f;
    m->Render();
    uint32_t blended = Pixel(32, 32);
    EXPECT_GT(blended & 0xFF, 0u);
    EXPECT_LT(blended & 0xFF, 10u);
    m->Alpha = 1.0f;
    d.Clear(0, nullptr, CLEAR_TARGET, 0xFFFFFFFFu, 1.0f, 0);
    m->Render();
    EXPECT_EQ(Pixel(32, 32), 0xFF000000u);
}

TEST_F(ModelTest, AnimatedModelMovesWithItsClip)
{
    TNode_Model* m = AddModel("skin.emd", "slide.eap");
    ASSERT_NE(m->GetAnimGraph(), nullptr);
    m->position = {0.0f, 0.0f, 3.0f};
    m->GetAnimGraph()->Play(0);
    m->Update(0.0f);
    Draw(*m);
    auto still = LitColumns(32);
    m->Update(0.5f);
    Draw(*m);
    auto moved = LitColumns(32);
    ASSERT_GE(still.first, 0);
    ASSERT_GE(moved.first, 0);
    // Half a unit at 3 units: about 11 pixels of 64.
    EXPECT_NEAR(moved.first - still.first, 11, 2);
    EXPECT_NEAR(moved.second - still.second, 11, 2);
}

} // namespace
} // namespace voxra
