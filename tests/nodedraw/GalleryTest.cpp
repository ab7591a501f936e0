// The gallery: one small scene per node type that draws (models, particle emitters, track
// paths, lights, sky, sun, fade, billboards), drawn headless with the project's own Data
// (generated sky, sun sprites, particle textures, icon meshes) and models imported from
// assimp-testmodels when installed, for a person to look at. Each picture must show something
// besides its background; with VOXRA_GALLERY_DIR set (scripts/gallery.sh) each is also written
// there as PNG. The GUI toolkit's picture comes from tests/gui/GuiPixelTest.cpp.
#include "anim/AnimGraph.h"
#include "app/ICore.h"
#include "nodes/TNode_AmbientLight.h"
#include "nodes/TNode_BillBoards.h"
#include "nodes/TNode_DirectionLight.h"
#include "nodes/TNode_Fade.h"
#include "nodes/TNode_GFX_PL_Flare.h"
#include "nodes/TNode_Model.h"
#include "nodes/TNode_CameraTrack.h"
#include "nodes/TNode_ParticaleBoxEmmiter.h"
#include "nodes/TNode_ParticaleEmmiter.h"
#include "nodes/TNode_ParticaleModelBoxEmmiter.h"
#include "nodes/TNode_ParticaleModelEmmiter.h"
#include "nodes/TNode_PointLight.h"
#include "nodes/TNode_Track.h"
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
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace nodedraw {
namespace {

using namespace voxra;
using namespace voxra::platform;

constexpr int kWidth = 320, kHeight = 240;
constexpr uint32_t kBackground = 0xFF2B4442u; // the editor's clear colour

class GalleryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless = std::make_unique<testsupport::HeadlessDevice>(kWidth, kHeight);
        ASSERT_TRUE(headless->Ok());
        Reset();
        dir = std::make_unique<testsupport::TempDir>(true);
        std::filesystem::create_directory(dir->Path() / "Data");
        for (const char* folder : {"Shaders", "Textures", "Editor"})
            if (std::filesystem::exists(testpaths::SourceDir() / "data" / folder))
                std::filesystem::copy(testpaths::SourceDir() / "data" / folder, dir->Path() / "Data" / folder,
                                      std::filesystem::copy_options::recursive);
        // The model's mesh: the editor's sphere.
        std::filesystem::create_directories(dir->Path() / "Data" / "Meshes");
        std::filesystem::copy(dir->Path() / "Data" / "Editor" / "Meshes" / "Sphere.EMD",
                              dir->Path() / "Data" / "Meshes" / "ball.emd");
        SetMessageBoxHandler([](const std::string&, const std::string&, uint32_t) { return int(IDOK); });
        Fresh();
        const char* out = std::getenv("VOXRA_GALLERY_DIR");
        if (out && *out)
            outDir = out;
    }

    // An empty scene on managers ready to load, for the next picture.
    void Fresh()
    {
        Reset();
        RenderDevice& d = GetRenderDevice();
        GetTextureManager().Init(d.BackBufferFormat(), headless->Window());
        GetBufferPool().Init(headless->Window());
        GetMeshManager().Init(headless->Window());
        GetShaderManager().Init(headless->Window());
        SetupEditorRenderStates();
        d.SetProjection(MakeProjection());
        d.SetRenderState(RS_ZENABLE, 1);
        d.SetRenderState(RS_CULLMODE, CULL_CCW);
    }

    void TearDown() override
    {
        Reset();
        SetMessageBoxHandler({});
        dir.reset();
        headless.reset();
    }

    static void Reset()
    {
        GetScene().Stop();
        GetScene().Clear();
        SceneCamera = {};
        GetMeshManager().ResetForTests();
        GetShaderManager().ResetForTests();
        GetTextureManager().ResetForTests();
        GetBufferPool().ResetForTests();
        GetAnimGraphCache().ResetForTests();
    }

    // Camera at eye, turned by yaw (degrees, 90 = +z) and pitch.
    static void Camera(Vector3 eye, float yaw, float pitch)
    {
        SceneCamera = {eye.x, eye.y, eye.z, yaw, pitch};
        Vector3 look = SceneCameraDirection();
        GetRenderDevice().SetView(MatrixLookAtLH(eye, eye + look, {0.0f, 1.0f, 0.0f}));
    }

    template <class T> T* Add(const char* type)
    {
        TNode* node = CreateNode(type);
        GetScene().SceneObjects().push_back(node);
        return dynamic_cast<T*>(node);
    }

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
        Attach(*model, "DynamicLghting");
        return model;
    }

    // Imports a model of assimp-testmodels with voxra-import into Data; empty when the package
    // is absent, the reason otherwise when the import failed.
    std::string Import(const char* relative, bool& absent)
    {
        std::filesystem::path model = std::filesystem::path("/usr/share/assimp/models") / relative;
        absent = !std::filesystem::exists(model);
        if (absent)
            return {};
        int status = testsupport::RunProgram(testpaths::BinDir() / "voxra-import", {model.string()}, dir->Path(),
                                             dir->Path() / "import.log", std::chrono::seconds(300));
        return status == 0 ? std::string() : testsupport::ReadFile(dir->Path() / "import.log");
    }

    // A white ambient light and a light from the upper left, so models show their textures.
    void Daylight()
    {
        auto* ambient = Add<TNode_AmbientLight>("AmbientLight");
        ambient->R = ambient->G = ambient->B = 0.35f;
        ambient->position = {0.0f, 50.0f, 0.0f}; // its icon out of sight
        auto* sunlight = Add<TNode_DirectionLight>("DirectionLight");
        sunlight->rotation = MatrixRotationZ(0.6f) * MatrixRotationX(-0.4f);
        sunlight->position = {0.0f, 50.0f, 0.0f};
    }

    // An emitter of the given type with fast, dense bursts, `size` its box.
    template <class T> T* Emitter(const char* type, Vector3 at, Vector3 size = {1.0f, 1.0f, 1.0f})
    {
        auto* e = Add<T>(type);
        e->position = at;
        e->scale = size;
        e->settings.TimeToSpawn = 0.1f;
        e->settings.NumPerSpawn = 12;
        e->settings.MinSpeed = 1.0f;
        e->settings.MaxSpeed = 2.0f;
        e->settings.MinTimeLife = e->settings.MaxTimeLife = 2.0f;
        e->dirtyCount = 2;
        return e;
    }

    // Pixels that are not the background.
    static size_t Drawn(const std::vector<uint32_t>& argb)
    {
        size_t n = 0;
        for (uint32_t p : argb)
            n += (p | 0xFF000000u) != kBackground;
        return n;
    }

    // Draws the scene as the programs do (updates, then the render queue), checks that it is
    // not only background, writes it out when asked and returns it.
    // Line drawings have few colours: `colours` is the least number expected.
    std::vector<uint32_t> Shoot(const char* name, bool running, int frames = 2, size_t colours = 9)
    {
        Scene& scene = GetScene();
        if (running)
            scene.Start();
        RenderDevice& d = GetRenderDevice();
        for (int i = 0; i < frames; ++i) {
            scene.Update(i == 0 ? 0.0f : 0.05f);
            d.Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kBackground, 1.0f, 0);
            d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
            d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
            scene.Render();
        }
        std::vector<uint32_t> argb = headless->ReadTarget();
        EXPECT_EQ(argb.size(), size_t(kWidth) * kHeight);
        if (argb.size() != size_t(kWidth) * kHeight)
            return {};
        std::set<uint32_t> seen;
        for (uint32_t p : argb)
            seen.insert(p | 0xFF000000u);
        EXPECT_GE(seen.size(), colours) << name << " shows next to nothing";
        if (!outDir.empty()) {
            std::vector<uint8_t> rgb;
            rgb.reserve(argb.size() * 3);
            for (uint32_t p : argb) {
                rgb.push_back(uint8_t(p >> 16));
                rgb.push_back(uint8_t(p >> 8));
                rgb.push_back(uint8_t(p));
            }
            std::string path = outDir + "/" + name + ".png";
            EXPECT_TRUE(stbi_write_png(path.c_str(), kWidth, kHeight, 3, rgb.data(), kWidth * 3)) << path;
        }
        if (running)
            scene.Stop();
        return argb;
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
        float a = float(i) * 0.52f;
        boards->billboards.push_back({std::cos(a) * 3.0f, std::sin(a) * 1.5f, 8.0f + float(i % 4), 1.2f,
                                      0.4f + 0.1f * float(i % 7)});
    }
    boards->ResizeBuffer();
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
    Shoot("billboards", true);
}

