// The toolkit drawn on the headless EGL device with our own skin and font: a window with a
// button, a slider and an edit box against a golden picture of ours (set
// VOXRA_UPDATE_GOLDEN=1 to rewrite it; VOXRA_GALLERY_DIR also gets a copy), and the batching
// that keeps a frame to a few draws.
#include "GuiFixture.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "render/TextureManager.h"
#include "support/HeadlessDevice.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <stb/stb_image_write.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace guitest {
namespace {

using namespace voxra::platform;

// The headless target's size in pixels. Widget coordinates in the descriptions below are in a 1024
// by 768 space, as the spot checks' divisions show. The pixel count check and the PNG row stride
// (kWidth * 3) both follow from these two constants.
constexpr int kWidth = 640, kHeight = 480;

class GuiPixelTest : public ::testing::Test {
protected:
    // The order matters. The headless device must exist and report Ok before any manager is
    // initialised against its window. The two managers are reset before Init so that textures and
    // buffers from an earlier test do not carry over. The GUI is created last, once the render and
    // sampler states it draws with are in place.
    void SetUp() override
    {
        headless = std::make_unique<testsupport::HeadlessDevice>(kWidth, kHeight);
        ASSERT_TRUE(headless->Ok());
        // The GUI data directory from the source tree is copied under Data/GUI in a fresh
        // temporary directory.
        dir = std::make_unique<testsupport::TempDir>(true);
        std::filesystem::create_directories(dir->Path() / "Data");
        std::filesystem::copy(testpaths::SourceDir() / "data" / "GUI", dir->Path() / "Data" / "GUI",
                              std::filesystem::copy_options::recursive);
        GetTextureManager().ResetForTests();
        GetBufferPool().ResetForTests();
        GetTextureManager().Init(GetRenderDevice().BackBufferFormat(), headless->Window());
        GetBufferPool().Init(headless->Window());
        RenderDevice& d = GetRenderDevice();
        // No culling, and linear, clamped, unmipped sampling on stages 0 and 1. These are set here
        // so that every run rasterises the skin the same way the golden was made.
        d.SetRenderState(RS_CULLMODE, CULL_NONE);
        for (uint32_t s = 0; s < 2; ++s) {
            d.SetSamplerState(s, SAMP_MINFILTER, TEXF_LINEAR);
            d.SetSamplerState(s, SAMP_MAGFILTER, TEXF_LINEAR);
            d.SetSamplerState(s, SAMP_MIPFILTER, TEXF_NONE);
            d.SetSamplerState(s, SAMP_ADDRESSU, TADDRESS_CLAMP);
            d.SetSamplerState(s, SAMP_ADDRESSV, TADDRESS_CLAMP);
        }
        gui = std::make_unique<GUI_Manager>();
        gui->Init(true);
    }
    // Teardown runs in the reverse of SetUp's order: the GUI before the managers it drew through,
    // the managers before the temporary directory, and the device last.
    void TearDown() override
    {
        gui.reset();
        GetTextureManager().ResetForTests();
        GetBufferPool().ResetForTests();
        dir.reset();
        headless.reset();
    }

