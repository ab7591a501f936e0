// A running scene flown by the saver controller, rendered headless as the saver renders it: the
// view built from the scene camera after every update. The camera and the model on its track
// are checked against positions this test works out on its own from the Bezier points (de
// Casteljau and a fine arc-length table), and two snapshots show the model and a landmark where
// that camera puts them. Also: a selected path drawn as lines in the editor.
#include "ModelFixture.h"
#include "NodeTestScene.h"

#include "core/Random.h"
#include "nodes/TNode_CameraTrack.h"
#include "nodes/TNode_GFX_Track.h"
#include "nodes/TNode_Model.h"
#include "nodes/TNode_SaverController.h"
#include "nodes/TNode_Track.h"
#include "render/BufferPool.h"
#include "render/EmdWriter.h"
#include "render/RenderDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace voxra::nodetest {
namespace {

using namespace voxra::platform;

constexpr int kSize = 128;
constexpr uint32_t kBackground = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;

using Controls = std::array<Vector3, 4>;

// de Casteljau at parameter s from the start anchor (s = 0) to the end anchor (s = 1).
Vector3 Casteljau(const Controls& c, double s)
{
    auto lerp = [](Vector3 a, Vector3 b, double f) {
        return Vector3{float(a.x + (b.x - a.x) * f), float(a.y + (b.y - a.y) * f), float(a.z + (b.z - a.z) * f)};
    };
    Vector3 a = lerp(c[0], c[1], s), b = lerp(c[1], c[2], s), d = lerp(c[2], c[3], s);
    Vector3 e = lerp(a, b, s), f = lerp(b, d, s);
    return lerp(e, f, s);
}

// The point `distance` along the curve, from 20000 chords.
Vector3 AlongCurve(const Controls& c, double distance, Vector3* tangent = nullptr)
{
    constexpr int kSteps = 20000;
    double walked = 0.0;
    Vector3 previous = c[0];
    double s = 1.0;
    for (int i = 1; i <= kSteps; ++i) {
        Vector3 next = Casteljau(c, double(i) / kSteps);
        double chord = Vec3Length(next - previous);
        if (walked + chord >= distance) {
            s = (i - 1 + (distance - walked) / chord) / kSteps;
            break;
        }
        walked += chord;
        previous = next;
    }
    if (tangent)
        *tangent = Vec3Normalize(Casteljau(c, s + 1e-4) - Casteljau(c, s));
    return Casteljau(c, s);
}

struct Camera {
    Vector3 eye;
    Vector3 direction;
};

// Where a world point lands on the image for this camera, as the saver's view (eye looking
// along the direction, up +y) and the track's FOV projection put it.
bool ToPixel(const Camera& camera, float fov, Vector3 world, float& px, float& py)
{
    Matrix view = MatrixLookAtLH(camera.eye, camera.eye + camera.direction, {0, 1, 0});
    Matrix projection;
    projection._11 = 1.0f / std::tan(fov * 0.017453292f * 0.5f);
    projection._22 = 1.0f / std::tan(fov * 0.01308997f * 0.5f);
    projection._33 = 1.0001666f;
    projection._34 = 1.0f;
    projection._43 = -0.0500083f;
    projection._44 = 1.0f;
    Vector4 clip = Vec3Transform(world, view * projection);
    if (clip.w <= 0.0f)
        return false;
    px = (clip.x / clip.w + 1.0f) * 0.5f * kSize;
    py = (1.0f - clip.y / clip.w) * 0.5f * kSize;
    return true;
}

class TrackFlightTest : public modeltest::ModelFixture {
protected:
    TrackFlightTest() : ModelFixture(kSize) {}
    void SetUp() override
    {
        ModelFixture::SetUp();
        srand(1);
        SceneCamera = {};
        ASSERT_TRUE(WriteEmdFile((dir / "Data/Meshes/box.emd").string(), MakeBoxEmd(3, 3, 3, "")));
    }
    static TNode* AddObject(const char* type, const char* name) { return AddSceneNode(type, name); }

