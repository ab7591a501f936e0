// Shared set-up for drawing the scene's node types on the headless device: the resource
// fixture's device and managers, the project's shaders, marker meshes written with our EMD
// writer, a camera, and an empty scene around each test.
#pragma once
#include "render/ResourceFixture.h"

#include "render/EmdWriter.h"
#include "scene/Registry.h"
#include "scene/Scene.h"

namespace nodedraw {

using namespace voxra;
using namespace voxra::platform;

class NodeDrawTest : public rendertest::ResourceTest {
protected:
    void SetUp() override
    {
        ResourceTest::SetUp();
        if (HasFatalFailure())
            return;
        ResetScene();
        CopyProjectData("Shaders");
        GetShaderManager().Init(headless->Window());
        // The icon and occlusion meshes the node types load.
        WriteMesh("Editor/Meshes/Sphere.emd", MakeSphereEmd(0.5f, 8, 12, ""));
        WriteMesh("Editor/Meshes/arrow.EMD", MakeSphereEmd(0.5f, 8, 12, ""));
        WriteMesh("Editor/Meshes/Lamp.EMD", MakeSphereEmd(0.3f, 6, 8, ""));
        WriteMesh("Editor/Meshes/fonar.EMD", MakeSphereEmd(0.3f, 6, 8, ""));
        LookFrom({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        GetRenderDevice().SetProjection(MakeProjection());
        GetRenderDevice().SetWorld(Matrix());
    }

    void TearDown() override
    {
        ResetScene();
        ResourceTest::TearDown();
    }

    static void ResetScene()
    {
        GetScene().Stop();
        GetScene().Clear();
        SceneCamera = {};
    }

    void WriteMesh(const std::string& relative, const EmdDocument& document)
    {
        std::filesystem::create_directories(Data(relative).parent_path());
        ASSERT_TRUE(WriteEmdFile(Data(relative).string(), document));
    }

    // Sets the device's view and the scene camera's position.
    static void LookFrom(Vector3 eye, Vector3 at)
    {
        GetRenderDevice().SetView(MatrixLookAtLH(eye, at, {0.0f, 1.0f, 0.0f}));
        SceneCamera.xc = eye.x;
        SceneCamera.yc = eye.y;
        SceneCamera.zc = eye.z;
    }

    // Depth tested and culled as scenes draw.
    static void SceneStates()
    {
        RenderDevice& d = GetRenderDevice();
        d.SetRenderState(RS_ZENABLE, 1);
        d.SetRenderState(RS_ZWRITEENABLE, 1);
        d.SetRenderState(RS_CULLMODE, CULL_CCW);
    }

    template <class T> T* Create(const char* type)
    {
        TNode* node = CreateNode(type);
        GetScene().SceneObjects().push_back(node);
        return dynamic_cast<T*>(node);
    }

    static uint8_t Red(uint32_t c) { return uint8_t(c >> 16); }
    static uint8_t Green(uint32_t c) { return uint8_t(c >> 8); }
    static uint8_t Blue(uint32_t c) { return uint8_t(c); }
};

} // namespace nodedraw
