// Screen quads in viewport units, quad batches, and the bitmap font: glyph choice for every
// character code, the width file, batching, proportional widths, justification, clipping, and
// our own Font.tga drawn and read back.
#include "ResourceFixture.h"

namespace rendertest {
namespace {

class Screen2DTest : public ResourceTest {
protected:
    std::vector<VertexScreen> Vertices(int buffer, size_t count)
    {
        auto* v = static_cast<VertexScreen*>(GetBufferPool().LockVertices(buffer));
        std::vector<VertexScreen> out;
        if (v)
            out.assign(v, v + count);
        GetBufferPool().UnlockVertices(buffer);
        return out;
    }
    void UseProjectFont(BitmapFont& font, const char* widthFile)
    {
        CopyProjectData("GUI");
        font.LoadFont(128, 32, 32, 512, 256, 0.95f, "Font.tga", 0.8f, widthFile);
        font.InitFont();
        RenderDevice& d = GetRenderDevice();
        d.SetRenderState(RS_ALPHABLENDENABLE, 1);
        d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
        d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        d.SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_CLAMP);
        d.SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_CLAMP);
    }
    // Lit runs along a row: [first, last] column pairs.
    std::vector<std::pair<int, int>> Runs(int y)
    {
        std::vector<uint32_t> pixels = headless->ReadTarget();
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < kSize; ++x) {
            bool lit = ((pixels[size_t(y) * kSize + size_t(x)] >> 8) & 0xFF) > 128;
            if (lit && (runs.empty() || runs.back().second != x - 1))
                runs.push_back({x, x});
            else if (lit)
                runs.back().second = x;
        }
        return runs;
    }
};

TEST_F(Screen2DTest, QuadsAreWrittenInViewportUnits)
{
    int quad = -1;
    ASSERT_TRUE(CreateScreenBuffer(quad, 12));
    RenderDevice& d = GetRenderDevice();
    d.SetViewport(8, 16, 32, 16);
    WriteQuad(quad, 0.25f, 0.5f, 0.5f, 0.25f, 0xFF112233u, 0.1f, 0.2f, 0.3f, 0.4f);
    std::vector<VertexScreen> v = Vertices(quad, 4);
    ASSERT_EQ(v.size(), 4u);
    const float expected[4][4] = {{16, 28, 0.1f, 0.4f}, {16, 24, 0.1f, 0.2f}, {32, 28, 0.3f, 0.4f}, {32, 24, 0.3f, 0.2f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].color, 0xFF112233u);
        EXPECT_FLOAT_EQ(v[i].z, 0.99f);
        EXPECT_FLOAT_EQ(v[i].rhw, 0.5f);
    }
    WriteQuadColors(quad, 0, 0, 1, 1, 1, 2, 3, 4, 0, 0, 1, 1);
    v = Vertices(quad, 4);
    EXPECT_EQ(v[0].color, 3u); // bottom left
    EXPECT_EQ(v[1].color, 1u); // top left
    EXPECT_EQ(v[2].color, 4u);
    EXPECT_EQ(v[3].color, 2u);

    // A quarter turn in the square units of a 4:3 screen.
    d.SetViewport(0, 0, 64, 64);
    WriteRotatedQuad(quad, 90.0f, 0.5f, 0.5f, 0.3f, 0.4f, 0xFFFFFFFFu, 0, 0, 1, 1);
    v = Vertices(quad, 4);
    EXPECT_NEAR(v[0].x, 64 * 0.35f, 1e-3f);
    EXPECT_NEAR(v[0].y, 64 * 0.3f, 1e-3f);
    EXPECT_NEAR(v[3].x, 64 * 0.65f, 1e-3f);
    EXPECT_NEAR(v[3].y, 64 * 0.7f, 1e-3f);

    // Batches: six vertices a quad, never more quads than the buffer holds.
    QuadBatch batch;
    ASSERT_TRUE(BeginQuads(batch, quad));
    EXPECT_TRUE(AddQuad(batch, 0, 0, 0.5f, 0.5f, 0xFFFF0000u, 0, 0, 1, 1));
    EXPECT_TRUE(AddQuad(batch, 0.5f, 0.5f, 0.5f, 0.5f, 0xFFFF0000u, 0, 0, 1, 1));
    EXPECT_FALSE(AddQuad(batch, 0, 0, 1, 1, 0xFFFF0000u, 0, 0, 1, 1));
    EXPECT_EQ(EndQuads(batch), 2u);
    v = Vertices(quad, 12);
    const float corners[6][2] = {{32, 64}, {32, 32}, {64, 64}, {64, 64}, {32, 32}, {64, 32}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(v[size_t(6 + i)].x, corners[i][0]) << i;
        EXPECT_FLOAT_EQ(v[size_t(6 + i)].y, corners[i][1]) << i;
    }
    Clear();
    GetTextureManager().Bind(0, -1);
    GetBufferPool().BindVertices(0, quad);
    d.DrawPrimitive(PT_TRIANGLELIST, 0, 4);
    EXPECT_COLOR_NEAR(Pixel(16, 16), 0xFFFF0000u, 0);
    EXPECT_COLOR_NEAR(Pixel(48, 48), 0xFFFF0000u, 0);
    EXPECT_COLOR_NEAR(Pixel(48, 16), 0xFF000000u, 0);
    // A buffer of another layout is not written.
    int lit = -1;
    ASSERT_TRUE(GetBufferPool().CreateVertexBuffer(lit, FormatLit, 8));
    EXPECT_FALSE(BeginQuads(batch, lit));
}

