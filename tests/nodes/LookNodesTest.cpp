// The arithmetic of the light, sky, sun, fade and billboard nodes that needs no device: the sun's
// corona table and screen line, fade commands, billboard selection, picking and colour, names
// that would leave the Data folder, and visibility ratios without pixels.
#include "nodes/NodeShared.h"
#include "nodes/TNode_BillBoards.h"
#include "nodes/TNode_DirectionLight.h"
#include "nodes/TNode_Fade.h"
#include "nodes/TNode_Sun.h"
#include "render/OcclusionQueries.h"
#include "render/RenderDevice.h"
#include "scene/EditedTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace voxra {
namespace {

TEST(SunTest, CoronaGrowsTowardsTheCentreAndVanishesBeyond35Degrees)
{
    TNode_Sun sun; // the defaults of the class; no device needed
    struct Case {
        float angle, size;
    } cases[] = {{0.0f, 1.1f}, {11.0f, 0.35f + 0.375f}, {22.0f, 0.35f}, {30.0f, 0.35f}, {35.0f, 0.35f},
                 {35.01f, 0.0f}, {90.0f, 0.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(sun.CoronaSize(c.angle), c.size, 1e-5f) << c.angle;
}

TEST(SunTest, AngleFromTheViewAxisIsFiniteEverywhere)
{
    EXPECT_FLOAT_EQ(TNode_Sun::AngleFromViewAxis({0.0f, 0.0f, 350.0f}), 0.0f);
    EXPECT_NEAR(TNode_Sun::AngleFromViewAxis({350.0f, 0.0f, 350.0f}), 45.0f, 1e-4f);
    EXPECT_NEAR(TNode_Sun::AngleFromViewAxis({0.0f, 350.0f, 0.0f}), 90.0f, 1e-4f);
    // Behind the camera: beyond any visible angle.
    EXPECT_GT(TNode_Sun::AngleFromViewAxis({1.0f, 0.0f, -350.0f}), 170.0f);
    EXPECT_FALSE(std::isnan(TNode_Sun::AngleFromViewAxis({0.0f, 0.0f, 0.0f})));
}

TEST(SunTest, ElementsLieOnTheLineThroughTheCentreAndCollapseOntoACentredSun)
{
    float cx = -1.0f, cy = -1.0f;
    TNode_Sun::ElementCentre(0.5f, 0.5f, 0.95f, cx, cy);
    EXPECT_FLOAT_EQ(cx, 0.5f);
    EXPECT_FLOAT_EQ(cy, 0.5f);
    // Sun up and right of the centre: position 1 mirrors it through the centre, -1 sits on it.
    TNode_Sun::ElementCentre(0.8f, 0.3f, 1.0f, cx, cy);
    EXPECT_NEAR(cx, 0.2f, 1e-5f);
    EXPECT_NEAR(cy, 0.7f, 1e-5f);
    TNode_Sun::ElementCentre(0.8f, 0.3f, -1.0f, cx, cy);
    EXPECT_NEAR(cx, 0.8f, 1e-5f);
    EXPECT_NEAR(cy, 0.3f, 1e-5f);
    // Each quadrant, including the ones the degree corrections once handled.
    for (float sx : {0.1f, 0.9f})
        for (float sy : {0.1f, 0.9f}) {
            TNode_Sun::ElementCentre(sx, sy, 0.5f, cx, cy);
            EXPECT_NEAR(cx, 0.5f - (sx - 0.5f) * 0.5f, 1e-5f);
            EXPECT_NEAR(cy, 0.5f - (sy - 0.5f) * 0.5f, 1e-5f);
        }
}

TEST(OcclusionTest, RatiosAreComputedInFloatAndNothingSeenIsZero)
{
    EXPECT_EQ(VisibilityRatio(0, 0), 0.0f);
    EXPECT_EQ(VisibilityRatio(5, 0), 0.0f);
    EXPECT_FLOAT_EQ(VisibilityRatio(1, 3), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(VisibilityRatio(400, 400), 1.0f);
    EXPECT_FLOAT_EQ(VisibilityRatio(0xFFFFFFFFu, 0xFFFFFFFFu), 1.0f);
}

TEST(OcclusionTest, WithoutADeviceThereAreNoQueriesAndEverythingIsVisible)
{
    OcclusionQueries q;
    EXPECT_FALSE(q.Create());
    int draws = 0;
    EXPECT_EQ(q.Measure([&] { ++draws; }), 1.0f);
    EXPECT_EQ(draws, 0);
}

TEST(FadeCommandTest, AppearAndVanishSetDirectionAndRate)
{
    struct Case {
        const char* name;
        int count;
        const char* parameter;
        float minimum;
        bool handled, appearing;
        float rate;
    } cases[] = {
        {"appear", 1, "0.15", 0.01f, true, true, 1.0f / 0.15f},
        {"VANISH", 5, "0.5", 0.01f, true, false, 2.0f},
        {"vanish", 1, "0.005", 0.01f, true, false, 100.0f}, // the Fade's lower bound
        {"appear", 1, "0.005", 0.0f, true, true, 200.0f},   // BillBoards: as parsed
        {"appear", 1, "abc", 0.0f, true, true, 1.0e6f},     // no number: at once, finite
        {"appear", 1, "-2", 0.0f, true, true, 1.0e6f},
        {"appear", 0, "9", 0.01f, true, false, 1.0f},       // count 0: nothing changes
        {"Show", 1, "1", 0.01f, false, false, 1.0f},
    };
    for (const Case& c : cases) {
        bool appearing = false;
        float rate = 1.0f;
        EXPECT_EQ(nodeshared::FadeCommand(c.name, c.count, c.parameter, c.minimum, appearing, rate), c.handled)
            << c.name << " " << c.parameter;
        EXPECT_EQ(appearing, c.appearing) << c.name << " " << c.parameter;
        EXPECT_FLOAT_EQ(rate, c.rate) << c.name << " " << c.parameter;
        EXPECT_TRUE(std::isfinite(rate));
    }
    // Only the first 63 characters of a parameter count: here they are blanks, so no number.
    bool appearing = false;
    float rate = 0.0f;
    std::string longText = std::string(63, ' ') + "2";
    EXPECT_TRUE(nodeshared::FadeCommand("appear", 1, longText.c_str(), 0.01f, appearing, rate));
    EXPECT_FLOAT_EQ(rate, 100.0f);
}

TEST(FadeCommandTest, FadeStepsClampAtBothEnds)
{
    EXPECT_FLOAT_EQ(nodeshared::FadeStep(0.0f, true, 0.1f, 1.0f / 0.15f), 0.1f / 0.15f);
    EXPECT_FLOAT_EQ(nodeshared::FadeStep(0.9f, true, 0.15f, 1.0f / 0.15f), 1.0f);
    EXPECT_FLOAT_EQ(nodeshared::FadeStep(1.0f, false, 0.01f, 100.0f), 0.0f);
    EXPECT_FLOAT_EQ(nodeshared::FadeStep(0.5f, false, 1.0f, 1.0e6f), 0.0f);
}

TEST(ResourceNameTest, NamesLeavingTheFolderCountAsMissing)
{
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {{"particle.jpg", true},  {"Sky/up.jpg", true},     {"a..b.jpg", true},     {"", false},
                 {"../x.jpg", false},     {"..\\x.jpg", false},     {"sky/../../x", false}, {"/etc/passwd", false},
                 {"\\x.jpg", false},      {"C:\\x.jpg", false},     {"sky/..", false}};
    for (const Case& c : cases)
        EXPECT_EQ(nodeshared::IsPlainResourceName(c.name), c.plain) << c.name;
    EXPECT_FALSE(nodeshared::IsPlainResourceName(nullptr));
}

TEST(BillBoardsTest, ChannelValueSaturatesInsteadOfWrapping)
{
    struct Case {
        float power, level;
        uint32_t value;
    } cases[] = {{1.0f, 1.0f, 255}, {0.5f, 1.0f, 127}, {1.5f, 1.0f, 255}, {1.5f, 0.5f, 191},
                 {0.0f, 1.0f, 0},    {-1.0f, 1.0f, 0},  {NAN, 1.0f, 0},    {100.0f, 100.0f, 255}};
    for (const Case& c : cases)
        EXPECT_EQ(TNode_BillBoards::ChannelValue(c.power, c.level), c.value) << c.power << " x " << c.level;
}

TEST(BillBoardsTest, PreviousAndNextWrapAround)
{
    TNode_BillBoards node;
    EditedTransform gizmo;
    node.SetEditContext(&gizmo);
    node.SelectNext();
    EXPECT_EQ(node.selectedBillboard, -1); // nothing to select

    node.billboards = {{1, 2, 3, 1, 1}, {4, 5, 6, 1, 1}, {7, 8, 9, 1, 1}};
    node.SelectPrevious();
    EXPECT_EQ(node.selectedBillboard, 2); // from none: the last
    EXPECT_TRUE(gizmo.enabled);
    EXPECT_FLOAT_EQ(gizmo.position.x, 7.0f);
    node.SelectNext();
    EXPECT_EQ(node.selectedBillboard, 0); // past the last: the first
    node.SelectPrevious();
    EXPECT_EQ(node.selectedBillboard, 2); // below the first: the last
    node.selectedBillboard = -1;
    node.SelectNext();
    EXPECT_EQ(node.selectedBillboard, 0); // from none: the first

    // Dragging the gizmo moves the selected square only.
    gizmo.position = {10.0f, 11.0f, 12.0f};
    node.PullEditorTransform();
    EXPECT_FLOAT_EQ(node.billboards[0].z, 12.0f);
    EXPECT_FLOAT_EQ(node.billboards[1].z, 6.0f);

    // Deleting the selection selects nothing and disables the gizmo.
    node.DeleteBillboard();
    EXPECT_EQ(node.billboards.size(), 2u);
    EXPECT_EQ(node.selectedBillboard, -1);
    EXPECT_FALSE(gizmo.enabled);
    node.DeleteBillboard(); // nothing selected: nothing removed
    EXPECT_EQ(node.billboards.size(), 2u);
}

TEST(BillBoardsTest, PickingTakesTheNearerOfTwoOverlappingSquares)
{
    TNode_BillBoards node;
    // Camera at the origin looking along +z.
    const Matrix m = MakeProjection();
    node.billboards = {{0.0f, 0.0f, 20.0f, 2.0f, 1.0f}, {0.1f, 0.0f, 10.0f, 2.0f, 1.0f}, {0.0f, 0.0f, 5.0f, 0.1f, 1.0f}};
    // The centre hits all three; the third is nearest.
    EXPECT_EQ(node.PickBillboard(0.5f, 0.5f, m), 2);
    // Off the small one, the two large ones overlap: the nearer (index 1) wins whatever the order.
    EXPECT_EQ(node.PickBillboard(0.53f, 0.5f, m), 1);
    std::swap(node.billboards[0], node.billboards[1]);
    EXPECT_EQ(node.PickBillboard(0.53f, 0.5f, m), 0);
    // Far outside every square, and behind the camera: nothing.
    EXPECT_EQ(node.PickBillboard(0.99f, 0.01f, m), -1);
    node.billboards = {{0.0f, 0.0f, -5.0f, 2.0f, 1.0f}};
    EXPECT_EQ(node.PickBillboard(0.5f, 0.5f, m), -1);
}

TEST(DirectionLightTest, DirectionIsDownTurnedByTheRotation)
{
    TNode_DirectionLight light;
    Vector3 d = light.Direction();
    EXPECT_FLOAT_EQ(d.y, -1.0f);
    light.rotation = MatrixRotationZ(1.5707964f);
    d = light.Direction();
    EXPECT_NEAR(d.x, 1.0f, 1e-6f);
    EXPECT_NEAR(d.y, 0.0f, 1e-6f);
}

} // namespace
} // namespace voxra
