// The description files, Skin.txt and FontWidth.ini: nesting, letter case, quoted captions, and
// damaged files (a missing parent, a missing "begin", unknown kinds, numbers that are not)
// skipping only what is damaged.
#include "GuiFixture.h"
#include "gui/GuiText.h"

#include <cmath>

namespace guitest {
namespace {

class ParserTest : public GuiTest {
protected:
    // Returns W1, or null when the text produced no widget of that name.
    Base_Widget* Load(const std::string& text)
    {
        gui.ParseWindows(text);
        return gui.Find("W1");
    }
};

// One well-formed file exercises the whole tree. It has a window holding a panel with two
// children, a scroll bar after the panel's end, and a second window whose empty block opens and
// closes on one line.
TEST_F(ParserTest, NestedBlocksBuildTheTree)
{
    Load("Window W1 100 50 400 300 \"Main window\"\n"
         "begin\n"
         "  Panel P1 10 20 200 100 \"\" begin\n"
         "    Button B1 5 6 64 24 1 0 \"Go now\"\n"
         "    Static S1 0 0 10 10 0 1 1 \"icons/a.tga\" \"label\"\n"
         "  end\n"
         "  ScrollBar SB 0 0 16 100 1 \"\"\n"
         "end\n"
         "Window W2 0 0 10 10 \"\" begin end\n");
    Base_Widget* w = gui.Find("W1");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->GetTypeName(), "Window");
    EXPECT_STREQ(w->GetText(), "Main window");
    EXPECT_FALSE(w->IsVisible()) << "windows start hidden";
    // Pixel values in the file are stored scaled by kPxX and kPxY.
    EXPECT_FLOAT_EQ(w->GetX(), 100 * kPxX);
    EXPECT_FLOAT_EQ(w->GetHeight(), 300 * kPxY);
    Base_Widget* b = gui.Find("B1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetParent(), gui.Find("P1"));
    EXPECT_EQ(gui.Find("P1")->GetParent(), w);
    EXPECT_STREQ(b->GetText(), "Go now");
    EXPECT_TRUE(b->IsCentered());
    EXPECT_TRUE(b->IsVisible());
    // This Static carries two quoted strings, the image path followed by the caption.
    Base_Widget* s = gui.Find("S1");
    EXPECT_TRUE(s->IsFramed());
    EXPECT_TRUE(s->HasImage());
    EXPECT_STREQ(s->GetImage().name, "icons/a.tga");
    EXPECT_STREQ(s->GetText(), "label");
    // The ScrollBar's number after its size becomes its style.
    EXPECT_EQ(gui.Find("SB")->GetStyle(), 1);
    EXPECT_EQ(gui.Find("SB")->GetParent(), w);
    ASSERT_NE(gui.Find("W2"), nullptr);
    EXPECT_TRUE(gui.LoadProblems().empty());
}

// Kind words and begin/End match in any letter case. Widget names are looked up exactly as
// written.
TEST_F(ParserTest, KeywordsIgnoreCaseNamesDoNot)
{
    Load("WINDOW W1 0 0 100 100 \"\" BEGIN\n STATIC IDCP_Quit 0 0 1 1 0 0 0 \"a\"\n static s2 0 0 1 1 0 0 0 \"b\" End\n");
    EXPECT_NE(gui.Find("IDCP_Quit"), nullptr);
    EXPECT_NE(gui.Find("s2"), nullptr);
    EXPECT_EQ(gui.Find("idcp_quit"), nullptr);
    EXPECT_EQ(gui.Find("IDCP_QUIT"), nullptr);
}

// present names must be found and absent ones must not. problems is the exact number of entries
// LoadProblems must hold.
struct DamageCase {
    const char* name;
    const char* text;
    std::vector<const char*> present;
    std::vector<const char*> absent;
    size_t problems;
};

class ParserDamageTest : public ParserTest, public ::testing::WithParamInterface<DamageCase> {};

// Each case parses one damaged text. It checks that only the widgets meant to be lost are lost and
// that each loss was reported.
TEST_P(ParserDamageTest, SkipsOnlyTheDamagedWidget)
{
    gui.ParseWindows(GetParam().text);
    for (const char* n : GetParam().present)
        EXPECT_NE(gui.Find(n), nullptr) << GetParam().name << ": " << n;
    for (const char* n : GetParam().absent)
        EXPECT_EQ(gui.Find(n), nullptr) << GetParam().name << ": " << n;
    EXPECT_EQ(gui.LoadProblems().size(), GetParam().problems) << GetParam().name;
}

// "window without begin" loses W1 and B1 with 2 problems, yet W2 still loads. A panel without
// begin loses only the panel, and B1 still lands under W1. An unknown kind skips its whole block,
// including X, even though its caption names a kind. Text cut inside a block keeps what was read
// and reports nothing. Quoted words between windows are not taken as keywords.
INSTANTIATE_TEST_SUITE_P(
    Files, ParserDamageTest,
    ::testing::Values(
        DamageCase{"empty", "", {}, {"W1"}, 0},
        DamageCase{"only blanks", " \r\n\t ", {}, {"W1"}, 0},
        DamageCase{"window without begin",
                   "Window W1 0 0 10 10 \"\" Button B1 0 0 1 1 0 0 \"\" end Window W2 0 0 1 1 \"\" begin end",
                   {"W2"}, {"W1", "B1"}, 2},
        DamageCase{"panel without begin",
                   "Window W1 0 0 10 10 \"\" begin Panel P1 0 0 5 5 \"\" Button B1 0 0 1 1 0 0 \"ok\" end",
                   {"W1", "B1"}, {"P1"}, 1},
        DamageCase{"unknown kind with a caption naming a kind",
                   "Window W1 0 0 10 10 \"\" begin Gizmo G1 1 2 3 4 \"a Button here\" begin Button X 0 0 1 1 0 0 \"\" "
                   "end Button B1 0 0 1 1 0 0 \"\" end",
                   {"W1", "B1"}, {"G1", "X"}, 1},
        DamageCase{"number that is not one",
                   "Window W1 0 0 10 10 \"\" begin Button B1 0 zero 1 1 0 0 \"\" Button B2 0 0 1 1 0 0 \"\" end",
                   {"W1", "B2"}, {"B1"}, 1},
        DamageCase{"cut short inside a block", "Window W1 0 0 10 10 \"\" begin Button B1 0 0 1 1 0 0 \"unclosed",
                   {"W1", "B1"}, {}, 0},
        DamageCase{"file cut after a kind word", "Window W1 0 0 10 10 \"\" begin Slider", {"W1"}, {}, 1},
        DamageCase{"stray words between windows",
                   "junk more \"quoted Window words\" Window W1 0 0 1 1 \"\" begin end", {"W1"}, {}, 1}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
        // Same renaming as the other table: non-alphanumerics become '_'.
        std::string n;
        for (char c : std::string(info.param.name))
            n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

// A null parent, from a failed Find, makes ParseRollouts create nothing and record one problem.
// Given a real panel, the same text puts the collector under it.
TEST_F(ParserTest, RolloutsUnderAMissingParentCreateNothing)
{
    std::string text = "RolloutCollector C1 0 0 200 300 \"\" begin Rollout R1 0 0 100 100 \"Light\" begin "
                       "Slider S1 0 0 50 10 \"\" end end";
    gui.ParseRollouts(text, gui.Find("NoSuchPanel"));
    EXPECT_EQ(gui.Find("C1"), nullptr);
    EXPECT_EQ(gui.Find("S1"), nullptr);
    EXPECT_EQ(gui.LoadProblems().size(), 1u);

    Base_Widget* panel = Make(WidgetKind::Panel, "Host", 0, 0, 0.5f, 0.5f);
    gui.ParseRollouts(text, panel);
    ASSERT_NE(gui.Find("S1"), nullptr);
    EXPECT_EQ(gui.Find("C1")->GetParent(), panel);
    EXPECT_STREQ(gui.Find("R1")->GetTypeName(), "Rollout");
    EXPECT_STREQ(gui.Find("R1")->GetText(), "Light");
}

// 2000 nested panels: the outer one is built, but the innermost is not, so creation stops at some
// depth below 2000. The matching ends are still consumed, and W2 after them loads.
TEST_F(ParserTest, DeepNestingStopsCreatingWithoutRecursingForever)
{
    std::string text = "Window W1 0 0 10 10 \"\" begin ";
    for (int i = 0; i < 2000; ++i)
        text += "Panel P" + std::to_string(i) + " 0 0 1 1 \"\" begin ";
    for (int i = 0; i < 2000; ++i)
        text += "end ";
    text += "end Window W2 0 0 1 1 \"\" begin end";
    gui.ParseWindows(text);
    EXPECT_NE(gui.Find("P0"), nullptr);
    EXPECT_EQ(gui.Find("P1999"), nullptr);
    EXPECT_NE(gui.Find("W2"), nullptr);
}

struct QuotedCase {
    const char* text;
    const char* expected;
    // Null means ReadQuoted must leave nothing more to read.
    const char* next; // the token after the caption
};

TEST(GuiTokensTest, QuotedTextTable)
{
    const std::string longWord(300, 'x');
    // A run of spaces inside quotes reads back as one space, while single spaces at either edge
    // are kept. A quote with no closing mark reads to the end.
    const QuotedCase cases[] = {
        {"\"word\" after", "word", "after"},
        {"\"\" after", "", "after"},
        {"\"two  words\" after", "two words", "after"},
        {"\" spaced \" after", " spaced ", "after"},
        {"\"unclosed at the end", "unclosed at the end", nullptr},
        {"\"x\"", "x", nullptr},
        {"", "", nullptr},
    };
    for (const QuotedCase& c : cases) {
        std::string text = c.text;
        GuiTokens t(text);
        EXPECT_EQ(t.ReadQuoted(), c.expected) << c.text;
        std::string next;
        if (c.next) {
            ASSERT_TRUE(t.Next(next)) << c.text;
            EXPECT_EQ(next, c.next);
        } else {
            EXPECT_FALSE(t.Next(next)) << c.text;
        }
    }
    // Longer than the field: cut, and reading stops rather than running on to the end.
    std::string text = "\"";
    for (int i = 0; i < 100; ++i)
        text += "word ";
    text += "end\" tail";
    GuiTokens t(text);
    std::string read = t.ReadQuoted();
    // 100 copies of "word " plus "end" is 503 characters, more than the field holds. The result is
    // cut to 255 or fewer, and a token is still left to read afterwards.
    EXPECT_LE(read.size(), 255u);
    std::string next;
    EXPECT_TRUE(t.Next(next));
    // A single token longer than 255 characters is split as "%255s" would.
    std::string big = longWord;
    GuiTokens t2(big);
    ASSERT_TRUE(t2.Next(next));
    // 300 x's give a first token of exactly 255 characters.
    EXPECT_EQ(next.size(), 255u);
}

// 1.5, +2 and -3e1 read as floats. 0x10 is read by ReadInt as hexadecimal, giving 16. abc and 7x
// are refused, and once the text is used up the reads fail.
TEST(GuiTokensTest, NumbersIgnoreTheLocaleAndRefuseWords)
{
    std::string text = "1.5 +2 -3e1 0x10 abc 7x";
    GuiTokens t(text);
    float f = 0;
    int i = 0;
    EXPECT_TRUE(t.ReadFloat(f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_TRUE(t.ReadFloat(f));
    EXPECT_FLOAT_EQ(f, 2.0f);
    EXPECT_TRUE(t.ReadFloat(f));
    EXPECT_FLOAT_EQ(f, -30.0f);
    EXPECT_TRUE(t.ReadInt(i));
    EXPECT_EQ(i, 16);
    EXPECT_FALSE(t.ReadInt(i));
    EXPECT_FALSE(t.ReadFloat(f));
    EXPECT_FALSE(t.ReadFloat(f)) << "at the end";
}

TEST(SkinFileTest, ElementsPartsAndUnits)
{
    std::vector<SkinElement> e;
    std::string error;
    // Each element line starts with a number that sets how many parts follow, four numbers each.
    // In this text 0 gives one part, 3 gives eight and 1 gives three. Then come four offsets in
    // pixels, whose first, second and fourth are checked below as left, top and bottom.
    ASSERT_TRUE(ParseSkin("3\n0 0 0 0 0  0 0 512 256\n"
                          "3 8 16 24 32  0 0 1 1 1 0 2 1 2 0 3 1 0 1 1 2 2 1 3 2 0 2 1 3 1 2 2 3 2 2 3 3\n"
                          "1 0 0 0 0  0 0 10 20  10 0 20 20  20 0 40 20\n",
                          e, error))
        << error;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].parts.size(), 1u);
    // Sizes divide by the 1024 by 768 space, so 512 becomes 0.5 and 256 becomes 256/768. Texture
    // coordinates divide by 512, so v1 = 256/512 = 0.5 and, below, u1 = 40/512.
    EXPECT_FLOAT_EQ(e[0].parts[0].width, 0.5f);
    EXPECT_FLOAT_EQ(e[0].parts[0].height, 256.0f / 768.0f);
    EXPECT_FLOAT_EQ(e[0].parts[0].v1, 0.5f);
    EXPECT_EQ(e[1].parts.size(), 8u);
    EXPECT_FLOAT_EQ(e[1].offsetLeft, 8 * kPxX);
    EXPECT_FLOAT_EQ(e[1].offsetTop, 16 * kPxY);
    EXPECT_FLOAT_EQ(e[1].offsetBottom, 32 * kPxY);
    EXPECT_EQ(e[2].parts.size(), 3u);
    EXPECT_FLOAT_EQ(e[2].parts[2].u1, 40.0f / 512.0f);

    // Each damaged text must fail with an error message. The cases are empty, a word, a negative
    // count, a huge count, a count of 2 with one element line, and a word in a numeric field.
    const char* damaged[] = {"", "x", "-1", "99999999", "2\n0 0 0 0 0 0 0 1 1\n", "1\n0 0 0 zero 0 0 0 1 1\n"};
    for (const char* text : damaged) {
        error.clear();
        EXPECT_FALSE(ParseSkin(text, e, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(SkinFileTest, FontWidthsAreCappedAndBadLinesSkipped)
{
    int widths[128];
    for (int& w : widths)
        w = 32;
    // Widths are indexed from character 32, and 2 is added to each width read. 32=10 gives 12,
    // 65=20 gives 22, and 66=31 would give 33 but is capped at the cell of 32. 33=-5 ends at 0.
    // 200 and 31 fall outside the range, and the non-line is skipped. 34 keeps 32. 0x23 is
    // character 35, whose 7 becomes 9.
    ParseFontWidths("32=10\r\n65=20\n66=31\n33=-5\n200=4\n31=4\nnot a line\n34=2147483647\n0x23=7\n", widths, 32);
    EXPECT_EQ(widths[0], 12);
    EXPECT_EQ(widths['A' - 32], 22);
    EXPECT_EQ(widths['B' - 32], 32) << "capped at the cell";
    EXPECT_EQ(widths[1], 0);
    EXPECT_EQ(widths[2], 32);
    EXPECT_EQ(widths[3], 9) << "%i reads hexadecimal";
    EXPECT_EQ(widths[4], 32);
    EXPECT_EQ(widths[127], 32);
}

TEST(SkinFileTest, AlphaNeverOverflowsIntoTheColour)
{
    const struct {
        float alpha;
        uint32_t bits;
    } cases[] = {{255.0f, 0xFF000000u}, {128.0f, 0x80000000u}, {127.9f, 0x7F000000u}, {0.0f, 0u},
                 {-4.0f, 0u},           {300.0f, 0xFF000000u}, {NAN, 0u},           {INFINITY, 0xFF000000u}};
    // AlphaBits puts the alpha in the top byte. 127.9 truncates to 0x7F. Negatives and NaN give 0.
    // Values above 255 and infinity give 0xFF.
    for (auto c : cases)
        EXPECT_EQ(AlphaBits(c.alpha), c.bits) << c.alpha;
    Base_Widget w;
    w.SetAlpha(127.5f);
    // An alpha of 127.5 becomes 0x7F, which is ORed above the 24-bit colour.
    EXPECT_EQ(w.MakeColor(0x37379B), 0x7F37379Bu);
}

} // namespace
} // namespace guitest
