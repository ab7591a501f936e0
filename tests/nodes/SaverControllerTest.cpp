// The saver controller playing a scene's camera tracks: replaying a single track, every track
// once per shuffle, no tracks, hidden and short tracks, and the projection it sets (with the FOV
// brought into range) and puts back at Stop.
#include "NodeTestScene.h"

#include "core/Random.h"
#include "nodes/TNode_CameraTrack.h"
#include "nodes/TNode_SaverController.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "support/HeadlessDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace voxra::nodetest {
namespace {

uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

class SaverControllerTest : public NodeSceneFixture {
protected:
    void SetUp() override
    {
        NodeSceneFixture::SetUp();
        srand(1);
    }
    // A straight 30-unit camera track along x at height `id`, so the camera tells which one plays.
    TNode_CameraTrack* AddTrack(const char* name, float id, int points = 4)
    {
        auto* t = static_cast<TNode_CameraTrack*>(AddObject("CameraTrack", name));
        t->path.points.clear();
        for (int k = 0; k < points; ++k) {
            PathPoint p;
            p.SetPosition({10.0f * float(k), id, 0.0f});
            t->path.points.push_back(p);
        }
        t->path.Rebuild();
        return t;
    }
    TNode_SaverController* AddController()
    {
        return static_cast<TNode_SaverController*>(AddObject("SaverController", "Controller"));
    }
};

TEST_F(SaverControllerTest, OneTrackPlaysAgainFromItsStart)
{
    AddTrack("Only", 5.0f);
    TNode_SaverController* controller = AddController();
    GetScene().Start();
    ASSERT_EQ(controller->currentTrack, 0);
    std::vector<float> xs;
    for (int i = 0; i < 9; ++i) {
        GetScene().Update(0.5f);
        xs.push_back(SceneCamera.xc);
        EXPECT_FLOAT_EQ(SceneCamera.yc, 5.0f);
    }
    // 10 units per update; passing 30 starts the track again at its first anchor.
    const float expected[] = {10, 20, 30, 0, 10, 20, 30, 0, 10};
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(xs[i], expected[i], 1e-3f) << "update " << i + 1;
    EXPECT_EQ(controller->currentTrack, 0);
}

TEST_F(SaverControllerTest, EveryTrackPlaysOnceBeforeTheNextShuffle)
{
    AddTrack("A", 1.0f);
    AddTrack("B", 2.0f);
    AddTrack("C", 3.0f)->SetVisible(false); // hidden and inactive tracks play like the others
    GetScene().SceneObjects().back()->activeOnStartUp = false;
    AddController();
    GetScene().Start();
    // A track takes 4 updates: three steps of 10 and the one that passes its end and starts
    // the next track at x = 0 (the first track has only its three).
    std::vector<float> order;
    for (int i = 0; i < 4 * 12 - 1; ++i) {
        GetScene().Update(0.5f);
        if (i == 0 || SceneCamera.xc == 0.0f)
            order.push_back(std::round(SceneCamera.yc));
    }
    ASSERT_EQ(order.size(), 12u);
    for (size_t round = 0; round < 4; ++round) {
        std::set<float> played(order.begin() + long(round * 3), order.begin() + long(round * 3 + 3));
        EXPECT_EQ(played, (std::set<float>{1.0f, 2.0f, 3.0f})) << "shuffle " << round;
    }
}

TEST_F(SaverControllerTest, TheShuffleFollowsTheProjectsGenerator)
{
    // Three tracks, srand(1): the swaps the generator draws, worked out here from its own numbers.
    AddTrack("A", 1.0f);
    AddTrack("B", 2.0f);
    AddTrack("C", 3.0f);
    TNode_SaverController* controller = AddController();
    srand(1);
    std::vector<float> expected{1.0f, 2.0f, 3.0f};
    int swaps = int(float(rand()) / 32767.0f * 100.0f + 25.0f);
    for (int i = 0; i < swaps; ++i) {
        int a = int(float(rand()) / 32767.0f * 2.99f);
        int b = int(float(rand()) / 32767.0f * 2.99f);
        std::swap(expected[size_t(a)], expected[size_t(b)]);
    }
    srand(1);
    GetScene().Start();
    std::vector<float> playlist;
    for (TNode_CameraTrack* t : controller->playlist)
        playlist.push_back(t->path.points[0].y);
    EXPECT_EQ(playlist, expected);
}

TEST_F(SaverControllerTest, NoPlayableTrackLeavesTheCameraAlone)
{
    AddTrack("Empty", 7.0f, 1);
    AddTrack("Short", 8.0f, 2);
    TNode_SaverController* controller = AddController();
    SceneCamera = {1.0f, 2.0f, 3.0f, 40.0f, 5.0f};
    GetScene().Start();
    EXPECT_EQ(controller->currentTrack, -1);
    GetScene().Update(0.5f);
    EXPECT_EQ(SceneCamera.xc, 1.0f);
    EXPECT_EQ(SceneCamera.alpha, 40.0f);

    AddTrack("Long", 9.0f);
    GetScene().Stop();
    GetScene().Start();
    ASSERT_EQ(controller->playlist.size(), 1u) << "tracks of fewer than 4 points are skipped";
    GetScene().Update(0.5f);
    EXPECT_FLOAT_EQ(SceneCamera.yc, 9.0f);
}

TEST_F(SaverControllerTest, NothingHappensWhileTheSceneIsStopped)
{
    AddTrack("A", 1.0f);
    TNode_SaverController* controller = AddController();
    controller->Start(); // the playlist exists, but the scene does not run
    SceneCamera = {};
    controller->Update(0.5f);
    EXPECT_EQ(SceneCamera.yc, 0.0f);
}

TEST_F(SaverControllerTest, ProjectionFromTheTrackFovAndTheStandardOneAtStop)
{
    testsupport::HeadlessDevice device(32, 32);
    ASSERT_TRUE(device.Ok());
    RenderDevice& d = GetRenderDevice();
    TNode_CameraTrack* track = AddTrack("A", 1.0f);
    AddController();
    struct Case {
        float fov;
        float used;
    } cases[] = {{60.0f, 60.0f}, {0.0f, 45.0f}, {-10.0f, 45.0f}, {180.0f, 120.0f}, {400.0f, 120.0f}, {0.25f, 1.0f}};
    for (const Case& c : cases) {
        track->FOV = c.fov;
        GetScene().Start();
        GetScene().Update(0.1f);
        Matrix m = d.GetProjection();
        EXPECT_EQ(m._11, 1.0f / std::tan(c.used * 0.017453292f * 0.5f)) << c.fov;
        EXPECT_EQ(m._22, 1.0f / std::tan(c.used * 0.01308997f * 0.5f)) << c.fov;
        EXPECT_EQ(Bits(m._33), 0x3F800576u);
        EXPECT_EQ(m._34, 1.0f);
        EXPECT_EQ(Bits(m._43), 0xBD4CD58Au);
        EXPECT_EQ(m._44, 1.0f);
        for (float other : {m._12, m._13, m._14, m._21, m._23, m._24, m._31, m._32, m._41, m._42})
            EXPECT_EQ(other, 0.0f);
        GetScene().Stop();
        Matrix standard = d.GetProjection();
        EXPECT_EQ(standard._11, 1.0f / std::tan(0.35342917f));
        EXPECT_EQ(standard._22, 1.0f / std::tan(0.28797933f));
        EXPECT_EQ(Bits(standard._33), 0x3F800576u);
        EXPECT_EQ(Bits(standard._43), 0xBD4CD58Au);
        EXPECT_EQ(standard._44, 1.0f);
    }
    // The tracks' curve buffers go before the device they were made on.
    GetBufferPool().ResetForTests();
}

} // namespace
} // namespace voxra::nodetest