TEST_F(Screen2DTest, EveryCharacterCodeDrawsAGlyphTheFontHas)
{
    struct Case {
        int glyphCount;
        unsigned char code;
        int glyph;
    };
    const Case cases[] = {
        {128, ' ', 0},  {128, 'A', 33}, {128, '\t', 0}, {128, 0, 0},   {128, 127, 95},
        {128, 128, 31}, {128, 255, 31}, {64, '?', 31},  {64, 'A', 31}, {40, 'A', 0},
        {400, 200, 31}, {400, 159, 127},
    };
    for (const Case& c : cases) {
        BitmapFont font;
        font.LoadFont(c.glyphCount, 32, 32, 512, 256, 0.6f, "Font.tga", 0.61f, nullptr);
        EXPECT_EQ(font.GlyphOf(c.code), c.glyph) << c.glyphCount << " " << int(c.code);
        EXPECT_EQ(font.GlyphWidth(font.GlyphOf(c.code)), 32);
    }
}

TEST_F(Screen2DTest, WidthFileSetsProportionalWidths)
{
    WriteText(Data("GUI/FontWidth.ini"), "65=20\r\n66=40\r\n200=5\r\n31=9\r\nnonsense\r\n67=x\r\n68=-7");
    BitmapFont font;
    font.LoadFont(128, 32, 32, 512, 256, 1.0f, "Font.tga", 0.5f, "Data//GUI//FontWidth.ini");
    EXPECT_EQ(font.GlyphWidth(font.GlyphOf('A')), 22);
    EXPECT_EQ(font.GlyphWidth(font.GlyphOf('B')), 32);
    EXPECT_EQ(font.GlyphWidth(font.GlyphOf('C')), 32);
    EXPECT_EQ(font.GlyphWidth(font.GlyphOf('D')), 0);
    EXPECT_FLOAT_EQ(font.MeasureText("AB", 0.1f), 0.1f * 0.5f * (22.0f + 32.0f) / 32.0f);
    BitmapFont missing;
    missing.LoadFont(128, 32, 32, 512, 256, 1.0f, "Font.tga", 0.5f, "Data//GUI//Missing.ini");
    EXPECT_EQ(missing.GlyphWidth(33), 32);
}

TEST_F(Screen2DTest, LongTextIsDrawnInBatchesOf256Glyphs)
{
    BitmapFont font;
    UseProjectFont(font, nullptr);
    std::string text(300, 'x');
    font.DrawText(text.c_str(), 0, 0, 0.01f, 255, 255, 255, 255);
    EXPECT_EQ(font.LastDrawCalls(), 2);
    font.DrawText("short", 0, 0, 0.01f, 255, 255, 255, 255);
    EXPECT_EQ(font.LastDrawCalls(), 1);
    // Glyph i starts at x + i * height * aspect * spacing; its cell is the glyph's grid cell.
    font.DrawText("AB", 0.1f, 0.2f, 0.1f, 255, 0, 0, 128);
    std::vector<VertexScreen> v = Vertices(font.vertexBuffer, 12);
    EXPECT_NEAR(v[6 + 1].x, (0.1f + 0.1f * 0.8f * 0.95f) * kSize, 1e-3f);
    EXPECT_NEAR(v[1].u, 1.0f / 16.0f, 1e-6f); // 'A' = glyph 33: row 2, column 1
    EXPECT_NEAR(v[1].v, 2.0f / 8.0f, 1e-6f);
    EXPECT_EQ(v[0].color, 0x80FF0000u);
}

