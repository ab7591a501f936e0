// The texture table: sharing, warnings, the format chosen per file type, picture orientation,
// the size retry, animated lists (timing, damaged lists, a list naming itself), created
// textures and render targets, and release/recreate around a reset. Pixels are read back
// from the headless device.
#include "ResourceFixture.h"
#include "app/EngineServices.h"

#include <cmath>

namespace rendertest {
namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// 8 x 8: the top four rows red, the bottom four blue (block-aligned, so DXT keeps it exact).
std::vector<uint32_t> TopRedBottomBlue(uint32_t alpha = 0xFF000000u)
{
    std::vector<uint32_t> p(64);
    for (int i = 0; i < 64; ++i)
        p[size_t(i)] = ((i / 8) < 4 ? 0x00FF0000u : 0x000000FFu) | alpha;
    return p;
}

class TextureTest : public ResourceTest {
protected:
    void Tga(const std::string& relative, uint32_t argb, int w = 4, int h = 4)
    {
        WriteBytes(Data(relative), MakeTga(w, h, Solid(w, h, argb), true));
    }
    // The colour an entry draws with at the middle of the target.
    uint32_t Drawn(int index)
    {
        Clear();
        DrawScreenTexture(index);
        return Pixel(32, 32);
    }
};

TEST_F(TextureTest, SharesEntriesByNameAndFolderByteForByte)
{
    TextureManager& tm = GetTextureManager();
    EXPECT_EQ(tm.LoadTexture("none", "Data\\Textures\\").index, -1);
    EXPECT_EQ(tm.LoadTexture("", "Data\\Textures\\").index, -1);
    EXPECT_EQ(tm.EntryCount(), 0);

    Tga("Textures/a.tga", kRed);
    Tga("Other/a.tga", kGreen);
    TextureRef first = tm.LoadTexture("a.tga", "Data\\Textures\\");
    TextureRef other = tm.LoadTexture("a.tga", "Data\\Other\\");
    ASSERT_GE(first.index, 0);
    ASSERT_GE(other.index, 0);
    EXPECT_NE(first.index, other.index);
    EXPECT_STREQ(first.name, "a.tga");
    EXPECT_STREQ(first.folder, "Data\\Textures\\");

    // Shared: the file is not read again (it is gone now) and the entry is the same.
    std::filesystem::remove(Data("Textures/a.tga"));
    EXPECT_EQ(tm.LoadTexture("a.tga", "Data\\Textures\\").index, first.index);
    // Another spelling of the folder is another entry; the file is missing for it.
    TextureRef spelt = tm.LoadTexture("a.tga", "Data/Textures/");
    EXPECT_NE(spelt.index, first.index);
    EXPECT_FALSE(tm.Entry(spelt.index)->loaded);
    EXPECT_COLOR_NEAR(Drawn(first.index), kRed, 0);
    EXPECT_COLOR_NEAR(Drawn(other.index), kGreen, 0);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(TextureTest, MissingOrBrokenTexturesWarnOnceAndDrawWhite)
{
    TextureManager& tm = GetTextureManager();
    WriteText(Data("Textures/broken.bmp"), "BM this is not a picture");
    TextureRef missing = tm.LoadTexture("missing.bmp", "Data\\Textures\\");
    TextureRef again = tm.LoadTexture("missing.bmp", "Data\\Textures\\");
    TextureRef broken = tm.LoadTexture("broken.bmp", "Data\\Textures\\");
    EXPECT_EQ(missing.index, again.index);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Texture missing.bmp not loaded. There why some objects will be white color.");
    EXPECT_EQ(boxes[0].caption, "Warning!");
    EXPECT_EQ(boxes[0].flags, uint32_t(MB_ICONWARNING));
    EXPECT_EQ(boxes[1].text, "Texture broken.bmp not loaded. There why some objects will be white color.");
    EXPECT_COLOR_NEAR(Drawn(broken.index), kWhite, 0);

    // Once the file exists, the entry that failed loads in its own slot.
    Tga("Textures/missing.bmp", kGreen);
    TextureRef later = tm.LoadTexture("missing.bmp", "Data\\Textures\\");
    EXPECT_EQ(later.index, missing.index);
    EXPECT_TRUE(tm.Entry(later.index)->loaded);
    EXPECT_COLOR_NEAR(Drawn(later.index), kGreen, 0);

    tm.Quiet = true;
    tm.LoadTexture("quiet.bmp", "Data\\Textures\\");
    EXPECT_EQ(boxes.size(), 2u);
}

// The target format by file name, and every reader's rows coming out top first.
TEST_F(TextureTest, FormatFollowsTheNameAndPicturesKeepTheirOrientation)
{
    TextureManager& tm = GetTextureManager();
    ASSERT_TRUE(tm.DxtAvailable);
    ASSERT_EQ(tm.dxtFormat, FMT_DXT5);
    std::vector<uint32_t> picture = TopRedBottomBlue();
    std::vector<uint32_t> translucent = TopRedBottomBlue(0x80000000u);
    WriteBytes(Data("T/p.bmp"), MakePicture("bmp", 8, 8, picture));
    WriteBytes(Data("T/p.png"), MakePicture("png", 8, 8, translucent));
    WriteBytes(Data("T/p.jpg"), MakePicture("jpg", 8, 8, picture));
    WriteBytes(Data("T/top.tga"), MakeTga(8, 8, translucent, true));
    WriteBytes(Data("T/bottom.tga"), MakeTga(8, 8, translucent, false));
    WriteBytes(Data("T/d1.dds"), MakeDds(FMT_DXT1, 8, 8, picture));
    WriteBytes(Data("T/d5.dds"), MakeDds(FMT_DXT5, 8, 8, translucent));

    struct Case {
        const char* name;
        bool compression;
        Format expected;
        int tolerance;
    };
    const Case cases[] = {
        {"p.bmp", true, FMT_DXT5, 8},          {"p.bmp", false, FMT_X8R8G8B8, 0},
        {"p.png", true, FMT_DXT5, 8},          {"p.png", false, FMT_A8R8G8B8, 0},
        {"p.jpg", false, FMT_X8R8G8B8, 40},    {"top.tga", true, FMT_A8R8G8B8, 0},
        {"bottom.tga", true, FMT_A8R8G8B8, 0}, {"d1.dds", true, FMT_DXT1, 8},
        {"d5.dds", true, FMT_DXT5, 8},
    };
    for (const Case& c : cases) {
        tm.CompressionAllowed = c.compression;
        TextureRef ref = tm.LoadTexture(c.name, "Data\\T\\", false);
        ASSERT_GE(ref.index, 0);
        Texture* t = tm.CurrentTexture(ref.index);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->GetFormat(), c.expected) << c.name;
        EXPECT_EQ(t->LevelCount(), c.expected == FMT_DXT1 || std::string(c.name) == "d5.dds" ? 1u : 4u) << c.name;
        Clear();
        DrawScreenTexture(ref.index);
        EXPECT_COLOR_NEAR(Pixel(32, 8), kRed, c.tolerance) << c.name;
        EXPECT_COLOR_NEAR(Pixel(32, 56), kBlue, c.tolerance) << c.name;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TextureTest, TooLargeForTheDeviceLoadsInTheRetryAt256)
{
    TextureManager& tm = GetTextureManager();
    int wide = int(tm.MaxTextureWidth) + 4;
    WriteBytes(Data("T/wide.tga"), MakeTga(wide, 2, Solid(wide, 2, kGreen), true));
    TextureRef ref = tm.LoadTexture("wide.tga", "Data\\T\\");
    ASSERT_GE(ref.index, 0);
    Texture* t = tm.CurrentTexture(ref.index);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width(), 256u);
    EXPECT_EQ(t->Height(), 256u);
    EXPECT_EQ(t->GetFormat(), tm.fallbackFormat);
    EXPECT_COLOR_NEAR(Drawn(ref.index), kGreen, 8);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TextureTest, AnimatedListShowsEachFrameForItsDuration)
{
    TextureManager& tm = GetTextureManager();
    Tga("T/A.tga", kRed);
    Tga("T/B.tga", kGreen);
    WriteText(Data("T/anim.ifl"), "A.tga 0.5\r\nB.tga 0.25\r\n");
    TextureRef anim = tm.LoadTexture("anim.ifl", "Data\\T\\");
    ASSERT_GE(anim.index, 0);
    EXPECT_EQ(tm.Entry(anim.index)->kind, int(TextureKindAnimated));
    ASSERT_EQ(tm.Entry(anim.index)->frames.size(), 2u);

    // Steps of an eighth of a second are exact in floats: A for [0, 0.5), B for [0.5, 0.75).
    const uint32_t expected[] = {kRed, kRed, kRed, kRed, kGreen, kGreen, kRed, kRed, kRed};
    for (int step = 0; step < 9; ++step) {
        EXPECT_COLOR_NEAR(Drawn(anim.index), expected[step], 0) << "at " << step * 0.125f << " s";
        tm.Animate(0.125f);
    }
}

TEST_F(TextureTest, DamagedListsLoadWhatTheyCanWithoutLooping)
{
    TextureManager& tm = GetTextureManager();
    Tga("T/A.tga", kRed);
    Tga("T/B.tga", kGreen);
    struct Case {
        const char* name;
        std::string text;
        std::vector<float> durations;
        std::vector<bool> loaded;
    };
    const std::vector<Case> cases = {
        {"self.ifl", "self.ifl 0.5\r\nA.tga 0.5\r\n", {0.5f, 0.5f}, {false, true}},
        {"x.ifl", "y.ifl 1\r\nB.tga 1", {1.0f, 1.0f}, {false, true}},
        {"y.ifl", "x.ifl 1\r\n", {1.0f}, {false}},
        {"noend.ifl", "A.tga 0.5\r\nB.tga 0.25", {0.5f, 0.25f}, {true, true}},
        {"lf.ifl", "A.tga\t0.5\nB.tga   0.25\n\n", {0.5f, 0.25f}, {true, true}},
        {"junk.ifl", "A.tga -5\r\nB.tga abc\r\nA.tga nan\r\nB.tga", {0.0f, 0.0f, 0.0f}, {true, true, true}},
        {"nul.ifl", std::string("A.tga 0.5\0B.tga 1", 17), {0.5f}, {true}},
        {"empty.ifl", "", {}, {}},
    };
    for (const Case& c : cases)
        WriteText(Data(std::string("T/") + c.name), c.text);
    for (const Case& c : cases) {
        TextureRef ref = tm.LoadTexture(c.name, "Data\\T\\");
        const TextureEntry* e = tm.Entry(ref.index);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_TRUE(e->loaded) << c.name;
        ASSERT_EQ(e->frames.size(), c.durations.size()) << c.name;
        for (size_t i = 0; i < c.durations.size(); ++i) {
            EXPECT_EQ(e->frames[i].duration, c.durations[i]) << c.name << " frame " << i;
            EXPECT_EQ(e->frames[i].ref.index >= 0, c.loaded[i]) << c.name << " frame " << i;
        }
    }
    // A list whose durations sum to 0 never moves from its first frame.
    TextureRef still = tm.LoadTexture("junk.ifl", "Data\\T\\");
    tm.Animate(3.0f);
    EXPECT_EQ(tm.CurrentFrame(still.index), 0);
    EXPECT_COLOR_NEAR(Drawn(still.index), kRed, 0);
    // An empty list draws white.
    EXPECT_COLOR_NEAR(Drawn(tm.LoadTexture("empty.ifl", "Data\\T\\").index), kWhite, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TextureTest, AnimateStaysInsideTheCycleWhateverTheStep)
{
    TextureManager& tm = GetTextureManager();
    Tga("T/A.tga", kRed);
    WriteText(Data("T/slow.ifl"), "A.tga 0.75\r\n");
    WriteText(Data("T/fast.ifl"), "A.tga 1e-30\r\n");
    const TextureEntry* slow = tm.Entry(tm.LoadTexture("slow.ifl", "Data\\T\\").index);
    const TextureEntry* fast = tm.Entry(tm.LoadTexture("fast.ifl", "Data\\T\\").index);
    ASSERT_NE(slow, nullptr);
    ASSERT_NE(fast, nullptr);
    const float steps[] = {1e30f, 1e-30f, 3.0e9f, 0.3f, -1.0f, NAN, INFINITY, 1e-7f, 7.0f};
    for (float s : steps) {
        tm.Animate(s);
        EXPECT_GE(slow->time, 0.0f) << s;
        EXPECT_LT(slow->time, 0.75f) << s;
        EXPECT_GE(fast->time, 0.0f) << s;
        EXPECT_LT(fast->time, 1e-30f) << s;
    }
    for (int i = 0; i < 100000; ++i)
        tm.Animate(1e-6f);
    EXPECT_LT(slow->time, 0.75f);
}

TEST_F(TextureTest, RenderTargetIsDrawnIntoAndThenUsedAsATexture)
{
    TextureManager& tm = GetTextureManager();
    TextureRef target = tm.CreateTexture(32, 32, TextureKindRenderTarget);
    TextureRef depth = tm.CreateTexture(32, 32, TextureKindDepth);
    ASSERT_GE(target.index, 0);
    ASSERT_GE(depth.index, 0);
    EXPECT_STREQ(target.name, "none");
    // Shared: the same target size, and any depth surface at least as large.
    EXPECT_EQ(tm.CreateTexture(32, 32, TextureKindRenderTarget).index, target.index);
    EXPECT_EQ(tm.CreateTexture(16, 8, TextureKindDepth).index, depth.index);
    EXPECT_NE(tm.CreateTexture(64, 64, TextureKindDepth).index, depth.index);
    EXPECT_NE(tm.CreateTexture(32, 32, TextureKindRenderTarget, false).index, target.index);

    Tga("T/red.tga", kRed);
    TextureRef red = tm.LoadTexture("red.tga", "Data\\T\\");
    ASSERT_TRUE(tm.SetRenderTargets(target.index, 0, depth.index, 0));
    EXPECT_EQ(GetRenderDevice().GetViewport().width, 32u);
    Clear(kGreen);
    DrawScreenTexture(red.index, 0.0f, 0.0f, 0.5f, 1.0f); // left half of the target
    tm.RestoreBackBuffer();
    EXPECT_EQ(GetRenderDevice().GetViewport().width, uint32_t(kSize));

    Clear(kBlue);
    DrawScreenTexture(target.index);
    EXPECT_COLOR_NEAR(Pixel(8, 32), kRed, 0);
    EXPECT_COLOR_NEAR(Pixel(56, 32), kGreen, 0);

    // Around a device reset, in the engine's order, the targets go and come back with their size
    // and kind, and are drawn into and sampled again.
    EngineServices& services = GetEngineServices();
    services.BeforeReset();
    EXPECT_FALSE(tm.Entry(target.index)->loaded);
    EXPECT_FALSE(tm.Entry(depth.index)->loaded);
    EXPECT_TRUE(tm.Entry(red.index)->loaded);
    services.ResetDevice(headless->Window());
    ASSERT_EQ(GetRenderDevice().TestCooperativeLevel(), S_OK);
    services.AfterReset();
    ASSERT_TRUE(tm.Entry(target.index)->loaded);
    EXPECT_TRUE(tm.Entry(depth.index)->loaded);
    EXPECT_EQ(tm.CurrentTexture(target.index)->Width(), 32u);
    EXPECT_EQ(tm.CurrentTexture(target.index)->GetUsage() & USAGE_RENDERTARGET, uint32_t(USAGE_RENDERTARGET));
    SetTestRenderStates();
    ASSERT_TRUE(tm.SetRenderTargets(target.index, 0, depth.index, 0));
    Clear(kBlue);
    DrawScreenTexture(red.index, 0.5f, 0.0f, 0.5f, 1.0f); // right half this time
    tm.RestoreBackBuffer();
    Clear(kGreen);
    DrawScreenTexture(target.index);
    EXPECT_COLOR_NEAR(Pixel(8, 32), kBlue, 0);
    EXPECT_COLOR_NEAR(Pixel(56, 32), kRed, 0);
    EXPECT_TRUE(boxes.empty());
}

// The render-to-texture flow across a real device reset, as the water's reflection uses it: a
// target sharing a larger depth surface, drawn with CULL_CW under a mirrored view. A reset
// is refused while the back buffer is saved; in the host's order (release the targets, reset,
// recreate) the targets work again and drawing returns to the new back buffer.
TEST_F(TextureTest, MirroredRenderTargetAcrossADeviceReset)
{
    TextureManager& tm = GetTextureManager();
    RenderDevice& rd = GetRenderDevice();
    TextureRef target = tm.CreateTexture(32, 32, TextureKindRenderTarget);
    TextureRef depth = tm.CreateTexture(64, 64, TextureKindDepth);
    ASSERT_GE(target.index, 0);
    ASSERT_EQ(tm.CreateTexture(32, 32, TextureKindDepth).index, depth.index) << "the larger depth is shared";

    ASSERT_TRUE(tm.SetRenderTargets(target.index, 0, depth.index, 0));
    PresentParameters pp = rd.presentParams;
    EXPECT_EQ(rd.Device()->Reset(pp), ERR_INVALIDCALL) << "the saved back buffer would outlive the reset";
    tm.RestoreBackBuffer();

    tm.ReleaseRenderTargets();
    ASSERT_EQ(rd.Reset(headless->Window()), 0);
    tm.RecreateRenderTargets();
    ASSERT_TRUE(tm.Entry(target.index)->loaded);

    struct V {
        float x, y, z;
        uint32_t color;
    };
    // Clockwise as the camera sees it without the mirror, left of the centre.
    const V clockwise[6] = {{-14, -10, 50, kRed}, {-14, 10, 50, kRed}, {-2, -10, 50, kRed},
                            {-14, 10, 50, kRed},  {-2, 10, 50, kRed},  {-2, -10, 50, kRed}};
    V counter[6];
    for (int i = 0; i < 6; ++i)
        counter[i] = clockwise[5 - i];
    struct Case {
        const V* vertices;
        bool drawn;
    } cases[] = {{clockwise, true}, {counter, false}};
    for (const Case& c : cases) {
        SetupEditorRenderStates();
        ASSERT_TRUE(tm.SetRenderTargets(target.index, 0, depth.index, 0));
        Clear(kBlue);
        rd.SetRenderState(RS_LIGHTING, 0);
        rd.SetRenderState(RS_ZENABLE, 1);
        rd.SetRenderState(RS_CULLMODE, CULL_CW);
        rd.SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
        rd.SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
        Matrix mirror;
        mirror._11 = -1.0f;
        rd.SetWorld(Matrix());
        rd.SetView(mirror);
        rd.SetProjection(MakeProjection());
        GfxDevice* d = rd.Device();
        d->SetFVF(FVF_XYZ | FVF_DIFFUSE);
        ASSERT_EQ(d->DrawPrimitiveUP(PT_TRIANGLELIST, 2, c.vertices, sizeof(V)), S_OK);
        tm.RestoreBackBuffer();

        rd.SetView(Matrix());
        SetupEditorRenderStates();
        rd.SetRenderState(RS_CULLMODE, CULL_NONE);
        rd.SetRenderState(RS_ZENABLE, 0);
        Clear();
        DrawScreenTexture(target.index);
        // Mirrored, the shape lands right of the centre; its own side stays the clear colour.
        EXPECT_COLOR_NEAR(Pixel(45, 32), c.drawn ? kRed : kBlue, 0) << "drawn " << c.drawn;
        EXPECT_COLOR_NEAR(Pixel(19, 32), kBlue, 0);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TextureTest, CreatedTexturesThatCannotBeMadeWarnOrShrink)
{
    TextureManager& tm = GetTextureManager();
    int tooWide = int(tm.MaxTextureWidth) * 2;
    TextureRef colour = tm.CreateTexture(tooWide, 4, TextureKindRenderTarget);
    ASSERT_GE(colour.index, 0);
    EXPECT_FALSE(tm.Entry(colour.index)->loaded);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Not enought video memory to load . There why some objects will be white color.");
    // A depth surface falls back to 128 x 128.
    TextureRef depth = tm.CreateTexture(tooWide, 4, TextureKindDepth);
    ASSERT_TRUE(tm.Entry(depth.index)->loaded);
    EXPECT_EQ(tm.Entry(depth.index)->width, 128);
    // Out-of-range indices and stages are ignored everywhere.
    tm.Bind(9, 0);
    tm.Bind(0, 12345);
    tm.ReleaseTexture(-7);
    EXPECT_EQ(tm.GetSurface(999, 0), nullptr);
    EXPECT_FALSE(tm.SetRenderTargets(colour.index, 0, -1, 0));
    EXPECT_EQ(tm.CreateTexture(4, 4, 5).index, -1);
}

} // namespace
} // namespace rendertest
