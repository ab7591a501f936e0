// The gallery: one small scene per node type of the lights, sky, sun, fade and billboards,
// drawn headless with the project's own Data (generated sky, sun sprites, icon meshes) for a
// person to look at. Each picture must show something besides its background; with
// VOXRA_GALLERY_DIR set (scripts/gallery.sh) each is also written there as PNG.
#include "app/ICore.h"
#include "nodes/TNode_AmbientLight.h"
#include "nodes/TNode_BillBoards.h"
#include "nodes/TNode_DirectionLight.h"
#include "nodes/TNode_Fade.h"
#include "nodes/TNode_GFX_PL_Flare.h"
#include "nodes/TNode_Model.h"
#include "nodes/TNode_PointLight.h"
#include "nodes/TNode_SkyBox.h"
#include "nodes/TNode_Sun.h"
#include "platform/MessageBox.h"
#include "render/BufferPool.h"
#include "render/Mesh.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "scene/Registry.h"
#include "scene/Scene.h"
#include "support/HeadlessDevice.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace nodedraw {
namespace {

using namespace voxra;
using namespace voxra::platform;

// Each picture is read back at this size, and ReadTarget must return exactly kWidth times kHeight
// pixels.
constexpr int kWidth = 320, kHeight = 240;
// Every frame in Shoot is cleared to this colour.
constexpr uint32_t kBackground = 0xFF2B4442u; // the editor's clear colour

// The fixture sets up a headless device, a temporary Data folder copied from the source tree, and
// the texture, buffer, mesh and shader managers bound to the headless window. TearDown undoes
// this, releasing the device last.
class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless = std::make_unique<testsupport::HeadlessDevice>(kWidth, kHeight);
        ASSERT_TRUE(headless->Ok());
        // Reset runs here as well as in TearDown, so each test starts with an empty, stopped
        // scene, a default camera and reset managers, whatever ran before it.
        Reset();
        dir = std::make_unique<testsupport::TempDir>(true);
        std::filesystem::create_directory(dir->Path() / "Data");
        // Only the source data folders that exist are copied, so a missing one is skipped rather
        // than making the copy fail.
        for (const char* folder : {"Shaders", "Textures", "Editor"})
            if (std::filesystem::exists(testpaths::SourceDir() / "data" / folder))
                std::filesystem::copy(testpaths::SourceDir() / "data" / folder, dir->Path() / "Data" / folder,
                                      std::filesystem::copy_options::recursive);
        // The model's mesh: the editor's sphere.
        std::filesystem::create_directories(dir->Path() / "Data" / "Meshes");
        // This copy depends on the Editor folder having been copied above; without it,
        // std::filesystem::copy throws and the test errors out.
        std::filesystem::copy(dir->Path() / "Data" / "Editor" / "Meshes" / "Sphere.EMD",
                              dir->Path() / "Data" / "Meshes" / "ball.emd");
        // Every message box is answered with IDOK at once, so no test waits on a dialog.
        SetMessageBoxHandler([](const std::string&, const std::string&, uint32_t) { return int(IDOK); });
        RenderDevice& d = GetRenderDevice();
        // The texture manager is given the device's back-buffer format; all four managers are
        // bound to the headless window.
        GetTextureManager().Init(d.BackBufferFormat(), headless->Window());
        GetBufferPool().Init(headless->Window());
        GetMeshManager().Init(headless->Window());
        GetShaderManager().Init(headless->Window());
        SetupEditorRenderStates();
        d.SetProjection(MakeProjection());
        d.SetRenderState(RS_ZENABLE, 1);
        d.SetRenderState(RS_CULLMODE, CULL_CCW);
        // An empty VOXRA_GALLERY_DIR counts as unset, so no PNG files are written.
        const char* out = std::getenv("VOXRA_GALLERY_DIR");
        if (out && *out)
            outDir = out;
    }

    void TearDown() override
    {
        Reset();
        // The empty function removes the handler installed in SetUp before the temporary folder
        // and the device go away.
        SetMessageBoxHandler({});
        dir.reset();
        headless.reset();
    }

    static void Reset()
    {
        // The scene is stopped before it is cleared, and the managers are reset only after the
        // scene no longer holds any nodes.
        GetScene().Stop();
        GetScene().Clear();
        SceneCamera = {};
        GetMeshManager().ResetForTests();
        GetShaderManager().ResetForTests();
        GetTextureManager().ResetForTests();
        GetBufferPool().ResetForTests();
    }

    // Camera at eye, turned by yaw (degrees, 90 = +z) and pitch.
    static void Camera(Vector3 eye, float yaw, float pitch)
    {
        // SceneCameraDirection is derived from SceneCamera, so the camera must be set before the
        // look direction is read; the view keeps +y as up.
        SceneCamera = {eye.x, eye.y, eye.z, yaw, pitch};
        Vector3 look = SceneCameraDirection();
        GetRenderDevice().SetView(MatrixLookAtLH(eye, eye + look, {0.0f, 1.0f, 0.0f}));
    }

    // The node is appended to the scene even when it is not a T; in that case, or when CreateNode
    // gives null, the returned pointer is null.
    template <class T> T* Add(const char* type)
    {
        TNode* node = CreateNode(type);
        GetScene().SceneObjects().push_back(node);
        return dynamic_cast<T*>(node);
    }

    // A modifier has to be both attached to its node and listed in the node's modifiers; Attach
    // does both steps.
    TNode_GFX* Attach(TNode& node, const char* type)
    {
        TNode_GFX* gfx = CreateGfx(type);
        gfx->AttachTo(node);
        node.modifiers.push_back(gfx);
        return gfx;
    }

    TNode_SkyBox* Sky()
    {
        auto* sky = Add<TNode_SkyBox>("SkyBox");
        // Side indices 0 to 5 take front, back, right, left, up and down, in that order.
        const char* names[6] = {"day_front.jpg", "day_back.jpg", "day_right.jpg",
                                "day_left.jpg",  "day_up.jpg",   "day_down.jpg"};
        for (int i = 0; i < 6; ++i)
            sky->SetSide(i, names[i]);
        return sky;
    }

    TNode_Model* Ball(Vector3 at, float size)
    {
        auto* model = Add<TNode_Model>("Model");
        model->SetMeshFile("ball.emd");
        model->position = at;
        model->scale = {size, size, size};
        model->dirtyCount = 2;
        // Each ball is given the per-pixel lighting modifier, under its type name as spelled, so
        // the lights in a scene shade it.
        Attach(*model, "DynamicLghting");
        return model;
    }

    // Draws the scene as the programs do (updates, then the render queue), checks that it is
    // not only background and writes it out when asked.
    void Shoot(const char* name, bool running, int frames = 2)
    {
        Scene& scene = GetScene();
        // A running scene is started for the shot; with running false, the scene is drawn as the
        // editor shows it.
        if (running)
            scene.Start();
        RenderDevice& d = GetRenderDevice();
        for (int i = 0; i < frames; ++i) {
            // The first update has a step of 0, and each later one 0.05 s. With three frames, 0.1
            // s of scene time passes.
            scene.Update(i == 0 ? 0.0f : 0.05f);
            d.Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
            // The blend states are set again before each render, to source alpha over one, because
            // Render may change them.
            d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
            d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
            scene.Render();
        }
        std::vector<uint32_t> argb = headless->ReadTarget();
        ASSERT_EQ(argb.size(), size_t(kWidth) * kHeight);
        std::set<uint32_t> colours;
        for (uint32_t p : argb)
            colours.insert(p | 0xFF000000u);
        EXPECT_GT(colours.size(), 8u) << name << " shows next to nothing";
        if (!outDir.empty()) {
            std::vector<uint8_t> rgb;
            rgb.reserve(argb.size() * 3);
            for (uint32_t p : argb) {
                // Each ARGB word gives its red, green and blue bytes in that order, from bits 16,
                // 8 and 0; alpha is dropped.
                rgb.push_back(uint8_t(p >> 16));
                rgb.push_back(uint8_t(p >> 8));
                rgb.push_back(uint8_t(p));
            }
            std::string path = outDir + "/" + name + ".png";
            // Rows are kWidth times 3 bytes with no padding; a failed write is reported with its
            // path.
            EXPECT_TRUE(stbi_write_png(path.c_str(), kWidth, kHeight, 3, rgb.data(), kWidth * 3)) << path;
        }
        // The scene is stopped only when Shoot started it.
        if (running)
            scene.Stop();
    }

    std::unique_ptr<testsupport::HeadlessDevice> headless;
    std::unique_ptr<testsupport::TempDir> dir;
    std::string outDir;
};