TEST_F(GalleryTest, Model)
{
    bool absent = false;
    std::string failure = Import("Collada/duck.dae", absent);
    if (absent)
        GTEST_SKIP() << "assimp-testmodels is not installed: no duck for the model picture";
    ASSERT_EQ(failure, "");
    Daylight();
    auto* duck = Add<TNode_Model>("Model");
    duck->SetMeshFile("duck.emd");
    ASSERT_NE(duck->GetMesh(), nullptr);
    duck->position = {0.0f, -0.1f, 5.0f};
    duck->rotation = MatrixRotationY(2.4f);
    duck->dirtyCount = 2;
    Attach(*duck, "DynamicLghting");
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
    std::vector<uint32_t> argb = Shoot("model", false);
    EXPECT_GT(Drawn(argb), argb.size() / 10) << "the duck covers a good part of the picture";
    // Its texture is mostly yellow: most drawn pixels have red and green well above blue.
    size_t yellow = 0;
    for (uint32_t p : argb) {
        int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
        yellow += r > 120 && g > 100 && b + 60 < g;
    }
    EXPECT_GT(yellow, Drawn(argb) / 2);
}

TEST_F(GalleryTest, AnimatedModel)
{
    bool absent = false;
    std::string failure = Import("X/Testwuson.X", absent);
    if (absent)
        GTEST_SKIP() << "assimp-testmodels is not installed: no walking character for the picture";
    ASSERT_EQ(failure, "");
    Daylight();
    auto* walker = Add<TNode_Model>("Model");
    walker->SetMeshFile("Testwuson.emd");
    ASSERT_TRUE(walker->SetAnimGraphFile("Testwuson.eap"));
    ASSERT_NE(walker->GetAnimGraph(), nullptr);
    walker->rotation = MatrixRotationY(1.5707964f);
    walker->position = {0.0f, 0.0f, 4.0f};
    walker->dirtyCount = 2;
    Attach(*walker, "DynamicLghting"); // it has no texture: shading shows its shape
    TAnimGraph& graph = *walker->GetAnimGraph();
    int walk = graph.FindNode("Wuson_Walk");
    ASSERT_GE(walk, 0);
    graph.Play(walk);
    graph.time = 900; // mid-stride
    Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
    std::vector<uint32_t> argb = Shoot("model_animated", false);
    EXPECT_GT(Drawn(argb), 2000u);
}

