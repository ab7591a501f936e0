// Shared set-up for the rendering-resource tests: a headless device, the process managers
// emptied and initialised around each test, a temporary working directory holding a Data
// folder, recorded message boxes, and small writers for picture files.
#pragma once
#include "app/ICore.h"
#include "platform/MessageBox.h"
#include "render/BufferPool.h"
#include "render/ImageLoader.h"
#include "render/Mesh.h"
#include "render/RenderDevice.h"
#include "render/ResourcePath.h"
#include "render/Screen2D.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "support/HeadlessDevice.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace rendertest {

using namespace voxra;
using namespace voxra::platform;

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A solid picture of w x h in one ARGB colour.
inline std::vector<uint32_t> Solid(int w, int h, uint32_t argb) { return std::vector<uint32_t>(size_t(w) * h, argb); }

// Uncompressed 32-bit TGA; rows are written top first or, like most painting programs do,
// bottom first with the origin flag saying so.
inline std::vector<uint8_t> MakeTga(int w, int h, const std::vector<uint32_t>& argb, bool topLeftOrigin)
{
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = uint8_t(w);
    out[13] = uint8_t(w >> 8);
    out[14] = uint8_t(h);
    out[15] = uint8_t(h >> 8);
    out[16] = 32;
    out[17] = uint8_t(0x08 | (topLeftOrigin ? 0x20 : 0));
    for (int row = 0; row < h; ++row) {
        int y = topLeftOrigin ? row : h - 1 - row;
        for (int x = 0; x < w; ++x) {
            uint32_t p = argb[size_t(y) * w + x];
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
            out.push_back(uint8_t(p >> 24));
        }
    }
    return out;
}

inline void AppendBytes(void* context, void* data, int size)
{
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* p = static_cast<uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

inline std::vector<uint8_t> ToRgba(const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> rgba;
    for (uint32_t p : argb) {
        rgba.push_back(uint8_t(p >> 16));
        rgba.push_back(uint8_t(p >> 8));
        rgba.push_back(uint8_t(p));
        rgba.push_back(uint8_t(p >> 24));
    }
    return rgba;
}

// "bmp", "png" or "jpg" through stb_image_write (BMP and JPG drop the alpha).
inline std::vector<uint8_t> MakePicture(const char* kind, int w, int h, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> rgba = ToRgba(argb);
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgb.insert(rgb.end(), rgba.begin() + long(i), rgba.begin() + long(i) + 3);
    if (std::strcmp(kind, "bmp") == 0)
        stbi_write_bmp_to_func(AppendBytes, &out, w, h, 3, rgb.data());
    else if (std::strcmp(kind, "png") == 0)
        stbi_write_png_to_func(AppendBytes, &out, w, h, 4, rgba.data(), w * 4);
    else
        stbi_write_jpg_to_func(AppendBytes, &out, w, h, 3, rgb.data(), 95);
    return out;
}

// A DDS of DXT blocks (one level) made with our own encoder.
inline std::vector<uint8_t> MakeDds(Format format, int w, int h, const std::vector<uint32_t>& argb)
{
    std::vector<uint8_t> out(128, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, MakeFourCC('D', 'D', 'S', ' '));
    put(4, 124);
    put(8, 0x1007);
    put(12, uint32_t(h));
    put(16, uint32_t(w));
    put(76, 32);
    put(80, 0x4);
    put(84, uint32_t(format));
    put(108, 0x1000);
    int bw = (w + 3) / 4, bh = (h + 3) / 4;
    std::vector<uint8_t> block(DxtBlockBytes(format));
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            uint32_t px[16];
            for (int i = 0; i < 16; ++i) {
                int x = std::min(bx * 4 + i % 4, w - 1), y = std::min(by * 4 + i / 4, h - 1);
                px[i] = argb[size_t(y) * w + x];
            }
            EncodeDxtBlock(format, px, block.data());
            out.insert(out.end(), block.begin(), block.end());
        }
    return out;
}

struct RecordedBox {
    std::string text, caption;
    uint32_t flags;
};

// Each test: a fresh 64 x 64 device, managers emptied and initialised, a temporary working
// directory, message boxes recorded instead of shown.
class ResourceTest : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        headless = std::make_unique<testsupport::HeadlessDevice>(kSize, kSize);
        ASSERT_TRUE(headless->Ok());
        ResetManagers();
        dir = std::make_unique<testsupport::TempDir>(true);
        SetMessageBoxHandler([this](const std::string& text, const std::string& caption, uint32_t flags) {
            boxes.push_back({text, caption, flags});
            return int(IDOK);
        });
        RenderDevice& d = GetRenderDevice();
        GetTextureManager().Init(d.BackBufferFormat(), headless->Window());
        GetBufferPool().Init(headless->Window());
        GetMeshManager().Init(headless->Window());
        SetTestRenderStates();
    }

    // The editors' states with no culling, no depth test and point sampling, set as a host sets
    // its states after creating or resetting the device.
    static void SetTestRenderStates()
    {
        RenderDevice& d = GetRenderDevice();
        SetupEditorRenderStates();
        d.SetRenderState(RS_CULLMODE, CULL_NONE);
        d.SetRenderState(RS_ZENABLE, 0);
        for (uint32_t s = 0; s < 2; ++s) {
            d.SetSamplerState(s, SAMP_MINFILTER, TEXF_POINT);
            d.SetSamplerState(s, SAMP_MAGFILTER, TEXF_POINT);
            d.SetSamplerState(s, SAMP_MIPFILTER, TEXF_NONE);
        }
    }

    void TearDown() override
    {
        ResetManagers();
        SetResourceArchive(MediaArchive{});
        SetMessageBoxHandler({});
        dir.reset();
        headless.reset();
    }

    static void ResetManagers()
    {
        GetMeshManager().ResetForTests();
        GetShaderManager().ResetForTests();
        GetTextureManager().ResetForTests();
        GetBufferPool().ResetForTests();
    }

    std::filesystem::path Data(const std::string& relative) const { return dir->Path() / "Data" / relative; }

    // Copies files of the project's own data folder into the test's Data folder.
    void CopyProjectData(const std::string& relative) const
    {
        std::filesystem::path from = testpaths::SourceDir() / "data" / relative;
        std::filesystem::create_directories(Data(relative).parent_path());
        std::filesystem::copy(from, Data(relative),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    void Clear(uint32_t color = 0xFF000000u)
    {
        GetRenderDevice().Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, color, 1.0f, 0);
    }

    // Draws the entry bound on stage 0 over a screen rectangle (viewport units), untinted.
    void DrawScreenTexture(int textureIndex, float x = 0.0f, float y = 0.0f, float w = 1.0f, float h = 1.0f)
    {
        if (quad < 0) {
            ASSERT_TRUE(CreateScreenBuffer(quad, 4));
        }
        GetTextureManager().Bind(0, textureIndex);
        WriteQuad(quad, x, y, w, h, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
        DrawQuad(quad);
    }

    uint32_t Pixel(int x, int y) const { return headless->Pixel(x, y) | 0xFF000000u; }

    std::unique_ptr<testsupport::HeadlessDevice> headless;
    std::unique_ptr<testsupport::TempDir> dir;
    std::vector<RecordedBox> boxes;
    int quad = -1;
};

// Expects a colour within `tolerance` per channel.
#define EXPECT_COLOR_NEAR(actual, expected, tolerance)                                                               \
    EXPECT_LE(testsupport::ColorDistance((actual), (expected)), (tolerance))                                          \
        << std::hex << "actual 0x" << (actual) << " expected 0x" << (expected)

} // namespace rendertest
