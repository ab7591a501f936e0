// The model emitter on the headless device with a real Model node: one instance of its mesh at
// each particle, faded with the particle, nothing where the model itself stands, and nothing
// at all when the name finds no model.
#include "nodes/ModelFixture.h"
#include "nodes/TNode_Model.h"
#include "nodes/TNode_ParticaleModelEmmiter.h"
#include "render/EmdWriter.h"

#include <algorithm>
#include <cstring>

namespace voxra {
namespace {

struct NodeDeleter {
    void operator()(TNode* node) const
    {
        node->Release();
        delete node;
    }
};

class ParticleModelDrawTest : public modeltest::ModelFixture {
protected:
    void SetUp() override
    {
        ModelFixture::SetUp();
        GetMeshManager().Quiet = true;
        ASSERT_TRUE(WriteEmdFile((dir / "Data/Meshes/quad.emd").string(), MakeQuadEmd(0.5f, 0.5f, "")));
    }

    uint32_t At(int x, int y) const { return headless->Pixel(x, y) | 0xFF000000u; }
    static int Brightness(uint32_t p) { return std::max({int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)}); }
};

TEST_F(ParticleModelDrawTest, OneFadedInstanceAtEachParticleAndNoneWithoutTheModel)
{
    std::unique_ptr<TNode, NodeDeleter> node(TNode_Model_Desc::Instance().Create());
    auto& model = static_cast<TNode_Model&>(*node);
    model.SetName("Tile");
    model.SetMeshFile("quad.emd");
    model.R = 1.0f;
    model.G = 0.5f;
    model.B = 0.0f;
    model.SetPosition(0.0f, 0.0f, 5.0f); // the view's centre, where no instance is drawn
    model.Update(0.0f);

    std::unique_ptr<TNode_ParticaleModelEmmiter, NodeDeleter> e(
        static_cast<TNode_ParticaleModelEmmiter*>(TNode_ParticaleModelEmmiter_Desc::Instance().Create()));
    const struct {
        Vector3 at;
        float age;
    } born[] = {{{-1.0f, 0.0f, 5.0f}, 0.5f}, {{1.0f, 0.0f, 5.0f}, 0.2f}};
    for (int i = 0; i < 2; ++i) {
        Particle& p = e->particles[i];
        p.alive = 1;
        p.position = born[i].at;
        p.age = born[i].age;
        p.life = 1.0f;
        p.peakAlpha = 255.0f;
        p.fadeStart = -1.0f;
    }
    e->liveCount = 2;
    GetScene().Start(); // no editor marker

    std::strcpy(e->ModelName, "Nothing");
    Snapshot([&] { e->Render(); });
    EXPECT_EQ(e->drawnCount, 0u);
    EXPECT_EQ(At(15, 32), 0xFF000000u);

    std::strcpy(e->ModelName, "Tile");
    Snapshot([&] { e->Render(); });
    EXPECT_EQ(e->drawnCount, 2u);
    // x = -1 at full alpha: the model's own colour.
    EXPECT_LE(testsupport::ColorDistance(At(15, 32), 0xFFFF8000u), 3) << std::hex << At(15, 32);
    // x = +1 at 0.4 of its fade: there, but dimmer.
    const int faded = Brightness(At(48, 32));
    EXPECT_GT(faded, 20);
    EXPECT_LT(faded, 230);
    EXPECT_EQ(At(32, 32), 0xFF000000u);
    EXPECT_EQ(model.position.x, 0.0f);
    EXPECT_EQ(model.Alpha, 1.0f);
}

} // namespace
} // namespace voxra