    // The landmark is drawn with the fixed stages: the diffuse colour, no shaders.
    static void PlainStates()
    {
        RenderDevice& d = GetRenderDevice();
        d.Device()->SetVertexShader(nullptr);
        d.Device()->SetPixelShader(nullptr);
        d.SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        d.SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
        d.SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
        d.SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
        d.SetRenderState(RS_ALPHABLENDENABLE, 0);
        d.SetTexture(0, nullptr);
        d.SetWorld(Matrix());
    }

    TNode_CameraTrack* AddCameraTrack(const char* name, const Controls& c)
    {
        auto* t = static_cast<TNode_CameraTrack*>(AddObject("CameraTrack", name));
        t->path.points.clear();
        for (Vector3 p : c) {
            PathPoint point;
            point.SetPosition(p);
            point.Speed = 1.0f;    // 10 units a second
            point.RotSpeed = 2.0f; // turns at once in 0.05-second frames
            t->path.points.push_back(point);
        }
        t->FOV = 60.0f;
        t->path.Rebuild();
        return t;
    }

    // A flat square of half-size h facing the x axis, centred on `at`.
    void DrawSquare(Vector3 at, float h, uint32_t color)
    {
        BufferPool& pool = GetBufferPool();
        if (square < 0) {
            ASSERT_TRUE(pool.CreateVertexBuffer(square, FormatLit, 6));
        }
        auto* v = static_cast<VertexLit*>(pool.LockVertices(square));
        ASSERT_NE(v, nullptr);
        const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 6; ++i)
            v[i] = VertexLit{at.x, at.y + corners[i][1] * h, at.z + corners[i][0] * h, -1, 0, 0, color, 0, 0};
        pool.UnlockVertices(square);
        pool.BindVertices(0, square);
        GetRenderDevice().DrawPrimitive(PT_TRIANGLELIST, 0, 2);
    }

    // One frame as the saver makes it: update, view from the scene camera, draw. A red square
    // stands far ahead as a landmark; the scene draws the model.
    void Frame(float seconds)
    {
        RenderDevice& d = GetRenderDevice();
        GetScene().Update(seconds);
        Vector3 eye{SceneCamera.xc, SceneCamera.yc, SceneCamera.zc};
        d.SetView(MatrixLookAtLH(eye, eye + SceneCameraDirection(), {0, 1, 0}));
        d.Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
        d.BeginScene();
        PlainStates();
        DrawSquare({70, 0, 0}, 3, kRed);
        GetScene().Render();
        d.EndScene();
    }

    int square = -1;
};

