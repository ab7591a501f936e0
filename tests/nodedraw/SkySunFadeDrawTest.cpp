// The sky box, sun, fade and billboards drawn on the headless device: a sky that turns with the
// camera but never moves, a sun corona straight ahead and nothing behind, the fade adding its
// colour (and nothing in the editor unless selected), and billboards whose squares all draw in
// one call, including the list that is empty.
#include "nodedraw/NodeDrawFixture.h"

#include "nodes/TNode_BillBoards.h"
#include "nodes/TNode_Fade.h"
#include "nodes/TNode_SkyBox.h"
#include "nodes/TNode_Sun.h"

namespace nodedraw {
namespace {

class SkyBoxDrawTest : public NodeDrawTest {
protected:
    // One solid colour per side, so each face shows which side it is.
    static constexpr uint32_t kSideColours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                                                 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};

    void SetUp() override
    {
        NodeDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        sky = Create<TNode_SkyBox>("SkyBox");
        ASSERT_NE(sky, nullptr);
        for (int i = 0; i < 6; ++i) {
            std::string name = "side" + std::to_string(i) + ".tga";
            rendertest::WriteBytes(Data("Textures/SkyBox/" + name), rendertest::MakeTga(8, 8, rendertest::Solid(8, 8, kSideColours[i]), true));
            sky->SetSide(i, name.c_str());
            ASSERT_GE(sky->sides[i].texture.index, 0);
        }
    }

    std::vector<uint32_t> Draw()
    {
        Clear();
        sky->Render();
        return headless->ReadTarget();
    }

