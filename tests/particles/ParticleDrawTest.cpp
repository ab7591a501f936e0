// The quad emitters on the headless device: a particle's quad faces the camera and adds its
// texture, scaled by its fade, to what is drawn already; the box type adds at 0.6 of that;
// the texture comes from Data/Textures and never from outside the Data folder.
#include "nodes/TNode_ParticaleBoxEmmiter.h"
#include "nodes/TNode_ParticaleEmmiter.h"
#include "render/ResourceFixture.h"
#include "scene/Scene.h"

#include <cmath>
#include <cstring>

namespace rendertest {
namespace {

struct NodeDeleter {
    void operator()(TNode* node) const
    {
        node->Release();
        delete node;
    }
};

class ParticleDrawTest : public ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        GetMeshManager().Quiet = true;
        GetTextureManager().Quiet = true;
        RenderDevice& d = GetRenderDevice();
        d.SetView(Matrix());
        d.SetProjection(MakeProjection());
        WriteBytes(Data("Textures/grey.png"), MakePicture("png", 8, 8, Solid(8, 8, 0xFF404040u)));
    }

    std::unique_ptr<QuadParticleEmitter, NodeDeleter> Make(bool box)
    {
        const TNode_Desc& desc = box ? static_cast<const TNode_Desc&>(TNode_ParticaleBoxEmmiter_Desc::Instance())
                                     : TNode_ParticaleEmmiter_Desc::Instance();
        std::unique_ptr<QuadParticleEmitter, NodeDeleter> e(dynamic_cast<QuadParticleEmitter*>(desc.Create()));
        std::strcpy(e->TexName, "grey.png");
        return e;
    }

    // One particle of edge `size` at `at`, `age` seconds into a life of 1 second.
    static void Place(QuadParticleEmitter& e, Vector3 at, float age, float size = 2.0f)
    {
        Particle& p = e.particles[0];
        p = Particle{};
        p.position = at;
        p.alive = 1;
        p.age = age;
        p.life = 1.0f;
        p.peakAlpha = 255.0f;
        p.fadeStart = -1.0f;
        p.initialSize = p.finalSize = size;
        e.liveCount = 1;
    }

    uint32_t Centre() const { return Pixel(kSize / 2, kSize / 2); }
    uint32_t Corner() const { return Pixel(1, 1); }
};

TEST_F(ParticleDrawTest, AQuadAddsItsTextureScaledByItsFade)
{
    // Over 0x40 grey: texture 0x40 times alpha (vertex colour) times alpha (blend factor).
    struct Case {
        bool box;
        float age;
        Vector3 eye, at; // camera
        uint32_t centre;
    } cases[] = {
        {false, 0.5f, {0, 0, 0}, {0, 0, 5}, 0xFF808080u},  // full alpha: 0x40 + 0x40
        {true, 0.5f, {0, 0, 0}, {0, 0, 5}, 0xFF575757u},   // 0x40 + 0x40 * 0.6 * 0.6
        {false, 0.25f, {0, 0, 0}, {0, 0, 5}, 0xFF505050u}, // alpha 127: 0x40 + 0x40 / 4
        {false, 1.0f, {0, 0, 0}, {0, 0, 5}, 0xFF404040u},  // faded out
        {false, 0.5f, {2, 1, -3}, {5, 1, 0}, 0xFF808080u}, // seen from the side: still a full quad
        {true, 0.5f, {0, 0, 0}, {0, 0, -5}, 0xFF575757u},  // behind the start view, turned round
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.box ? "box" : "point") << " age " << c.age << " at (" << c.at.x << ", "
                                        << c.at.y << ", " << c.at.z << ")");
        auto e = Make(c.box);
        GetRenderDevice().SetView(MatrixLookAtLH(c.eye, c.at, {0.0f, 1.0f, 0.0f}));
        Place(*e, c.at, c.age);
        Clear(0xFF404040u);
        e->Render();
        EXPECT_EQ(e->drawnCount, 1u);
        EXPECT_COLOR_NEAR(Centre(), c.centre, 3);
        EXPECT_COLOR_NEAR(Corner(), 0xFF404040u, 1);
        EXPECT_FLOAT_EQ(e->particles[0].currentSize, 2.0f);
    }
}

