// Paths and their traversal as the track types, the Track modifier and the saver controller use
// them: speed along the curve, the speed ramp, turning, freezes, the wrap, degenerate paths, the
// point limit, editing, and the scene file round trip of the path types, the trigger and the
// controller.
#include "NodeTestScene.h"

#include "core/Log.h"
#include "nodes/TNode_CameraTrack.h"
#include "nodes/TNode_GFX_Track.h"
#include "nodes/TNode_Track.h"
#include "render/RenderDevice.h"
#include "scene/Scene.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace voxra::nodetest {
namespace {

namespace fs = std::filesystem;

// Writes the coordinates field by field and leaves every other PathPoint field at its default; the
// default speed 2 moves a traversal 20 units a second, as the first test measures.
PathPoint At(float x, float y, float z, float speed = 2.0f)
{
    PathPoint p;
    p.x = x, p.y = y, p.z = z, p.Speed = speed;
    return p;
}

// A straight segment along x from `from` to `from + 30`: B is linear there, so distance and x agree.
void StraightSegments(TrackPath& path, int segments, float speedStart = 2.0f, float speedEnd = 2.0f)
{
    path.points.clear();
    // Puts segments * 3 + 1 points 10 apart, so each segment is 30 long with anchors every third
    // point; for 2 segments, x = 0, 10, ..., 60 with anchors at 0, 30 and 60. Only the final point
    // takes speedEnd, which is what gives a one-segment path its ramp.
    for (int k = 0; k <= segments * 3; ++k)
        path.points.push_back(At(10.0f * float(k), 0.0f, 0.0f, k == segments * 3 ? speedEnd : speedStart));
    // The curve is rebuilt from the new points before the traversal is reset onto it.
    path.Rebuild();
    path.ResetTraversal(0);
}

bool Finite(const Traversal& t)
{
    // Checks every traversal field these tests read, so a NaN or infinity from a degenerate path
    // or a huge step shows up as a plain failure.
    return std::isfinite(t.position.x) && std::isfinite(t.position.y) && std::isfinite(t.position.z) &&
           std::isfinite(t.yaw) && std::isfinite(t.pitch) && std::isfinite(t.distance);
}

class TrackTest : public NodeSceneFixture {};

TEST_F(TrackTest, TwentyUnitsPerSecondAtSpeedTwo)
{
    TrackPath path(false);
    StraightSegments(path, 1);
    ASSERT_EQ(path.SegmentCount(), 1);
    EXPECT_NEAR(path.SegmentLength(0), 30.0f, 1e-3f);
    // Ten 0.1-second steps at 20 units a second cover 20 of the 30 units, so the segment is not
    // finished and x equals the distance.
    for (int i = 0; i < 10; ++i)
        path.AdvanceTraversal(0.1f);
    EXPECT_NEAR(path.traversal.position.x, 20.0f, 1e-3f);
    EXPECT_NEAR(path.traversal.distance, 20.0f, 1e-3f);
    EXPECT_FALSE(path.traversal.finished);
}

TEST_F(TrackTest, SpeedRisesWithTheDistanceBetweenTheAnchorsSpeeds)
{
    TrackPath path(false);
    StraightSegments(path, 1, 1.0f, 3.0f);
    struct Case {
        float distance;
        float speed;
    } cases[] = {{0.0f, 1.0f}, {7.5f, 1.5f}, {15.0f, 2.0f}, {29.0f, 1.0f + 2.0f * 29.0f / 30.0f}};
    for (const Case& c : cases) {
        // Distance and segment are set directly, so the speed is sampled at chosen places without
        // walking there.
        path.traversal.distance = c.distance;
        path.traversal.segment = 0;
        // A 0.001-second step hardly moves, so the speed read back is the one at c.distance; the
        // distance then grows by 10 * speed * 0.001, e.g. 0.015 at speed 1.5.
        path.AdvanceTraversal(0.001f);
        EXPECT_NEAR(path.traversal.speed, c.speed, 1e-3f) << "at " << c.distance;
        EXPECT_NEAR(path.traversal.distance, c.distance + 0.01f * c.speed, 1e-3f);
    }
}

TEST_F(TrackTest, TurningRateEasesOrSnapsAndTakesTheShortWayRound)
{
    // A camera path heading along yaw 10 degrees in the x-z plane.
    const float yawRad = 10.0f * kDegToRad;
    struct Case {
        float rotSpeed;
        float startYaw;
        float expectedYaw;
    } cases[] = {
        {1.0f, 200.0f, 10.0f},  // f = 1: at once
        {0.1f, 350.0f, 352.0f}, // 20 degrees to go through 0, a tenth of it per 0.1 s
        {0.1f, 30.0f, 28.0f},
    };
    for (const Case& c : cases) {
        // A fresh path per case, so one case's yaw cannot carry into the next.
        TrackPath path(true);
        path.points.clear();
        for (int k = 0; k < 4; ++k)
            path.points.push_back(At(10.0f * k * std::cos(yawRad), 0.0f, 10.0f * k * std::sin(yawRad)));
        for (PathPoint& p : path.points)
            p.RotSpeed = c.rotSpeed;
        path.Rebuild();
        path.ResetTraversal(0);
        // ResetTraversal faces the path's heading; the yaw is then overwritten to measure one step
        // of turning from a chosen start.
        EXPECT_NEAR(path.traversal.yaw, 10.0f, 1e-2f);
        path.traversal.yaw = c.startYaw;
        path.AdvanceTraversal(0.1f);
        EXPECT_NEAR(path.traversal.yaw, c.expectedYaw, 1e-2f) << "from " << c.startYaw;
    }
}

TEST_F(TrackTest, FreezeHoldsTheCameraThreeSecondsWhileItKeepsTurning)
{
    TrackPath path(true);
    StraightSegments(path, 2);
    // points[3] is the anchor joining segment 0 and segment 1; the freeze, the target at (30, 0,
    // 100) and the slow turning rate take effect once the traversal is in segment 1.
    PathPoint& second = path.points[3];
    second.FreezeTime = 3.0f;
    second.UseTPoint = true;
    second.tx = 30.0f, second.ty = 0.0f, second.tz = 100.0f;
    second.RotSpeed = 0.1f;
    // Rebuilt after the edits so they reach the curve before the traversal restarts.
    path.Rebuild();
    path.ResetTraversal(0);
    // 10 units per 0.5 s: the fourth step enters segment 1, 10 units in, and freezes there.
    for (int i = 0; i < 4; ++i)
        path.AdvanceTraversal(0.5f);
    ASSERT_EQ(path.traversal.segment, 1);
    const float frozenX = path.traversal.position.x;
    EXPECT_NEAR(frozenX, 40.0f, 1e-3f);
    float previousYaw = path.traversal.yaw;
    // Six 0.5-second steps make up the 3-second freeze: x stays put, while the yaw eases towards
    // the target at rate 0.1 and so differs after each step.
    for (int i = 0; i < 6; ++i) {
        path.AdvanceTraversal(0.5f);
        EXPECT_EQ(path.traversal.position.x, frozenX) << "frozen step " << i;
        EXPECT_NE(path.traversal.yaw, previousYaw) << "still turning towards the target";
        previousYaw = path.traversal.yaw;
    }
    path.AdvanceTraversal(0.5f);
    // One more 0.5-second step at 20 units a second moves the 10 units from 40 to 50.
    EXPECT_NEAR(path.traversal.position.x, 50.0f, 1e-3f) << "moving again after 3 s";
}

TEST_F(TrackTest, PassingTheEndWrapsToSegmentZeroInTheSameStep)
{
    TrackPath path(false);
    StraightSegments(path, 2);
    // Six 0.5-second steps reach exactly 60, the end, without finishing; the end itself still
    // counts as segment 1.
    for (int i = 0; i < 6; ++i) {
        path.AdvanceTraversal(0.5f);
        EXPECT_FALSE(path.traversal.finished) << i;
    }
    EXPECT_EQ(path.traversal.segment, 1);
    path.AdvanceTraversal(0.5f); // 70 of a 60-unit path
    EXPECT_TRUE(path.traversal.finished);
    EXPECT_EQ(path.traversal.segment, 0);
    // 70 minus the 60-unit length leaves 10 into segment 0.
    EXPECT_NEAR(path.traversal.position.x, 10.0f, 1e-3f);
    path.AdvanceTraversal(0.5f);
    EXPECT_FALSE(path.traversal.finished) << "the flag is for one step";

    // A step many laps long still ends, one lap reduced away.
    path.AdvanceTraversal(1.0e6f);
    EXPECT_TRUE(path.traversal.finished);
    EXPECT_TRUE(Finite(path.traversal));
}

TEST_F(TrackTest, DegeneratePathsFinishAtOnceWithoutNaN)
{
    struct Case {
        const char* what;
        std::vector<PathPoint> points;
    } cases[] = {
        {"one point", {At(1, 2, 3)}},
        {"two points", {At(1, 2, 3), At(4, 5, 6)}},
        {"three points", {At(1, 2, 3), At(4, 5, 6), At(7, 8, 9)}},
        {"one segment of length 0", {At(1, 2, 3), At(1, 2, 3), At(1, 2, 3), At(1, 2, 3)}},
        {"two segments of length 0", std::vector<PathPoint>(7, At(-4, 0, 4))},
    };
    // Each case runs with both constructor flags.
    for (bool camera : {false, true}) {
        for (const Case& c : cases) {
            TrackPath path(camera);
            path.points = c.points;
            path.Rebuild();
            path.ResetTraversal(0);
            EXPECT_TRUE(Finite(path.traversal)) << c.what;
            path.AdvanceTraversal(0.1f);
            EXPECT_TRUE(path.traversal.finished) << c.what << (camera ? " (camera)" : "");
            EXPECT_TRUE(Finite(path.traversal)) << c.what;
            // There is no length to move along, so the position stays on the first point.
            EXPECT_EQ(path.traversal.position.x, c.points[0].x) << c.what;
        }
    }
}

TEST_F(TrackTest, AZeroLengthSegmentInsideAPathIsCrossedAndThePathFinishes)
{
    TrackPath path(true);
    // Segment 1 collapses to the point (30, 0, 0); segments 0 and 2 are 30 long.
    path.points = {At(0, 0, 0),  At(10, 0, 0), At(20, 0, 0), At(30, 0, 0), At(30, 0, 0),
                   At(30, 0, 0), At(30, 0, 0), At(40, 0, 0), At(50, 0, 0), At(60, 0, 0)};
    path.Rebuild();
    ASSERT_EQ(path.SegmentLength(1), 0.0f);
    path.ResetTraversal(0);
    int updates = 0;
    bool visitedLast = false;
    // The 1000-update cap ends the loop if the zero-length segment stalls the traversal, so the
    // test fails instead of hanging.
    while (!path.traversal.finished && updates < 1000) {
        path.AdvanceTraversal(0.1f);
        ASSERT_TRUE(Finite(path.traversal)) << "update " << updates;
        // Reaching segment 2 shows the traversal crossed the collapsed segment 1 rather than
        // sticking in it.
        visitedLast = visitedLast || path.traversal.segment == 2;
        ++updates;
    }
    EXPECT_TRUE(visitedLast);
    EXPECT_NEAR(updates, 31, 1) << "60 units at 20 a second, in 0.1-second updates";
}

TEST_F(TrackTest, FiveOrSixPointsStillMakeOneSegment)
{
    for (int count : {4, 5, 6, 7}) {
        TrackPath path(false);
        StraightSegments(path, 2);
        path.points.resize(size_t(count));
        path.Rebuild();
        // Points beyond the last full group of three are ignored: (count - 1) / 3 gives 1 for 4, 5
        // and 6 points and 2 for 7.
        EXPECT_EQ(path.SegmentCount(), count == 7 ? 2 : 1) << count;
        // Every segment is drawn with 56 curve vertices.
        EXPECT_EQ(path.CurveVertexCount(), path.SegmentCount() * 56);
    }
}

TEST_F(TrackTest, AddingStopsAtTheLimitAndInsertsBetweenAnchors)
{
    TrackPath path(false);
    path.points = {At(0, 0, 0)};
    path.selected = 0;
    // Appending to a lone anchor adds two handles and the new anchor, three points in all, and
    // selects the new anchor.
    ASSERT_TRUE(path.AddPoint({10, 0, 0}));
    ASSERT_EQ(path.PointCount(), 4);
    EXPECT_EQ(path.selected, 3);
    // Appended: the new anchor's in-handle 7 units back towards the previous anchor.
    EXPECT_NEAR(path.points[2].x, 3.0f, 1e-4f);
    EXPECT_NEAR(path.points[1].x, 7.0f, 1e-4f);

    path.selected = 0;
    // With anchor 0 selected and an anchor after it, the new anchor goes between them at index 3,
    // its handles 7 units either side along the x direction from anchor 0 to the next: 5 - 7 = -2
    // and 5 + 7 = 12.
    ASSERT_TRUE(path.AddPoint({5, 5, 0}));
    ASSERT_EQ(path.PointCount(), 7);
    EXPECT_EQ(path.selected, 3);
    EXPECT_EQ(path.points[3].Position().y, 5.0f);
    EXPECT_NEAR(path.points[2].x, -2.0f, 1e-4f) << "handles along the previous-to-next direction";
    EXPECT_NEAR(path.points[4].x, 12.0f, 1e-4f);
    EXPECT_EQ(path.points[6].x, 10.0f) << "the following anchor is untouched";

    path.selected = 1; // a handle
    // AddPoint refuses while a handle is selected and leaves the path as it was.
    EXPECT_FALSE(path.AddPoint({0, 0, 0}));
    // Each append adds 3 points, from 7 up to 148; one more would make 151, past kMaxPathPoints.
    while (path.PointCount() + 3 <= kMaxPathPoints) {
        path.selected = path.PointCount() - 1;
        ASSERT_TRUE(path.AddPoint({float(path.PointCount()), 0, 0}));
    }
    EXPECT_EQ(path.PointCount(), 148);
    path.selected = path.PointCount() - 1;
    EXPECT_FALSE(path.AddPoint({0, 0, 0})) << "148 + 3 would pass 150";
    EXPECT_EQ(path.PointCount(), 148);
}

TEST_F(TrackTest, DeletingAndLooping)
{
    TrackPath path(false);
    StraightSegments(path, 3); // 10 points
    // The comma expression selects point 2, a handle, and then tries to delete it.
    EXPECT_FALSE((path.selected = 2, path.DeleteSelected())) << "a handle";
    path.selected = 3;
    ASSERT_TRUE(path.DeleteSelected());
    EXPECT_EQ(path.PointCount(), 7);
    // Deleting anchor 3 removes points 2, 3 and 4, so the old point 5 at x 50 moves to index 2.
    EXPECT_EQ(path.points[2].x, 50.0f) << "the anchor and its two handles went";

    // After the delete the anchors sit at 0, 60 and 90; the last in-handle is moved to (90, 10,
    // 0), 10 units from the last anchor.
    path.points[5].SetPosition({90, 10, 0}); // 10 from the last anchor
    ASSERT_TRUE(path.ToggleLoop());
    EXPECT_TRUE(path.looped);
    EXPECT_EQ(path.points[6].Position().x, path.points[0].x) << "the last anchor is the first";
    // The last in-handle is opposite the first out-handle, at its old distance (10) from the end.
    EXPECT_NEAR(path.points[5].x, -10.0f, 1e-4f);
    EXPECT_NEAR(path.points[5].y, 0.0f, 1e-4f);
    path.selected = 0;
    EXPECT_FALSE(path.DeleteSelected()) << "a looped path needs more than 7 points";

    TrackPath small(false);
    small.points = {At(0, 0, 0), At(1, 0, 0), At(2, 0, 0), At(3, 0, 0)};
    small.Rebuild();
    // Four points are too few to close into a loop, so ToggleLoop fails.
    EXPECT_FALSE(small.ToggleLoop()) << "fewer than 5 points";
}

TEST_F(TrackTest, MovingAnAnchorTakesItsHandlesAndAHandleMirrorsItsPartner)
{
    TrackPath path(false);
    StraightSegments(path, 2);
    // Moving anchor 3 up by 5 moves its handles 2 and 4 by the same offset.
    path.MovePoint(3, {30, 5, 0});
    EXPECT_EQ(path.points[2].Position().y, 5.0f);
    EXPECT_EQ(path.points[4].Position().y, 5.0f);
    path.MovePoint(4, {30, 5, 10}); // out-handle now 10 along +z of the anchor (30, 5, 0)
    EXPECT_NEAR(path.points[2].x, 30.0f, 1e-4f);
    // Handle 2 was 10 from the anchor, so mirroring the new +z out-handle puts it at z -10 with
    // that length kept.
    EXPECT_NEAR(path.points[2].z, -10.0f, 1e-4f) << "the in-handle is put opposite, keeping its length";
}

TEST_F(TrackTest, PickingTakesThePointOrTargetUnderTheMouseNearestTheCamera)
{
    TrackPath path(true);
    path.points = {At(0, 0, 10), At(0, 0, 20), At(50, 0, 10), At(60, 0, 10), At(0, 0, -10)};
    path.points[0].UseTPoint = true;
    path.points[0].tz = 5.0f;
    path.Rebuild();
    // An identity view times the projection puts the camera at the origin looking along +z, so
    // (0.5, 0.5) is the ray straight down the z axis.
    const Matrix viewProjection = Matrix() * MakeProjection();
    const float widen = 1.0f;
    ASSERT_TRUE(path.Pick(viewProjection, 0.5f, 0.5f, widen));
    EXPECT_EQ(path.selectedTarget, 0) << "the target at z 5 is nearer than the points at 10 and 20";
    EXPECT_EQ(path.selected, -1);

    path.points[0].UseTPoint = false;
    ASSERT_TRUE(path.Pick(viewProjection, 0.5f, 0.5f, widen));
    EXPECT_EQ(path.selected, 0);
    EXPECT_EQ(path.selectedTarget, -1) << "a point and a target are never selected together";
    // 0.1 of a unit at z 10 is about 0.02 of the image: just off the point.
    EXPECT_TRUE(path.Pick(viewProjection, 0.5f + 0.02f, 0.5f, 0.1f) == false);
    EXPECT_EQ(path.selected, 0) << "a miss keeps the selection";
    TrackPath behind(false);
    behind.points = {At(0, 0, -10), At(50, 0, 10), At(60, 0, 10), At(70, 0, 10)};
    behind.Rebuild();
    // Its only point on the z axis is at z -10, behind the camera, and the others lie well off
    // centre.
    EXPECT_FALSE(behind.Pick(viewProjection, 0.5f, 0.5f, widen)) << "nothing behind the camera is picked";

    path.looped = true;
    path.points[0].SetPosition({0, 0, 30});
    path.points[4].SetPosition({0, 0, 15});
    ASSERT_TRUE(path.Pick(viewProjection, 0.5f, 0.5f, widen));
    // Point 4 at z 15 would be nearest, but as the loop's repeat of point 0 it is skipped; of the
    // rest, point 1 at z 20 is nearer than point 0 at z 30.
    EXPECT_EQ(path.selected, 1) << "the last point of a looped path is the first again and is skipped";
}

struct Marker {
    float x, scale;
    uint32_t color;
    // The defaulted == lets the whole recorded list be compared with one EXPECT_EQ.
    bool operator==(const Marker&) const = default;
};
// A namespace-scope vector, so the capture-free drawer lambda can append to it.
std::vector<Marker> markers;

TEST_F(TrackTest, ASelectedPathShowsItsPointsTargetsAndTraversalWithTheEditorsMarkers)
{
    SetPathMarkerDrawer([](float x, float, float, float scale, uint32_t color) { markers.push_back({x, scale, color}); });
    markers.clear();
    auto* camera = static_cast<TNode_CameraTrack*>(AddObject("CameraTrack", "Fly"));
    StraightSegments(camera->path, 2);
    camera->path.points[3].UseTPoint = true;
    camera->path.points[3].tx = 99.0f;
    // Points 6 and 5 are set so the path ends on its first point, as a looped path does, and
    // looped is then set directly.
    camera->path.points[6].SetPosition({0, 0, 0});
    camera->path.points[5].SetPosition({10, 0, 0});
    camera->path.looped = true;
    camera->path.selected = 4;
    camera->path.Rebuild();
    camera->path.ResetTraversal(0);
    camera->Render();
    EXPECT_TRUE(markers.empty()) << "only while selected";
    camera->SetSelected(true);
    camera->Render();
    const uint32_t anchor = 0xAA00FFFFu, handle = 0xAA00FF00u, chosen = 0xAAFF00FFu;
    // One marker per point in order, with point 3's target right after point 3 and the selected
    // point 4 in its own colour; the last, larger marker at scale 0.35 is the traversal at x 0.
    EXPECT_EQ(markers, (std::vector<Marker>{{0, 0.25f, anchor},
                                            {10, 0.25f, handle},
                                            {20, 0.25f, handle},
                                            {30, 0.25f, anchor},
                                            {99, 0.25f, 0xAAFF0000u},
                                            {40, 0.25f, chosen},
                                            {10, 0.25f, handle},
                                            {0, 0.35f, 0xAAFFFF00u}}))
        << "the looped path's last point is the first one again and is not drawn twice";
    // The drawer is cleared so later tests do not append to markers.
    SetPathMarkerDrawer(nullptr);
}

fs::path Golden(const char* name) { return testpaths::SourceDir() / "tests" / "nodes" / "golden" / name; }

std::string ReadBytes(const fs::path& path)
{
    // Read in binary so the saved and golden files compare byte for byte, line endings included.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(TrackTest, PathTriggerAndControllerScenesRoundTripByteForByte)
{
    Scene& scene = GetScene();
    ASSERT_EQ(scene.Load(Golden("tracks.xml").c_str()), 0) << scene.GetFileError();
    auto* path = dynamic_cast<TNode_Track*>(FindNodeByName("Path"));
    auto* fly = dynamic_cast<TNode_CameraTrack*>(FindNodeByName("Fly"));
    ASSERT_TRUE(path && fly);
    EXPECT_EQ(path->path.PointCount(), 7);
    EXPECT_TRUE(fly->path.looped);
    EXPECT_EQ(fly->FOV, 60.0f);
    EXPECT_TRUE(fly->path.points[0].UseTPoint);
    EXPECT_EQ(fly->path.points[0].tz, 5.0f);
    EXPECT_EQ(fly->path.points[3].RotSpeed, 0.25f);

    fs::path saved = tempDir / "saved.xml";
    ASSERT_EQ(scene.Save(saved.c_str()), 0);
    // Saving what was loaded must reproduce the golden file exactly, so every field read is also
    // written back unchanged.
    EXPECT_EQ(ReadBytes(saved), ReadBytes(Golden("tracks.xml")));
}

TEST_F(TrackTest, TheTrackModifierRoundTripsItsTrackName)
{
    TNode* host = AddObject("Model", "Rock");
    TNode_GFX* gfx = CreateGfx("Track");
    ASSERT_TRUE(gfx);
    gfx->AttachTo(*host);
    host->modifiers.push_back(gfx);
    CopyName(static_cast<TNode_GFX_Track*>(gfx)->TrackName, "Path");
    fs::path first = tempDir / "first.xml", second = tempDir / "second.xml";
    ASSERT_EQ(GetScene().Save(first.c_str()), 0);
    EXPECT_NE(ReadBytes(first).find("<TrackName val=\"Path\">"), std::string::npos);
    // Clearing before the load ensures the second save holds only what was read back from the
    // first file.
    GetScene().Clear();
    ASSERT_EQ(GetScene().Load(first.c_str()), 0);
    ASSERT_EQ(GetScene().Save(second.c_str()), 0);
    EXPECT_EQ(ReadBytes(first), ReadBytes(second));
}

TEST_F(TrackTest, PointsPastTheLimitAreSkippedWhenRead)
{
    // 200 points: the load must neither write past the path nor take more than 150.
    std::string text = "<Scene><SceneObjects>";
    for (const char* type : {"Track", "CameraTrack"}) {
        text += std::string("<Node><Name val=\"") + type + "\"/><Type val=\"" + type + "\"/><Properties>";
        for (int i = 0; i < 200; ++i)
            text += "<Point><x val=\"" + std::to_string(i) + "\"/><UseTPoint val=\"1\"/><tx val=\"1\"/></Point>";
        text += "</Properties></Node>";
    }
    text += "</SceneObjects></Scene>";
    fs::path file = tempDir / "points-200.xml";
    std::ofstream(file, std::ios::binary) << text;
    fs::path log = tempDir / "Log.txt";
    // The log is open only around the load so the skip message can be found in it afterwards.
    GetLog().Open(log.c_str());
    ASSERT_EQ(GetScene().Load(file.c_str()), 0) << GetScene().GetFileError();
    GetLog().Close();
    EXPECT_NE(ReadBytes(log).find("CameraTrack: a path holds at most 150 points; 50 more were skipped."),
              std::string::npos)
        << ReadBytes(log);
    auto* track = dynamic_cast<TNode_Track*>(FindNodeByName("Track"));
    auto* camera = dynamic_cast<TNode_CameraTrack*>(FindNodeByName("CameraTrack"));
    ASSERT_TRUE(track && camera);
    for (TrackPath* path : {&track->path, &camera->path}) {
        // The first 150 points are kept, the last with x 149, giving (150 - 1) / 3 = 49 segments.
        EXPECT_EQ(path->PointCount(), kMaxPathPoints);
        EXPECT_EQ(path->points.back().x, 149.0f);
        EXPECT_EQ(path->SegmentCount(), 49);
        // 2000 steps of 0.1 s is 200 seconds of travel along the capped path, to show it runs
        // without going non-finite.
        for (int i = 0; i < 2000; ++i)
            path->AdvanceTraversal(0.1f);
        EXPECT_TRUE(Finite(path->traversal));
    }
    EXPECT_TRUE(camera->path.points[0].UseTPoint);
    EXPECT_FALSE(track->path.points[0].UseTPoint) << "a Track's points have no target";
}

TEST_F(TrackTest, TheTrackModifierMovesItsNodeAndGivesItBackAtStop)
{
    auto* track = static_cast<TNode_Track*>(AddObject("Track", "Path"));
    StraightSegments(track->path, 1);
    TNode* host = AddObject("Model", "Rock");
    host->position = {1, 2, 3};
    Matrix own = MatrixRotationY(0.5f);
    host->rotation = own;
    auto* gfx = static_cast<TNode_GFX_Track*>(CreateGfx("Track"));
    gfx->AttachTo(*host);
    host->modifiers.push_back(gfx);
    CopyName(gfx->TrackName, "Path");

    GetScene().Start();
    ASSERT_TRUE(gfx->IsFollowing());
    // Five 0.1-second updates at 20 units a second carry the host 10 units from the track's start
    // at x 0.
    for (int i = 0; i < 5; ++i)
        GetScene().Update(0.1f);
    EXPECT_NEAR(host->position.x, 10.0f, 1e-3f);
    // While a modifier follows, the traversal's turnRate differs from the track's own 0.1, which
    // Stop restores below.
    EXPECT_EQ(track->GetTraversal().turnRate, 12.5f);
    GetScene().Stop();
    EXPECT_FALSE(gfx->IsFollowing());
    EXPECT_EQ(host->position.x, 1.0f);
    EXPECT_EQ(host->position.z, 3.0f);
    // Compared with memcmp so the rotation must come back bit for bit, not just within a
    // tolerance.
    EXPECT_EQ(std::memcmp(&host->rotation, &own, sizeof own), 0) << "what a later save writes is unchanged";
    EXPECT_EQ(track->GetTraversal().turnRate, 0.1f) << "the track's own rate again";

    // A name that matches no Track, or a Track of fewer than two points, leaves the node alone.
    AddObject("Track", "Short");
    // Each name gets a full Start, Update and Stop, so the host must stay at x 1 through the
    // update.
    for (const char* name : {"Nothing", "Short"}) {
        CopyName(gfx->TrackName, name);
        GetScene().Start();
        EXPECT_FALSE(gfx->IsFollowing()) << name;
        GetScene().Update(0.1f);
        EXPECT_EQ(host->position.x, 1.0f) << name;
        GetScene().Stop();
    }
}

} // namespace
} // namespace voxra::nodetest
