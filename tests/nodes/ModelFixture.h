// Set-up shared by the model tests: a headless device of a chosen size with the states the
// editors draw models with (no culling or depth test, point sampling), the process managers
// emptied around each test, a temporary working directory holding the project's shaders, and
// message boxes recorded instead of shown.
#pragma once
#include "anim/AnimGraph.h"
#include "platform/MessageBox.h"
#include "render/BufferPool.h"
#include "render/Mesh.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "scene/Scene.h"
#include "support/HeadlessDevice.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace voxra::modeltest {

class ModelFixture : public ::testing::Test {
protected:
    explicit ModelFixture(int size = 64) : size(size) {}

    void SetUp() override
    {
        using namespace platform;
        headless = std::make_unique<testsupport::HeadlessDevice>(size, size);
        ASSERT_TRUE(headless->Ok());
        ResetManagers();
        SetMessageBoxHandler([this](const std::string& text, const std::string&, uint32_t) {
            boxes.push_back(text);
            return int(IDOK);
        });
        RenderDevice& d = GetRenderDevice();
        GetTextureManager().Init(d.BackBufferFormat(), headless->Window());
        GetBufferPool().Init(headless->Window());
        GetMeshManager().Init(headless->Window());
        d.SetRenderState(RS_ZENABLE, 0);
        d.SetRenderState(RS_LIGHTING, 0);
        d.SetRenderState(RS_CULLMODE, CULL_NONE);
        d.SetRenderState(RS_ALPHAFUNC, CMP_GREATEREQUAL);
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        for (uint32_t s = 0; s < 2; ++s) {
            d.SetSamplerState(s, SAMP_MINFILTER, TEXF_POINT);
            d.SetSamplerState(s, SAMP_MAGFILTER, TEXF_POINT);
            d.SetSamplerState(s, SAMP_MIPFILTER, TEXF_NONE);
        }
        d.SetView(Matrix());
        d.SetProjection(MakeProjection());
        std::filesystem::create_directories(dir / "Data/Meshes");
        std::filesystem::copy(testpaths::SourceDir() / "data", dir / "Data", std::filesystem::copy_options::recursive);
        GetShaderManager().Init(headless->Window());
    }

    void TearDown() override
    {
        GetScene().Stop();
        GetScene().Clear();
        ResetManagers();
        SetMessageBoxHandler({});
    }

    static void ResetManagers()
    {
        GetMeshManager().ResetForTests();
        GetShaderManager().ResetForTests();
        GetTextureManager().ResetForTests();
        GetBufferPool().ResetForTests();
        GetAnimGraphCache().ResetForTests();
    }

    // The back buffer after clearing it to `background` and drawing.
    template <class Draw> std::vector<uint32_t> Snapshot(Draw draw, uint32_t background = 0xFF000000u)
    {
        GetRenderDevice().Clear(0, nullptr, platform::CLEAR_TARGET | platform::CLEAR_ZBUFFER, background, 1.0f, 0);
        draw();
        std::vector<uint32_t> pixels = headless->ReadTarget();
        for (uint32_t& p : pixels)
            p |= 0xFF000000u;
        return pixels;
    }

    int size;
    std::unique_ptr<testsupport::HeadlessDevice> headless;
    testsupport::TempDir dir{true};
    std::vector<std::string> boxes;
};

} // namespace voxra::modeltest