    std::unique_ptr<testsupport::HeadlessDevice> headless;
    std::unique_ptr<testsupport::TempDir> dir;
    std::unique_ptr<GUI_Manager> gui;
};

// Draws a small window and checks it two ways. First it compares against the stored golden
// picture. Then it makes spot checks of known colours that hold even when the golden is rewritten.
TEST_F(GuiPixelTest, WindowWithButtonSliderAndEditBoxMatchesTheGolden)
{
    // The loaded skin must have exactly the number of elements the widgets use, or the picture
    // would be judged against the wrong art.
    ASSERT_EQ(gui->skin->ElementCount(), SkinElementsUsed);
    // The window sits at (32, 32) and is 960 by 704 in the 1024 by 768 space. Each child's
    // position is relative to the window.
    gui->ParseWindows("Window IDW_Demo 32 32 960 704 \"Light settings\" begin\n"
                      "  Static IDS_Label 24 40 300 40 0 0 0 \"Brightness\"\n"
                      "  Slider IDS_Bright 24 100 560 20 \"\"\n"
                      "  EditBox IDE_Name 24 190 560 44 \"Sun lamp 2\"\n"
                      "  Button IDB_Apply 24 280 240 60 1 0 \"Apply\"\n"
                      "end\n");
    // Any parse problem stops the test here, before a half-built window reaches the golden
    // comparison.
    ASSERT_TRUE(gui->LoadProblems().empty());
    gui->ShowByName("IDW_Demo", true);
    gui->SetValueByName("IDS_Bright", 60);
    // Apply is given the focus so that the golden shows the focused button look.
    gui->SetFocusByName("IDB_Apply", true);

    RenderDevice& d = GetRenderDevice();
    // The clear colour 0xFF2B3040 is also the colour expected at the backdrop spot check, which
    // lies outside the window.
    d.Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF2B3040u, 1.0f, 0);
    d.BeginScene();
    int draws = gui->Render();
    d.EndScene();
    // Render returns its draw count. Four or fewer means the skin quads and the text were each
    // batched rather than drawn per widget.
    EXPECT_LE(draws, 4) << "skin and text in one stretch each";
    // ReadTarget returns one packed 32-bit value per pixel, so the size must be exactly 640 * 480
    // = 307200.
    std::vector<uint32_t> pixels = headless->ReadTarget();
    ASSERT_EQ(pixels.size(), size_t(kWidth) * kHeight);
    std::vector<uint8_t> rgb;
    // Each packed pixel is split into R, G and B by shifting right 16, 8 and 0, and the top byte
    // is dropped. For example, 0xFF2B3040 becomes 2B, 30, 40.
    for (uint32_t p : pixels) {
        rgb.push_back(uint8_t(p >> 16));
        rgb.push_back(uint8_t(p >> 8));
        rgb.push_back(uint8_t(p));
    }
    // scripts/gallery.sh collects this picture beside the node types' own.
    if (const char* gallery = std::getenv("VOXRA_GALLERY_DIR"); gallery && *gallery) {
        // The gallery copy is written only when the variable is set and not empty.
        std::string path = std::string(gallery) + "/gui_window.png";
        EXPECT_TRUE(stbi_write_png(path.c_str(), kWidth, kHeight, 3, rgb.data(), kWidth * 3)) << path;
    }
    std::filesystem::path golden = testpaths::SourceDir() / "tests" / "gui" / "golden" / "window.png";
    // Any value of VOXRA_UPDATE_GOLDEN, even an empty one, rewrites the golden before it is read
    // back. The comparison that follows then checks the picture against itself.
    if (std::getenv("VOXRA_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(golden.parent_path());
        ASSERT_TRUE(stbi_write_png(golden.string().c_str(), kWidth, kHeight, 3, rgb.data(), kWidth * 3));
    }
    int w = 0, h = 0, n = 0;
    // Asking stbi_load for 3 components returns RGB whatever the file holds. The file's own
    // channel count goes into n.
    stbi_uc* expected = stbi_load(golden.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(expected, nullptr) << golden;
    ASSERT_EQ(w, kWidth);
    ASSERT_EQ(h, kHeight);
    // Small differences between rasterisers are allowed; a moved or missing piece is not.
    int off = 0, worst = 0;
    // Counts every channel that differs by more than 24 and keeps the worst difference, which
    // appears only in the failure message.
    for (size_t i = 0; i < rgb.size(); ++i) {
        int diff = std::abs(int(rgb[i]) - int(expected[i]));
        worst = std::max(worst, diff);
        off += diff > 24;
    }
    stbi_image_free(expected);
    // The limit is one channel in 500. Here that is 640 * 480 * 3 / 500 = 1843 channels.
    EXPECT_LE(off, int(rgb.size() / 500)) << "channels off by more than 24; worst " << worst;

    // Spot checks that do not depend on the golden: the window body, the slider's filled
    // accent, the edit box's white field, and the backdrop outside the window.
    auto at = [&](float x, float y) { return pixels[size_t(y * kHeight) * kWidth + size_t(x * kWidth)] | 0xFF000000u; };
    // at() takes fractions of the target. The row is y * 480 and the column is x * 640. The OR
    // with 0xFF000000 makes alpha opaque so that the distance ignores it. For example, (0.01,
    // 0.01) reads pixel (6, 4), which is left of the window's x of 32/1024.
    EXPECT_LE(testsupport::ColorDistance(at(0.01f, 0.01f), 0xFF2B3040u), 2);
    EXPECT_LE(testsupport::ColorDistance(at(0.9f, 0.8f), 0xFFF4F5F8u), 6);
    // Window y, plus 32, plus the slider's 100, plus 3, all over 768, gives 167/768 = 0.2174.
    // Adding 0.0085 gives 0.2259, which is row 108.
    float sliderY = (32 + 32 + 100 + 3) / 768.0f + 0.0085f;
    // (32 + 6 + 24 + 40) / 1024 = 102/1024, which is column 63. At value 60 this point lies in the
    // filled part of the slider, so the accent colour is expected within a distance of 40.
    EXPECT_LE(testsupport::ColorDistance(at((32 + 6 + 24 + 40) / 1024.0f, sliderY), 0xFF4F6BEDu), 40);
    // 562/1024 and 276/768 land at column 351, row 172, inside the edit box's white field.
    EXPECT_LE(testsupport::ColorDistance(at((32 + 6 + 24 + 500) / 1024.0f, (32 + 32 + 190 + 22) / 768.0f), 0xFFFFFFFFu), 6);
}

// Builds 300 widgets in a grid 10 wide, 100 apart and 24 high. The last one, i = 299, sits at
// (910, 736). The kinds cycle button, slider, edit box, static by i % 4, and each is named W
// followed by i.
TEST_F(GuiPixelTest, ThreeHundredWidgetsCostAHandfulOfDraws)
{
    std::string text = "Window IDW_Big 0 0 1024 768 \"Big\" begin\n";
    for (int i = 0; i < 300; ++i) {
        int x = 10 + (i % 10) * 100, y = 40 + (i / 10) * 24;
        const char* kinds[4] = {"Button %s %d %d 90 20 1 0 \"Button\"", "Slider %s %d %d 90 20 \"\"",
                                "EditBox %s %d %d 90 20 \"12.5\"", "Static %s %d %d 90 20 0 1 0 \"Label\""};
        char line[160];
        // The kind's format string takes the name and the position. 160 bytes holds the longest
        // line these formats produce.
        std::snprintf(line, sizeof line, kinds[i % 4], ("W" + std::to_string(i)).c_str(), x, y);
        text += std::string(line) + "\n";
    }
    text += "end\n";
    gui->ParseWindows(text);
    gui->ShowByName("IDW_Big", true);
    // All 300 must land as direct children of the window, with none dropped by the parser.
    EXPECT_EQ(gui->CountChildrenByName("IDW_Big"), 300);
    GetRenderDevice().BeginScene();
    int draws = gui->Render();
    GetRenderDevice().EndScene();
    // More than 1500 quads means over 5 per widget, yet the draw count stays at 4 or fewer. The
    // batcher merges them regardless of widget count.
    EXPECT_GT(gui->skin->batcher.LastQuads(), 1500);
    EXPECT_LE(draws, 4);
}

} // namespace
} // namespace guitest