TEST_F(GalleryTest, SkyBox)
{
    Sky();
    Camera({0.0f, 2.0f, 0.0f}, 60.0f, 12.0f);
    Shoot("skybox", true);
}

TEST_F(GalleryTest, Sun)
{
    Sky();
    auto* sun = Add<TNode_Sun>("Sun");
    // Up and ahead, a little to the right of where the camera looks.
    sun->rotation = MatrixRotationX(1.2f) * MatrixRotationY(0.25f);
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 12.0f);
    Shoot("sun", true, 3);
}

TEST_F(GalleryTest, AmbientLight)
{
    Sky();
    Ball({-1.0f, 0.0f, 7.0f}, 0.9f);
    Ball({1.0f, 0.0f, 7.0f}, 0.9f)->R = 0.3f;
    auto* ambient = Add<TNode_AmbientLight>("AmbientLight");
    ambient->R = 0.2f, ambient->G = 0.35f, ambient->B = 0.6f;
    ambient->position = {0.0f, 1.3f, 6.0f};
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
    Shoot("ambient_light", false); // in the editor, so the lantern icon shows
}

TEST_F(GalleryTest, DirectionLight)
{
    Sky();
    Ball({0.0f, 0.0f, 6.0f}, 1.0f);
    // Lights sit where their icons show beside the model, not at the camera.
    Add<TNode_AmbientLight>("AmbientLight")->position = {-1.6f, 1.1f, 5.0f};
    auto* sunlight = Add<TNode_DirectionLight>("DirectionLight");
    sunlight->rotation = MatrixRotationZ(0.6f) * MatrixRotationX(-0.4f);
    sunlight->position = {1.6f, 1.1f, 5.0f};
    sunlight->R = 1.0f, sunlight->G = 0.9f, sunlight->B = 0.7f;
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
    Shoot("direction_light", false);
}