TEST_F(Screen2DTest, TextBoxJustifiesOnlyNearlyFullLinesAtTheWordGaps)
{
    BitmapFont font;
    UseProjectFont(font, nullptr); // every width 32: each glyph advances h * aspect * spacing
    const float h = 0.05f, advance = h * 0.8f * 0.95f;
    const char* text = "ab cd";
    float natural = 5 * advance;
    auto xOf = [&](int glyph) { return Vertices(font.vertexBuffer, 30)[size_t(glyph) * 6 + 1].x / kSize; };

    struct Case {
        float fill;
        float shiftOfC;
    };
    const Case cases[] = {{0.8f, natural / 0.8f - natural}, {0.7f, 0.0f}, {1.0f, 0.0f}};
    for (const Case& c : cases) {
        font.DrawTextBox(text, 0.0f, 0.0f, natural / c.fill, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f, h, true);
        EXPECT_NEAR(xOf(1), advance, 1e-5f) << c.fill;                     // 'b' never moves
        EXPECT_NEAR(xOf(3), 3 * advance + c.shiftOfC, 1e-5f) << c.fill;     // 'c' takes the gap
    }
    font.DrawTextBox(text, 0.0f, 0.0f, natural / 0.8f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f, h, false);
    EXPECT_NEAR(xOf(3), 3 * advance, 1e-5f);
}

TEST_F(Screen2DTest, TextBoxClipsGlyphsToTheBox)
{
    BitmapFont font;
    UseProjectFont(font, nullptr);
    const float h = 0.2f, w = h * 0.8f; // quad width of a full-width glyph
    // The box ends in the middle of the second glyph; the third lies wholly outside.
    float boxWidth = 0.95f * w + 0.5f * w;
    font.DrawTextBox("LLL", 0.0f, 0.0f, boxWidth, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f, h, false);
    EXPECT_EQ(font.LastDrawCalls(), 1);
    std::vector<VertexScreen> v = Vertices(font.vertexBuffer, 18);
    // Second glyph: cut at the box edge, its texture rectangle cut in the same proportion.
    float cut = (boxWidth - 0.95f * w) / w;
    EXPECT_NEAR(v[6 + 3].x / kSize, boxWidth, 1e-5f);
    EXPECT_NEAR(v[6 + 3].u - v[6 + 1].u, cut * (1.0f / 16.0f), 1e-5f);
    // Drawn: nothing right of the box.
    Clear();
    font.DrawTextBox("LLL", 0.0f, 0.0f, boxWidth, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f, h, false);
    for (int y = 0; y < kSize; ++y)
        for (const auto& run : Runs(y))
            EXPECT_LE(run.second, int(boxWidth * kSize) + 1) << "row " << y;
}

TEST_F(Screen2DTest, OurFontDrawsReadableGlyphs)
{
    BitmapFont font;
    UseProjectFont(font, "Data//GUI//FontWidth.ini");
    // An "L" filling the target's height: its upper part is one narrow stem, its widest row
    // (the foot) lies in the lower half and starts where the stem does.
    Clear();
    font.DrawText("L", 0.1f, 0.0f, 1.0f, 255, 255, 255, 255);
    std::vector<std::pair<int, int>> stem = Runs(20);
    ASSERT_EQ(stem.size(), 1u);
    int stemWidth = stem[0].second - stem[0].first + 1;
    EXPECT_LT(stemWidth, 8);
    int footRow = -1, footWidth = 0, footStart = -1;
    for (int y = 0; y < kSize; ++y)
        for (const auto& run : Runs(y))
            if (run.second - run.first + 1 > footWidth) {
                footWidth = run.second - run.first + 1;
                footRow = y;
                footStart = run.first;
            }
    EXPECT_GT(footRow, kSize / 2);
    EXPECT_GT(footWidth, 3 * stemWidth);
    EXPECT_NEAR(footStart, stem[0].first, 1);
    // A blank draws nothing; a code the font lacks draws the "?" glyph.
    Clear();
    font.DrawText(" ", 0.1f, 0.0f, 1.0f, 255, 255, 255, 255);
    EXPECT_TRUE(Runs(32).empty());
    std::vector<uint32_t> question, unknown;
    Clear();
    font.DrawText("?", 0.1f, 0.0f, 1.0f, 255, 255, 255, 255);
    question = headless->ReadTarget();
    Clear();
    font.DrawText("\xE9", 0.1f, 0.0f, 1.0f, 255, 255, 255, 255);
    unknown = headless->ReadTarget();
    EXPECT_EQ(question, unknown);
    // The proportional width file is ours: "i" is narrower than "m".
    EXPECT_LT(font.MeasureText("i", 1.0f) * 2.0f, font.MeasureText("m", 1.0f));
}

} // namespace
} // namespace rendertest