// One picture per particle emitter type: a second of bursts, seen from the side.
TEST_F(GalleryTest, ParticleEmitters)
{
    struct Case {
        const char* picture;
        const char* type;
        const char* resource; // texture, or the name of the Model node drawn per particle
        bool box;
    };
    const Case cases[] = {
        {"particles_point", "ParticaleEmmiter", "particle.jpg", false},
        {"particles_box", "ParticaleBoxEmmiter", "snowflake.jpg", true},
        {"particles_model", "ParticaleModelEmmiter", "Ball", false},
        {"particles_model_box", "ParticaleModelBoxEmmiter", "Ball", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        Fresh();
        Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
        bool models = std::strncmp(c.type, "ParticaleModel", 14) == 0;
        if (models) {
            Daylight();
            // The model the particles copy, standing below the emitter.
            TNode_Model* ball = Ball({0.0f, -1.6f, 8.0f}, 0.12f);
            ball->SetName(c.resource);
            ball->G = 0.55f, ball->B = 0.15f; // orange, to tell the copies from the lights
        }
        auto* e = Emitter<ParticleEmitter>(c.type, {0.0f, 0.0f, 8.0f}, c.box ? Vector3{4.0f, 0.5f, 1.0f} : Vector3{1.0f, 1.0f, 1.0f});
        ASSERT_NE(e, nullptr);
        std::strncpy(e->ResourceName(), c.resource, kEmitterNameSize - 1);
        std::vector<uint32_t> argb = Shoot(c.picture, true, 21);
        EXPECT_GT(e->liveCount, 20);
        EXPECT_GT(Drawn(argb), 1500u);
        if (auto* m = dynamic_cast<ModelParticleEmitter*>(e)) {
            EXPECT_GT(m->drawnCount, 20u) << "each live particle drawn as the model";
        }
    }
}

// A selected Track and CameraTrack draw their curve (white) and handles (yellow), the camera
// track also the line to its anchor's look-at point (red), as the editor shows them.
TEST_F(GalleryTest, TrackPaths)
{
    struct Case {
        const char* picture;
        const char* type;
        bool camera;
    };
    for (const Case& c : {Case{"track", "Track", false}, Case{"camera_track", "CameraTrack", true}}) {
        SCOPED_TRACE(c.picture);
        Fresh();
        Camera({0.0f, 0.0f, 0.0f}, 90.0f, 0.0f);
        TNode* node = Add<TNode>(c.type);
        TrackPath& path = c.camera ? dynamic_cast<TNode_CameraTrack&>(*node).path : dynamic_cast<TNode_Track&>(*node).path;
        // Two segments: a hump and a dip across the view, handles off the curve.
        const float xyz[7][3] = {{-3, 0, 9}, {-2.5f, 2, 11}, {-1, 2, 11}, {0, 0, 10}, {1, -2, 9}, {2.5f, -1, 8}, {3, 0.5f, 9}};
        path.points.clear();
        for (const auto& p : xyz) {
            PathPoint point;
            point.SetPosition({p[0], p[1], p[2]});
            path.points.push_back(point);
        }
        if (c.camera) {
            PathPoint& anchor = path.points[3];
            anchor.UseTPoint = true;
            anchor.tx = 0.0f, anchor.ty = 2.5f, anchor.tz = 12.0f;
        }
        path.Rebuild();
        node->SetSelected(true);
        std::vector<uint32_t> argb = Shoot(c.picture, false, 2, c.camera ? 4 : 3);
        size_t white = 0, yellow = 0, red = 0;
        for (uint32_t p : argb) {
            int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
            white += r > 240 && g > 240 && b > 240;
            yellow += r > 240 && g > 240 && b < 120;
            red += r > 240 && g < 120 && b < 120;
        }
        EXPECT_GT(white, 200u) << "the curve";
        EXPECT_GT(yellow, 40u) << "the handles";
        if (c.camera)
            EXPECT_GT(red, 20u) << "the look-at line";
        else
            EXPECT_EQ(red, 0u);
    }
}

} // namespace
} // namespace nodedraw