TEST_F(GalleryTest, PointLight)
{
    Sky();
    Ball({0.0f, 0.0f, 6.0f}, 1.0f);
    auto* ambient = Add<TNode_AmbientLight>("AmbientLight");
    ambient->R = 0.1f;
    ambient->position = {-1.6f, 1.1f, 5.0f};
    auto* lamp = Add<TNode_PointLight>("PointLight");
    lamp->position = {1.5f, 0.8f, 4.8f};
    lamp->Radius = 4.0f;
    lamp->R = 1.0f, lamp->G = 0.45f, lamp->B = 0.2f;
    lamp->SetSelected(true); // its range circles
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
    Shoot("point_light", false);
}

TEST_F(GalleryTest, PerPixelLighting)
{
    Sky();
    for (int i = 0; i < 3; ++i)
        Ball({float(i - 1) * 2.0f, 0.0f, 7.0f}, 0.8f);
    Add<TNode_AmbientLight>("AmbientLight")->B = 0.3f;
    auto* direction = Add<TNode_DirectionLight>("DirectionLight");
    direction->rotation = MatrixRotationX(-0.5f);
    direction->R = direction->G = direction->B = 0.5f;
    auto* red = Add<TNode_PointLight>("PointLight");
    // Each point light has two of its channels lowered to 0.2, so red and green each tint their
    // own side of the row.
    red->position = {-2.0f, 1.0f, 5.5f}, red->G = red->B = 0.2f, red->Radius = 4.0f;
    auto* green = Add<TNode_PointLight>("PointLight");
    green->position = {2.0f, -1.0f, 5.5f}, green->R = green->B = 0.2f, green->Radius = 4.0f;
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
    Shoot("per_pixel_lighting", true);
}

TEST_F(GalleryTest, Flare)
{
    Sky();
    Ball({0.0f, -0.5f, 8.0f}, 1.0f);
    auto* lamp = Add<TNode_PointLight>("PointLight");
    lamp->position = {0.0f, 1.2f, 6.5f};
    lamp->R = 1.0f, lamp->G = 0.8f, lamp->B = 0.5f;
    Attach(*lamp, "PtL Flare");
    auto* hidden = Add<TNode_PointLight>("PointLight");
    hidden->position = {0.0f, -0.5f, 10.0f}; // behind the ball: its flare stays dark
    Attach(*hidden, "PtL Flare");
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
    Shoot("flare", true, 3);
}

TEST_F(GalleryTest, Fade)
{
    Sky();
    auto* fade = Add<TNode_Fade>("Fade");
    fade->R = 1.0f, fade->G = 0.2f, fade->B = 0.1f;
    GetScene().Start();
    // The fade has to be started after the scene is running, so that Shoot's updates advance it.
    fade->Command("appear", 1, "0.2");
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 5.0f);
    // Halfway in: two 0.05 s steps of a 0.2 s fade.
    Shoot("fade", true, 3);
}

TEST_F(GalleryTest, BillBoards)
{
    Sky();
    auto* boards = Add<TNode_BillBoards>("BillBoards");
    for (int i = 0; i < 12; ++i) {
        // Twelve boards, 0.52 rad apart, go about once around an ellipse 3 wide and 1.5 tall.
        // Their depths run 8 to 11, repeating every four, and their power 0.4 to 1.0, repeating
        // every seven.
        float a = float(i) * 0.52f;
        boards->billboards.push_back({std::cos(a) * 3.0f, std::sin(a) * 1.5f, 8.0f + float(i % 4), 1.2f,
                                      0.4f + 0.1f * float(i % 7)});
    }
    // The vertex buffer is sized again after the list of boards has changed.
    boards->ResizeBuffer();
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
    Shoot("billboards", true);
}

} // namespace
} // namespace nodedraw