    TNode_SkyBox* sky = nullptr;
};

TEST_F(SkyBoxDrawTest, MovingTheCameraKeepsTheSkyTurningItDoesNot)
{
    const Matrix before = GetRenderDevice().GetView();
    std::vector<uint32_t> ahead = Draw();
    EXPECT_COLOR_NEAR(Pixel(32, 32), kSideColours[0], 0); // looking along +z: the front side
    EXPECT_EQ(GetRenderDevice().GetView().m[3][2], before.m[3][2]); // the view is put back

    LookFrom({40.0f, -12.0f, 300.0f}, {40.0f, -12.0f, 301.0f});
    EXPECT_EQ(Draw(), ahead);

    LookFrom({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    std::vector<uint32_t> right = Draw();
    EXPECT_NE(right, ahead);
    EXPECT_COLOR_NEAR(Pixel(32, 32), kSideColours[2], 0); // +x: the right side
    LookFrom({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.001f});
    Draw();
    EXPECT_COLOR_NEAR(Pixel(32, 32), kSideColours[4], 0); // up
}

TEST_F(SkyBoxDrawTest, TheSkyIsDrawnWithoutDepthAndLeavesDepthTestingOn)
{
    SceneStates();
    // Depth cleared to 0: anything depth tested would be hidden.
    GetRenderDevice().Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000u, 0.0f, 0);
    sky->Render();
    EXPECT_COLOR_NEAR(Pixel(32, 32), kSideColours[0], 0);
    EXPECT_EQ(GetRenderDevice().GetRenderState(RS_ZENABLE), 1u);
}

class SunDrawTest : public NodeDrawTest {
protected:
    void SetUp() override
    {
        NodeDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        sun = Create<TNode_Sun>("Sun");
        ASSERT_NE(sun, nullptr);
        // (0, 1, 0) turned a quarter about x points along +z: straight ahead.
        sun->rotation = MatrixRotationX(1.5707964f);
        GetScene().Start();
    }

    void Frame()
    {
        Clear();
        sun->Render();
    }

    TNode_Sun* sun = nullptr;
};

TEST_F(SunDrawTest, StraightAheadTheCoronaIsAtTheCentreInItsColour)
{
    Frame();
    EXPECT_NEAR(sun->sunAngle, 0.0f, 0.01f);
    // Untextured (no sun textures in this Data folder): the corona's colour at full visibility,
    // with the flare sprites collapsed onto the centre adding to it.
    uint32_t centre = Pixel(32, 32);
    EXPECT_GE(Red(centre), 230);
    EXPECT_GE(Green(centre), 180);
    EXPECT_GE(Blue(centre), 55);
    EXPECT_NEAR(sun->LastVisibility(), 1.0f, 0.01f);
}

TEST_F(SunDrawTest, BehindOrBeyond35DegreesNothingIsDrawn)
{
    for (float turn : {-1.5707964f, 0.7f}) {
        sun->rotation = MatrixRotationX(turn);
        Frame();
        EXPECT_GT(sun->sunAngle, 35.0f);
        int lit = 0;
        for (uint32_t p : headless->ReadTarget())
            lit += (p & 0xFFFFFFu) != 0;
        EXPECT_EQ(lit, 0) << turn;
    }
}

TEST_F(SunDrawTest, ASunBehindAWallGoesDarkOneFrameLate)
{
    WriteMesh("Meshes/wall.emd", MakeBoxEmd(20.0f, 20.0f, 0.2f, ""));
    Mesh* wall = GetMeshManager().GetMesh(GetMeshManager().LoadMesh("wall.emd", "Data/Meshes/").index);
    ASSERT_NE(wall, nullptr);
    wall->SetPosition(0.0f, 0.0f, 2.0f);
    SceneStates();
    auto frame = [&] {
        Clear();
        GetShaderManager().SetShaders(nullptr, nullptr);
        wall->Render();
        // The wall stays in depth only, so what the sun adds shows on black.
        GetRenderDevice().Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        sun->Render();
        return Pixel(32, 32);
    };
    EXPECT_GT(Red(frame()), 200);
    EXPECT_EQ(sun->LastVisibility(), 1.0f); // nothing measured yet: drawn in full
    EXPECT_COLOR_NEAR(frame(), 0xFF000000u, 1); // a black corona and clear sprites add nothing
    EXPECT_EQ(sun->LastVisibility(), 0.0f);
}

class FadeDrawTest : public NodeDrawTest {
protected:
    void SetUp() override
    {
        NodeDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        fade = Create<TNode_Fade>("Fade");
        ASSERT_NE(fade, nullptr);
    }

    uint32_t Frame()
    {
        Clear(0xFF646464u);
        fade->Render();
        return Pixel(20, 40);
    }

    TNode_Fade* fade = nullptr;
};

TEST_F(FadeDrawTest, ABlackFadeChangesNothingAndRedAtHalfAddsHalfOfRed)
{
    GetScene().Start();
    fade->R = fade->G = fade->B = 0.0f;
    fade->level = 1.0f;
    EXPECT_COLOR_NEAR(Frame(), 0xFF646464u, 0);
    fade->R = 1.0f;
    fade->level = 0.5f;
    EXPECT_COLOR_NEAR(Frame(), 0xFFE36464u, 1); // 100 + 127 in red only
    fade->level = 0.0f;
    EXPECT_COLOR_NEAR(Frame(), 0xFF646464u, 0);
}

TEST_F(FadeDrawTest, AppearRunsTheLevelUpAndTheEditorShowsOnlyASelectedFade)
{
    GetScene().Start();
    EXPECT_EQ(fade->level, 0.0f);
    fade->Command("APPEAR", 1, "0.15");
    fade->Update(0.075f);
    EXPECT_NEAR(fade->level, 0.5f, 1e-5f);
    fade->Update(0.1f);
    EXPECT_EQ(fade->level, 1.0f);
    fade->Command("vanish", 1, "0.005"); // at least 0.01 s
    fade->Update(0.005f);
    EXPECT_NEAR(fade->level, 0.5f, 1e-5f);
    GetScene().Stop();
    EXPECT_EQ(fade->level, 0.0f);

    // In the editor the level is full, but only a selected Fade draws.
    fade->Update(0.0f);
    EXPECT_EQ(fade->level, 1.0f);
    EXPECT_COLOR_NEAR(Frame(), 0xFF646464u, 0);
    fade->SetSelected(true);
    EXPECT_COLOR_NEAR(Frame(), 0xFFFFFFFFu, 0);
}

class BillBoardsDrawTest : public NodeDrawTest {
protected:
    void SetUp() override
    {
        NodeDrawTest::SetUp();
        if (HasFatalFailure())
            return;
        boards = Create<TNode_BillBoards>("BillBoards");
        ASSERT_NE(boards, nullptr);
    }
    TNode_BillBoards* boards = nullptr;
};

TEST_F(BillBoardsDrawTest, AnEmptyListDrawsNothingAndNeedsNoBuffer)
{
    EXPECT_EQ(boards->vertexBuffer, -1);
    Clear();
    boards->Render();
    EXPECT_EQ(boards->LastDrawnCount(), 0);
    EXPECT_COLOR_NEAR(Pixel(32, 32), 0xFF000000u, 0);

    // Adding one and deleting it leaves a buffer of no vertices, and still nothing is drawn.
    boards->AddBillboard();
    EXPECT_GE(boards->vertexBuffer, 0);
    EXPECT_EQ(GetBufferPool().VertexCount(boards->vertexBuffer), 6u);
    boards->DeleteBillboard();
    EXPECT_EQ(GetBufferPool().VertexCount(boards->vertexBuffer), 0u);
    boards->Render();
    EXPECT_EQ(boards->LastDrawnCount(), 0);
}

TEST_F(BillBoardsDrawTest, SquaresFaceTheCameraInOneDrawAndPowerAboveOneSaturates)
{
    // Seven units ahead of the scene camera (yaw 90 degrees looks along +z).
    SceneCamera.alpha = 90.0f;
    boards->AddBillboard();
    ASSERT_EQ(boards->billboards.size(), 1u);
    EXPECT_NEAR(boards->billboards[0].z, 7.0f, 1e-4f);
    boards->billboards[0].size = 2.0f;
    boards->billboards.push_back({1.0f, 0.0f, 7.0f, 0.2f, 1.0f});
    boards->ResizeBuffer();
    for (float power : {0.5f, 1.5f}) {
        boards->billboards[0].power = power;
        Clear();
        boards->Render();
        EXPECT_EQ(boards->LastDrawnCount(), 2);
        // Untextured, added with the host's source-alpha / one factors.
        uint32_t c = Pixel(32, 32);
        EXPECT_NEAR(Red(c), power < 1.0f ? 63 : 255, 1) << power; // 127 x 127/255, or full
    }
    // Turning the camera sideways: the square still faces it.
    LookFrom({7.0f, 0.0f, 7.0f}, {0.0f, 0.0f, 7.0f});
    Clear();
    boards->Render();
    EXPECT_EQ(Red(Pixel(32, 32)), 255);
}

} // namespace
} // namespace nodedraw
