// Imported models in the Model node, rendered headless (skipped without assimp-testmodels): an
// animated character drawn at two times of its walk differs where its limbs move and agrees
// elsewhere, and duck.dae shows its own texture: each drawn pixel is the texel that a
// coordinate-coded stand-in texture, drawn the same way, says lies there.
#include "ModelFixture.h"

#include "nodes/TNode_Model.h"
#include "render/ImageLoader.h"
#include "support/RunProgram.h"

#include <filesystem>

namespace voxra::modeltest {
namespace {

namespace fs = std::filesystem;

fs::path TestModel(const char* relative)
{
    fs::path p = fs::path("/usr/share/assimp/models") / relative;
    return fs::exists(p) ? p : fs::path();
}

class ImportedModelTest : public ModelFixture {
protected:
    ImportedModelTest() : ModelFixture(128) {}

    bool Import(const fs::path& model)
    {
        int status = testsupport::RunProgram(testpaths::BinDir() / "voxra-import", {model.string()}, dir.Path(),
                                             dir / "import.log", std::chrono::seconds(300));
        return status == 0;
    }

    TNode_Model* AddModel(const char* mesh, const char* graph = "")
    {
        auto* m = static_cast<TNode_Model*>(TNode_Model_Desc::Instance().Create());
        GetScene().SceneObjects().push_back(m);
        m->SetMeshFile(mesh);
        EXPECT_TRUE(m->SetAnimGraphFile(graph));
        return m;
    }
};

TEST_F(ImportedModelTest, AnimatedModelMovesOnlyWhereItsSkinMoves)
{
    fs::path model = TestModel("X/Testwuson.X");
    if (model.empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    ASSERT_TRUE(Import(model)) << testsupport::ReadFile(dir / "import.log");
    TNode_Model* m = AddModel("Testwuson.emd", "Testwuson.eap");
    ASSERT_NE(m->GetMesh(), nullptr);
    ASSERT_NE(m->GetAnimGraph(), nullptr);
    // Seen from the side, 4 units away.
    m->rotation = MatrixRotationY(1.5707964f);
    m->position = {0.0f, 0.0f, 4.0f};
    TAnimGraph& graph = *m->GetAnimGraph();
    int walk = graph.FindNode("Wuson_Walk");
    ASSERT_GE(walk, 0);
    auto at = [&](int32_t ms) {
        graph.Play(walk);
        graph.time = ms;
        m->Update(0.0f);
        return Snapshot([&] { m->Render(); });
    };
    std::vector<uint32_t> a = at(0), b = at(900), again = at(0);
    EXPECT_EQ(a, again) << "the same time draws the same picture";
    size_t drawnA = 0, drawnBoth = 0, differ = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        bool inA = a[i] != 0xFF000000u, inB = b[i] != 0xFF000000u;
        drawnA += inA;
        drawnBoth += inA && inB;
        differ += inA != inB;
    }
    ASSERT_GT(drawnA, 500u);
    // The legs and arms swing: a clear band of pixels changes...
    EXPECT_GT(differ, drawnA / 20);
    // ...while the body stays where it was.
    EXPECT_GT(drawnBoth, drawnA / 2);
}

// 32-bit TGA, rows top first, whose texel (x, y) encodes x and y: red and green hold the low
// eight bits, blue the ninth bit of each.
std::vector<uint8_t> CoordinateTga(int w, int h)
{
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = uint8_t(w);
    out[13] = uint8_t(w >> 8);
    out[14] = uint8_t(h);
    out[15] = uint8_t(h >> 8);
    out[16] = 32;
    out[17] = 0x28;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            out.push_back(uint8_t(((x >> 8) & 1) * 64 + ((y >> 8) & 1) * 128));
            out.push_back(uint8_t(y & 255));
            out.push_back(uint8_t(x & 255));
            out.push_back(255);
        }
    return out;
}

TEST_F(ImportedModelTest, StaticModelIsDrawnWithItsTexture)
{
    fs::path model = TestModel("Collada/duck.dae");
    if (model.empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    ASSERT_TRUE(Import(model)) << testsupport::ReadFile(dir / "import.log");
    std::string tga = testsupport::ReadFile(dir / "Data/Textures/duckCM.tga");
    DecodedImage decoded;
    std::vector<uint32_t> texels;
    ASSERT_TRUE(DecodeImage(reinterpret_cast<const uint8_t*>(tga.data()), tga.size(), decoded));
    ASSERT_TRUE(ImagePixels(decoded, texels));
    const int tw = int(decoded.levels[0].width), th = int(decoded.levels[0].height);
    ASSERT_LE(tw, 512);
    ASSERT_LE(th, 512);

    // Exact texels: no compression, no filtering.
    GetTextureManager().CompressionAllowed = false;
    TNode_Model* m = AddModel("duck.emd");
    ASSERT_NE(m->GetMesh(), nullptr);
    m->position = {0.0f, 0.0f, 3.0f};
    m->Update(0.0f);
    std::vector<uint32_t> duck = Snapshot([&] { m->Render(); });

    testsupport::WriteFile(dir / "Data/Textures/duckCM.tga", [&] {
        std::vector<uint8_t> b = CoordinateTga(tw, th);
        return std::string(b.begin(), b.end());
    }());
    GetMeshManager().ReloadTextures(m->mesh.index);
    std::vector<uint32_t> coords = Snapshot([&] { m->Render(); });

    size_t drawn = 0, matching = 0;
    for (size_t i = 0; i < duck.size(); ++i) {
        if (coords[i] == 0xFF000000u)
            continue;
        ++drawn;
        uint32_t c = coords[i];
        int high = int(c & 255) + 32; // blue: 0, 64, 128 or 192, read to the nearest
        int x = int((c >> 16) & 255) + ((high / 64) & 1) * 256;
        int y = int((c >> 8) & 255) + (high / 128) * 256;
        if (x >= tw || y >= th)
            continue;
        matching += testsupport::ColorDistance(duck[i], texels[size_t(y) * size_t(tw) + size_t(x)]) <= 3;
    }
    ASSERT_GT(drawn, 1000u);
    // Pixels on a triangle's edge may sample a neighbouring texel.
    EXPECT_GT(matching, drawn * 95 / 100) << matching << " of " << drawn;
}

} // namespace
} // namespace voxra::modeltest