TEST_F(TrackFlightTest, TheCameraFollowsTheTracksAndTheModelItsPath)
{
    const Controls low{{{0, 0, 0}, {10, 0, 3}, {20, 0, -3}, {30, 0, 0}}};
    const Controls high{{{0, 6, 1}, {10, 6, -2}, {20, 6, 2}, {30, 6, 1}}};
    const Controls rockPath{{{55, -8, 6}, {55, -3, 6}, {55, 3, 6}, {55, 8, 6}}};
    AddCameraTrack("Low", low);
    AddCameraTrack("High", high);
    auto* path = static_cast<TNode_Track*>(AddObject("Track", "RockPath"));
    path->path.points.clear();
    for (Vector3 p : rockPath) {
        PathPoint point;
        point.SetPosition(p);
        path->path.points.push_back(point); // Speed 2: 20 units a second
    }
    path->path.Rebuild();
    auto* rock = static_cast<TNode_Model*>(AddObject("Model", "Rock"));
    rock->SetMeshFile("box.emd");
    rock->R = 0.0f;
    rock->B = 0.0f;
    rock->position = {50, 0, 0};
    auto* follow = static_cast<TNode_GFX_Track*>(CreateGfx("Track"));
    follow->AttachTo(*rock);
    rock->modifiers.push_back(follow);
    CopyName(follow->TrackName, "RockPath");
    auto* controller = static_cast<TNode_SaverController*>(AddObject("SaverController", "Controller"));

    GetScene().Start();
    ASSERT_EQ(controller->playlist.size(), 2u);
    const bool lowFirst = controller->playlist[0]->path.points[0].y == 0.0f;
    const Controls& flown = lowFirst ? low : high;

    struct Shot {
        float seconds; // since the start
        std::vector<uint32_t> pixels;
        Camera camera;
        Vector3 rock;
    } shots[] = {{0.5f, {}, {}, {}}, {1.5f, {}, {}, {}}};
    float now = 0.0f;
    for (Shot& shot : shots) {
        while (now + 0.05f <= shot.seconds + 1e-4f) {
            now += 0.05f;
            Frame(0.05f);
        }
        Vector3 tangent;
        Vector3 eye = AlongCurve(flown, 10.0 * shot.seconds, &tangent);
        shot.camera = {eye, tangent};
        // 20 units a second round a straight path 16 long.
        shot.rock = AlongCurve(rockPath, std::fmod(20.0 * shot.seconds, 16.0));
        // The engine walks 150 chords per segment; within a hundredth of a unit of the fine walk.
        EXPECT_NEAR(SceneCamera.xc, eye.x, 0.01f) << shot.seconds;
        EXPECT_NEAR(SceneCamera.yc, eye.y, 0.01f) << shot.seconds;
        EXPECT_NEAR(SceneCamera.zc, eye.z, 0.01f) << shot.seconds;
        Vector3 looking = SceneCameraDirection();
        EXPECT_NEAR(Vec3Dot(looking, tangent), 1.0f, 1e-4f) << "facing along the curve";
        EXPECT_NEAR(rock->position.y, shot.rock.y, 0.01f) << shot.seconds;
        EXPECT_NEAR(rock->position.x, 55.0f, 0.01f);
        shot.pixels = headless->ReadTarget();
        ASSERT_EQ(shot.pixels.size(), size_t(kSize * kSize));
    }

    for (const Shot& shot : shots) {
        struct Mark {
            Vector3 at;
            uint32_t color;
        } marks[] = {{{70, 0, 0}, kRed}, {shot.rock, kGreen}};
        for (const Mark& m : marks) {
            float px = 0, py = 0;
            ASSERT_TRUE(ToPixel(shot.camera, 60.0f, m.at, px, py));
            ASSERT_TRUE(px >= 2 && px < kSize - 2 && py >= 2 && py < kSize - 2) << px << ", " << py;
            uint32_t seen = shot.pixels[size_t(int(py)) * kSize + size_t(int(px))];
            EXPECT_LE(testsupport::ColorDistance(seen, m.color), 2)
                << std::hex << seen << std::dec << " at " << px << ", " << py << " after " << shot.seconds << " s";
        }
    }
    // The two snapshots differ: the camera moved on and the model went up its path.
    int changed = 0;
    for (size_t i = 0; i < shots[0].pixels.size(); ++i)
        changed += (shots[0].pixels[i] & 0xFFFFFF) != (shots[1].pixels[i] & 0xFFFFFF);
    EXPECT_GT(changed, 50);

    GetScene().Stop();
    EXPECT_EQ(rock->position.x, 50.0f) << "the model is back where it stood";
}

TEST_F(TrackFlightTest, ASelectedPathIsDrawnAsLinesInTheEditor)
{
    auto* track = static_cast<TNode_Track*>(AddObject("Track", "Path"));
    track->path.points.clear();
    for (int k = 0; k < 4; ++k) {
        PathPoint p;
        p.SetPosition({-6.0f + 4.0f * float(k), 0.0f, 10.0f});
        track->path.points.push_back(p);
    }
    track->path.Rebuild();
    RenderDevice& d = GetRenderDevice();
    d.SetView(Matrix());
    d.SetProjection(MakeProjection());
    PlainStates();
    auto whiteInMiddleRows = [&] {
        d.Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
        d.BeginScene();
        GetScene().Render();
        d.EndScene();
        int white = 0;
        for (int y = kSize / 2 - 2; y <= kSize / 2 + 1; ++y)
            white += testsupport::ColorDistance(headless->Pixel(kSize / 2, y), 0xFFFFFFFFu) <= 2;
        return white;
    };
    EXPECT_EQ(whiteInMiddleRows(), 0) << "an unselected path is not drawn";
    track->SetSelected(true);
    EXPECT_GE(whiteInMiddleRows(), 1) << "the curve crosses the middle of the image";
    GetScene().Start();
    EXPECT_EQ(whiteInMiddleRows(), 0) << "nor while the scene runs";
}

} // namespace
} // namespace voxra::nodetest