TEST_F(ParticleDrawTest, QuadsOfOneEmitterAddUpAndGrowOverTheirLife)
{
    auto e = Make(false);
    Place(*e, {0.0f, 0.0f, 5.0f}, 0.5f);
    e->particles[1] = e->particles[0];
    e->particles[2] = e->particles[0];
    e->particles[2].position = {100.0f, 0.0f, 5.0f}; // off screen
    e->liveCount = 3;
    for (int i = 0; i < 3; ++i) {
        e->particles[i].initialSize = 2.0f;
        e->particles[i].finalSize = 6.0f;
    }
    Clear(0xFF101010u);
    e->Render();
    EXPECT_EQ(e->drawnCount, 3u);
    EXPECT_COLOR_NEAR(Centre(), 0xFF909090u, 3);
    EXPECT_FLOAT_EQ(e->particles[0].currentSize, 4.0f);
    // The render state is left as found.
    EXPECT_EQ(GetRenderDevice().GetRenderState(RS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(GetRenderDevice().GetRenderState(RS_ZWRITEENABLE), 1u);
}

TEST_F(ParticleDrawTest, LifeZeroDrawsNothingVisibleAndKeepsItsSize)
{
    auto e = Make(false);
    e->settings.MinTimeLife = e->settings.MaxTimeLife = 0.0f;
    e->settings.SpawnMinConus = e->settings.SpawnMaxConus = 0.0f;
    e->position = {0.0f, 0.0f, 5.0f};
    e->Burst();
    e->Advance(0.0f);
    ASSERT_GT(e->liveCount, 0);
    Clear(0xFF404040u);
    e->Render();
    EXPECT_COLOR_NEAR(Centre(), 0xFF404040u, 1);
    EXPECT_EQ(e->particles[0].currentSize, e->settings.InitSize);
}

TEST_F(ParticleDrawTest, TexturesComeFromDataTexturesAndNamesLeavingDataAreMissing)
{
    WriteBytes(dir->Path() / "outside.png", MakePicture("png", 8, 8, Solid(8, 8, 0xFFFFFFFFu)));
    WriteBytes(Data("outside.png"), MakePicture("png", 8, 8, Solid(8, 8, 0xFFFFFFFFu)));
    struct Case {
        const char* name;
        bool loaded;
    } cases[] = {{"grey.png", true},
                 {"..\\..\\outside.png", false},
                 {"../../outside.png", false},
                 {"..\\outside.png", false}, // any ".." part counts as leaving
                 {"/etc/hostname", false},
                 {"nothing.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Make(false);
        std::strcpy(e->TexName, c.name);
        Place(*e, {0.0f, 0.0f, 5.0f}, 0.5f);
        Clear(0xFF404040u);
        e->Render();
        const TextureEntry* entry = GetTextureManager().Entry(e->texture.index);
        EXPECT_EQ(entry && entry->loaded, c.loaded);
        EXPECT_STREQ(e->texture.name, c.name);
    }
}

// The pool's support for buffers rewritten every frame: a range lock, and letting one go.
TEST_F(ParticleDrawTest, VertexRangesLockWithinTheBufferAndAReleasedBufferIsGone)
{
    BufferPool& pool = GetBufferPool();
    int handle = -1;
    ASSERT_TRUE(pool.CreateVertexBuffer(handle, FormatLit, 60));
    struct Case {
        uint32_t first, count;
        bool locks;
    } cases[] = {{0, 60, true}, {10, 5, true}, {59, 1, true}, {0, 0, false}, {60, 1, false}, {50, 11, false},
                 {0xFFFFFFF0u, 0x20u, false}};
    for (const Case& c : cases) {
        void* data = pool.LockVertices(handle, c.first, c.count);
        EXPECT_EQ(data != nullptr, c.locks) << c.first << " + " << c.count;
        if (data)
            pool.UnlockVertices(handle);
    }
    // What a range lock writes lands at its place in the buffer.
    auto* range = static_cast<VertexLit*>(pool.LockVertices(handle, 10, 2));
    ASSERT_NE(range, nullptr);
    range[0].x = 7.0f;
    range[1].x = 8.0f;
    pool.UnlockVertices(handle);
    auto* whole = static_cast<VertexLit*>(pool.LockVertices(handle));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole[10].x, 7.0f);
    EXPECT_EQ(whole[11].x, 8.0f);
    pool.UnlockVertices(handle);

    const int released = handle;
    pool.ReleaseVertexBuffer(handle);
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(pool.IsValidVertexBuffer(released));
    EXPECT_EQ(pool.LockVertices(released), nullptr);
}

TEST_F(ParticleDrawTest, ASelectedEmitterShowsItsConeInTranslucentCyanOnlyWhileEditing)
{
    struct Case {
        bool selected, running;
        float minCone, maxCone;
        bool shown;
    } cases[] = {
        {true, false, 0.0f, 180.0f, true},
        {false, false, 0.0f, 180.0f, false},
        {true, true, 0.0f, 180.0f, false},
        // Births within 40 degrees of up: the band is the sphere's top, the view's centre is
        // its side, which stays clear.
        {true, false, 0.0f, 40.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selected " << c.selected << " running " << c.running << " cone "
                                        << c.minCone << " .. " << c.maxCone);
        auto e = Make(false);
        e->position = {0.0f, 0.0f, 5.0f};
        e->settings.SpawnMinConus = c.minCone;
        e->settings.SpawnMaxConus = c.maxCone;
        e->selected = c.selected;
        if (c.running)
            GetScene().Start();
        Clear(0xFF000000u);
        e->Render();
        GetScene().Stop();
        const uint32_t p = Centre();
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        if (c.shown) {
            EXPECT_LE(r, 2) << std::hex << p;
            EXPECT_GE(g, 20) << std::hex << p;
            EXPECT_NEAR(g, b, 2) << std::hex << p;
        } else {
            EXPECT_COLOR_NEAR(p, 0xFF000000u, 1);
        }
        // The states the quads rely on are back.
        EXPECT_EQ(GetRenderDevice().GetRenderState(RS_DESTBLEND), uint32_t(BLEND_ONE));
    }
}

} // namespace
} // namespace rendertest
