// The scene file: scenes built in code are saved and compared byte for byte with golden files
// written by hand from the layout; load -> save reproduces them; the readers' number rules;
// escaping; modifiers a node cannot carry; where the file was recorded; write failures; and
// numbers under a decimal-comma locale.
#include "RecordingTypes.h"

#include "nodes/TNode_Fade.h"
#include "scene/Scene.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <tinyxml.h>

#include <algorithm>
#include <cfloat>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace voxra::scenetest {
namespace {

// Golden files are read from the source tree through testpaths::SourceDir, not from the build
// folder.
fs::path Golden(const char* name) { return testpaths::SourceDir() / "tests" / "scene" / "golden" / name; }

// Reads the whole file in binary mode so \r\n line ends are compared as written. A missing file
// yields an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode writes the bytes unchanged, with no newline translation.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Each test gets its own temporary folder named after the process id, so separate runs of the
// binary do not share files.
class SceneFileTest : public SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        dir = fs::temp_directory_path() / ("voxra-scene-file-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        SceneFixture::TearDown();
        std::error_code ec;
        // This overload takes an error_code, so a failed removal during teardown does not throw.
        fs::remove_all(dir, ec);
    }
    std::string Path(const char* name) const { return (dir / name).string(); }

    // Saves the current scene and returns the file's bytes.
    std::string SaveToString()
    {
        std::string path = Path("saved.xml");
        // Save returns 0 on success. The bytes are read back from disk, so the whole writing path,
        // file creation included, is compared.
        EXPECT_EQ(GetScene().Save(path.c_str()), 0);
        return ReadFile(path);
    }

    // Loads text written as a file; returns Load's result.
    int32_t LoadText(const std::string& text)
    {
        // The text always goes to input.xml in the test folder. Later failure messages are
        // expected to start with this path.
        std::string path = Path("input.xml");
        WriteFile(path, text);
        return GetScene().Load(path.c_str());
    }

    fs::path dir;
};

// The scene of golden/basic.xml, built in code.
void BuildBasicScene()
{
    // The camera values include -101.254532, whose printed form must match the golden file digit
    // for digit.
    SceneCamera = {1.5f, -2.25f, -101.254532f, 93.0f, -12.5f};
    // AddNode returns a TNode. The load test confirms with dynamic_cast that "Fade" creates a
    // TNode_Fade, which makes this static_cast valid.
    auto* fade = static_cast<TNode_Fade*>(AddNode("Fade", "Flash"));
    fade->showOnStartUp = false;
    fade->R = 0.1f;
    fade->G = 0.5f;
    fade->B = 1.0f;
    TNode* rock = AddNode("Model", "Rock");
    rock->position = {1.5f, -2.0f, 3.25f};
    rock->scale = {2.0f, 0.5f, 4.0f};
    // Two modifiers go on one node in this order, and the load test expects them back in the same
    // order.
    AddGfx(*rock, "DynamicLghting");
    AddGfx(*rock, "Reflection");
    TNode* lamp = AddNode("PointLight", "Lamp 1");
    lamp->activeOnStartUp = false;
    lamp->position = {0.0f, 10.0f, -0.5f};
    AddGfx(*lamp, "PtL Flare");
    // The controller goes to the controller list. Four nodes plus three modifiers make the seven
    // that CountNodes reports.
    AddNode("SaverController", "Controller");
}

TEST_F(SceneFileTest, SavedScenesMatchTheHandWrittenGoldenFiles)
{
    // With nothing added, the saved scene must equal empty.xml. This runs first, so the fixture's
    // reset state is what gets compared.
    EXPECT_EQ(SaveToString(), ReadFile(Golden("empty.xml")));
    BuildBasicScene();
    EXPECT_EQ(GetScene().CountNodes(), 7);
    EXPECT_EQ(SaveToString(), ReadFile(Golden("basic.xml")));
}

TEST_F(SceneFileTest, LoadThenSaveIsByteIdentical)
{
    for (const char* name : {"basic.xml", "empty.xml"}) {
        SCOPED_TRACE(name);
        // Each load is preceded by ResetAll, since Load appends to whatever scene is already
        // there.
        ResetAll();
        ASSERT_EQ(GetScene().Load(Golden(name).string().c_str()), 0);
        EXPECT_EQ(SaveToString(), ReadFile(Golden(name)));
    }
    // And the loaded scene is the one built in code.
    Scene& scene = GetScene();
    ResetAll();
    ASSERT_EQ(scene.Load(Golden("basic.xml").string().c_str()), 0);
    ASSERT_EQ(scene.SceneObjects().size(), 3u);
    ASSERT_EQ(scene.SceneControllers().size(), 1u);
    // Objects keep their file order, so Fade is first. dynamic_cast shows that Load created the
    // concrete type.
    auto* fade = dynamic_cast<TNode_Fade*>(scene.SceneObjects()[0]);
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->R, 0.1f);
    EXPECT_FALSE(fade->showOnStartUp);
    TNode* rock = scene.SceneObjects()[1];
    EXPECT_FLOAT_EQ(rock->scale.z, 4.0f);
    ASSERT_EQ(rock->modifiers.size(), 2u);
    EXPECT_STREQ(rock->modifiers[0]->GetDesc().GetTypeName(), "DynamicLghting");
    EXPECT_STREQ(rock->modifiers[1]->GetDesc().GetTypeName(), "Reflection");
    EXPECT_EQ(rock->modifiers[1]->owner, rock);
    // After its two modifiers are attached, the rock is marked drawnByModifier and is the only
    // member of the ReflectedGeometry group.
    EXPECT_TRUE(rock->drawnByModifier);
    EXPECT_EQ(FindTypeGroup("ReflectedGeometry")->members, std::vector<TNode*>{rock});
    EXPECT_FLOAT_EQ(SceneCamera.zc, -101.254532f);
    EXPECT_FLOAT_EQ(SceneCamera.alpha, 93.0f);
    // A dirtyCount of 1 shows that exactly one Update(0) ran after loading, not one per property.
    EXPECT_EQ(rock->dirtyCount, 1) << "one Update(0) runs after loading";
}

TEST_F(SceneFileTest, WritersProduceTheExactElementForms)
{
    std::string path = Path("forms.xml");
    XmlWriter w;
    // The writer ignores writes while no file is open, and "lost" appears nowhere in the output
    // below.
    w.WriteFloat(5, "lost", 1.0f);   // no file yet: nothing happens
    ASSERT_TRUE(w.Open(path.c_str()));
    // The first argument is the indent level at two spaces each, so 5 gives ten spaces. Floats get
    // six decimals and bools are 0 or 1. Each end tag starts its own line, and every line ends
    // with \r\n.
    w.WriteFloat(5, "x", 1.5f);
    w.WriteFloat(0, "f", 0.1f);
    w.WriteBool(1, "b", false);
    w.WriteBool(1, "t", true);
    w.WriteInt(2, "i", -42);
    w.WriteText(0, "s", "plain name.tga");
    // WriteLine turns each \n into \r\n and adds no tag or indent.
    w.WriteLine(0, "<a>\n<b>\n");
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(ReadFile(path), "          <x val=\"1.500000\">\r\n</x>\r\n"
                              "<f val=\"0.100000\">\r\n</f>\r\n"
                              "  <b val=\"0\">\r\n</b>\r\n"
                              "  <t val=\"1\">\r\n</t>\r\n"
                              "    <i val=\"-42\">\r\n</i>\r\n"
                              "<s val=\"plain name.tga\">\r\n</s>\r\n"
                              "<a>\r\n<b>\r\n");

    // A line longer than the formatting buffer is written whole, end tag included.
    ASSERT_TRUE(w.Open(path.c_str()));
    // 40000 bytes is longer than the formatting buffer, and the expected output shows nothing is
    // cut.
    std::string big(40000, 'z');
    w.WriteText(0, "long", big.c_str());
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(ReadFile(path), "<long val=\"" + big + "\">\r\n</long>\r\n");
}

TEST_F(SceneFileTest, ReadersUseTheLongestDecimalPrefix)
{
    // ParseFloat skips leading spaces and takes the longest decimal prefix. "2.7abc" gives 2.7,
    // and "1e" gives 1 because an exponent without digits is dropped. "1,5" stops at the comma.
    // inf, nan and hex forms give 0. Overflow clamps to ±FLT_MAX and underflow gives 0.
    struct FloatCase {
        const char* text;
        float value;
    } floats[] = {
        {"93.000000", 93.0f}, {"-101.254532", -101.254532f}, {"  1.5", 1.5f}, {"2.7abc", 2.7f},
        {"abc", 0.0f},        {"-.5", -0.5f},                {"1e3", 1000.0f}, {"1e", 1.0f},
        {"+4", 4.0f},         {"1,5", 1.0f},                 {"inf", 0.0f},    {"nan", 0.0f},
        {"0x10", 0.0f},       {"1e999", FLT_MAX},            {"-1e999", -FLT_MAX}, {"", 0.0f},
        {"1e-999", 0.0f},
    };
    for (const FloatCase& c : floats) {
        EXPECT_EQ(ParseFloat(c.text), c.value) << '"' << c.text << '"';
    }
    // ParseInt stops at a decimal point, so "2.7" gives 2. It gives 0 when no digits start the
    // text and clamps to the int32 range, so "99999999999" gives INT32_MAX.
    struct IntCase {
        const char* text;
        int32_t value;
    } ints[] = {
        {"2.7", 2},   {" -12x", -12}, {"+7", 7}, {"", 0}, {"x1", 0},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"-2147483648", INT32_MIN},
    };
    for (const IntCase& c : ints) {
        EXPECT_EQ(ParseInt(c.text), c.value) << '"' << c.text << '"';
    }

    TiXmlDocument doc;
    // The two x children show which one ReadFloat picks. n has no val attribute, and flag holds 2
    // to test how a nonzero value reads.
    doc.Parse("<P><x val=\"3.5\"></x><x val=\"9\"></x><n></n><flag val=\"2\"></flag><t val=\"abcdef\"></t></P>");
    const TiXmlElement& p = *doc.FirstChildElement("P");
    float f = -1.0f;
    EXPECT_TRUE(ReadFloat(p, "x", f));
    EXPECT_FLOAT_EQ(f, 3.5f) << "the first matching child is used";
    f = -1.0f;
    EXPECT_FALSE(ReadFloat(p, "n", f)) << "no val attribute counts as missing";
    EXPECT_FALSE(ReadFloat(p, "missing", f));
    // A failed read leaves the output untouched, so a caller can preset a default.
    EXPECT_FLOAT_EQ(f, -1.0f);
    bool flag = false;
    // Any nonzero value reads as true, so val="2" gives true.
    EXPECT_TRUE(ReadBool(p, "flag", flag));
    EXPECT_TRUE(flag);
    // The destination has room for three characters and a terminator, so "abcdef" is stored as
    // "abc".
    char text[4];
    EXPECT_TRUE(ReadText(p, "t", text));
    EXPECT_STREQ(text, "abc");
}

TEST_F(SceneFileTest, NamesWithMarkupCharactersSurviveARoundTrip)
{
    // The name holds a quote, angle brackets, an ampersand and a tab. The save must write each of
    // these as an escape and the load must restore them.
    const char* tricky = "Say \"hi\" <now> & then\tgo";
    AddNode("Model", tricky);
    AddNode("Model", "plain-name_01");
    std::string saved = SaveToString();
    EXPECT_NE(saved.find("<Name val=\"Say &quot;hi&quot; &lt;now&gt; &amp; then&#x09;go\">\r\n"),
              std::string::npos);
    EXPECT_NE(saved.find("<Name val=\"plain-name_01\">\r\n"), std::string::npos);
    ResetAll();
    ASSERT_EQ(GetScene().Load(Path("saved.xml").c_str()), 0);
    ASSERT_EQ(GetScene().SceneObjects().size(), 2u);
    EXPECT_STREQ(GetScene().SceneObjects()[0]->GetName(), tricky);
    // Saving the reloaded scene must reproduce the first save exactly.
    EXPECT_EQ(SaveToString(), saved);

    // Bytes that are not UTF-8 (a legacy 8-bit name, a name cut mid-character by an older
    // writer) must not make the saved file unreadable; they come back as the characters of
    // their codes, while valid UTF-8 stays as it was.
    ResetAll();
    // These names mix stray bytes with one valid two-byte sequence. The expected file keeps the
    // valid sequence and writes each stray byte as a character reference to its code.
    AddNode("Model", "caf\xE9 \xC3\xA9t\xE9");
    AddNode("Model", "cut\xE0");
    saved = SaveToString();
    EXPECT_NE(saved.find("<Name val=\"caf&#xE9; \xC3\xA9t&#xE9;\">"), std::string::npos);
    ResetAll();
    ASSERT_EQ(GetScene().Load(Path("saved.xml").c_str()), 0);
    ASSERT_EQ(GetScene().SceneObjects().size(), 2u);
    EXPECT_STREQ(GetScene().SceneObjects()[0]->GetName(), "caf\xC3\xA9 \xC3\xA9t\xC3\xA9");
    // Each stray byte comes back as a full UTF-8 sequence, so the reloaded names are longer than
    // the ones added.
    EXPECT_STREQ(GetScene().SceneObjects()[1]->GetName(), "cut\xC3\xA0");
}

TEST_F(SceneFileTest, LoadFromMemoryReadsTheSameAsAFile)
{
    std::string golden = ReadFile(Golden("basic.xml"));
    // The golden text is passed with an explicit size. The result must match the file load: seven
    // nodes and identical saved bytes.
    ASSERT_EQ(GetScene().LoadFromMemory(golden.data(), golden.size()), 0);
    EXPECT_EQ(GetScene().CountNodes(), 7);
    EXPECT_EQ(SaveToString(), golden);
    // A null buffer fails with kSceneFail.
    EXPECT_EQ(GetScene().LoadFromMemory(nullptr, 0), kSceneFail);
}

TEST_F(SceneFileTest, LoadOrderPropertiesAndModifiers)
{
    // Type and elements in any order; the element decides the list; properties before the
    // node's own; modifiers attached before their properties are read.
    std::string text =
        "<Scene><SceneControllers><Node><Type val=\"RecNode\"/><Name val=\"InControllers\"/></Node>"
        "</SceneControllers>"
        "<alpha val=\"10\"/>"
        "<SceneObjects>"
        "<Node><Properties><x val=\"4\"/><Extra val=\"17\"/><ShowOnStartUp val=\"0\"/></Properties>"
        "<GFX><Properties><Strength val=\"0.25\"/></Properties><Type val=\"RecGfx\"/></GFX>"
        "<Name val=\"A\"/><Type val=\"RecNode\"/>"
        "<GFX><Type val=\"RecMany\"/></GFX><GFX><Type val=\"RecMany\"/></GFX></Node>"
        "<Node><Type val=\"SaverController\"/><Name val=\"CtlInObjects\"/></Node>"
        "</SceneObjects></Scene>";
    // Type comes after Properties and GFX, the controller list comes before the camera element,
    // and a SaverController sits in SceneObjects. The asserts show that the enclosing element, not
    // the type, chooses the list.
    ASSERT_EQ(LoadText(text), 0);
    Scene& scene = GetScene();
    ASSERT_EQ(scene.SceneObjects().size(), 2u);
    ASSERT_EQ(scene.SceneControllers().size(), 1u);
    EXPECT_STREQ(scene.SceneControllers()[0]->GetName(), "InControllers");
    EXPECT_STREQ(scene.SceneObjects()[1]->GetName(), "CtlInObjects");
    auto* a = static_cast<RecordingNode*>(scene.SceneObjects()[0]);
    EXPECT_FLOAT_EQ(a->position.x, 4.0f);
    EXPECT_FLOAT_EQ(a->position.y, 0.0f) << "x without y moves only x";
    EXPECT_FALSE(a->showOnStartUp);
    EXPECT_EQ(a->extra, 17);
    // RecMany allows several per node, so both copies stay, and with RecGfx that makes three.
    ASSERT_EQ(a->modifiers.size(), 3u) << "a type that allows several keeps both";
    EXPECT_FLOAT_EQ(static_cast<RecordingGfx*>(a->modifiers[0])->strength, 0.25f);
    EXPECT_FLOAT_EQ(SceneCamera.alpha, 10.0f);
    // The first six calls fix the order. The node's properties come first, then each modifier is
    // attached before its own properties load. The updates follow, beginning with the
    // controller's.
    EXPECT_EQ((std::vector<std::string>(CallLog().begin(), CallLog().begin() + 6)),
              (std::vector<std::string>{"LoadProperties:A", "AttachTo:A/RecGfx", "LoadProperties:A/RecGfx",
                                        "AttachTo:A/RecMany", "AttachTo:A/RecMany", "Update:InControllers"}));

    // Loading again into the same scene appends everything once more.
    ASSERT_EQ(LoadText(text), 0);
    EXPECT_EQ(scene.SceneObjects().size(), 4u);
    EXPECT_EQ(scene.CountNodes(), 6 + 6);
}

TEST_F(SceneFileTest, ModifiersANodeCannotCarryAreSkipped)
{
    std::string text =
        "<Scene><SceneObjects>"
        "<Node><Type val=\"Model\"/><Name val=\"M\"/>"
        "<GFX><Type val=\"Grass\"/></GFX>"            // only for terrains
        "<GFX><Type val=\"DynamicLghting\"/></GFX>"
        "<GFX><Type val=\"DynamicLghting\"/></GFX>"   // a second one of a kind that allows one
        "<GFX><Type val=\"Reflection\"/></GFX>"
        "<GFX><Type val=\"NoSuchModifier\"/></GFX>"
        "<GFX><Type val=\"reflection\"/></GFX>"
        "<GFX></GFX>"
        "<GFX><Type val=\"Track\"/></GFX>"
        "</Node>"
        "<Node><Type val=\"Terrain\"/><GFX><Type val=\"Grass\"/></GFX><GFX><Type val=\"Decals\"/></GFX></Node>"
        "</SceneObjects></Scene>";
    // The Model loads while unusable modifiers are dropped: Grass, which does not list Model, an
    // unknown type, the wrong case, a GFX with no Type, and the second DynamicLghting, whose type
    // allows one.
    ASSERT_EQ(LoadText(text), 0);
    ASSERT_EQ(GetScene().SceneObjects().size(), 2u);
    std::vector<std::string> kinds;
    for (TNode_GFX* g : GetScene().SceneObjects()[0]->modifiers) {
        kinds.push_back(g->GetDesc().GetTypeName());
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"DynamicLghting", "Reflection", "Track"}));
    EXPECT_EQ(GetScene().SceneObjects()[1]->modifiers.size(), 2u);
    // Entries in bucket 10 are counted as the lighting entries. Exactly one means the refused
    // duplicate left nothing queued.
    int lightingEntries = 0;
    for (const RenderBucket& b : GetRenderQueue().Buckets()) {
        lightingEntries += b.priority == 10 ? static_cast<int>(b.entries.size()) : 0;
    }
    EXPECT_EQ(lightingEntries, 1) << "the refused duplicate left nothing behind";
}

TEST_F(SceneFileTest, CountNodesAddsModifiers)
{
    // This makes 186 nodes, 93 Model and 93 Sound. The odd indices below 44 are 22 models, each
    // given one modifier, so the total is 186 + 22 = 208.
    for (int i = 0; i < 186; ++i) {
        TNode* node = AddNode(i % 2 ? "Model" : "Sound", "n");
        if (i % 2 && i < 44) {
            // i % 4 == 1 alternates Reflection and Track among those models. Each counts as one
            // either way.
            AddGfx(*node, i % 4 == 1 ? "Reflection" : "Track");
        }
    }
    EXPECT_EQ(GetScene().CountNodes(), 208);
    std::string saved = SaveToString();
    // The saved file carries the same total in its NumofNodes element.
    EXPECT_NE(saved.find("<NumofNodes val=\"208\">\r\n</NumofNodes>\r\n"), std::string::npos);
}

TEST_F(SceneFileTest, DamagedFilesLoadWhatTheyCan)
{
    // deep opens 100000 elements and never closes them, far past the 256-level limit. hugeName is
    // far longer than a node name can hold.
    std::string hugeName(100000, 'N');
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += "<a>";
    }
    // reason is a fragment searched for in GetFileError after a failure. The message must also
    // start with the file's path and ": ".
    struct Case {
        const char* what;
        std::string text;
        int32_t result;
        size_t objects;
        const char* reason = ""; // part of GetFileError after a failure
    } cases[] = {
        {"truncated", "<Scene><SceneObjects><Node><Type val=\"Model\"/>", kSceneFail, 0, "not a valid XML file"},
        {"no Scene element", "<Other><SceneObjects><Node><Type val=\"Model\"/></Node></SceneObjects></Other>",
         kSceneFail, 0, "no Scene element"},
        {"not XML", "\x01\x02garbage<<<>>>", kSceneFail, 0, "not a valid XML file"},
        {"empty file", "", kSceneFail, 0, "not a valid XML file"},
        {"deep nesting", "<Scene>" + deep, kSceneFail, 0, "nested deeper than 256 levels"},
        {"deep nesting, closed",
         "<Scene><SceneObjects><Node><Type val=\"Model\"/></Node></SceneObjects>" + deep + "</Scene>", kSceneFail, 0,
         "nested deeper than 256 levels"},
        // Markup inside a quoted value or a comment is text: it neither nests nor is refused.
        {"deep markup in a quoted value",
         "<Scene><x v='" + deep + "'/><SceneObjects><Node><Type val=\"Model\"/></Node></SceneObjects></Scene>", 0, 1},
        {"deep markup in a comment",
         "<Scene><!--" + deep + "--><SceneObjects><Node><Type val=\"Model\"/></Node></SceneObjects></Scene>", 0, 1},
        {"missing attributes",
         "<Scene><xc/><SceneObjects><Node><Type/><Name/></Node><Node><Type val=\"Model\"/><Name/>"
         "<Properties><x/><y val=\"\"/></Properties></Node></SceneObjects></Scene>",
         0, 1},
        {"absurd numbers",
         "<Scene><NumofNodes val=\"-99999999999999\"/><xc val=\"1e999\"/><yc val=\"nan\"/>"
         "<SceneObjects><Node><Type val=\"Model\"/><Properties><x val=\"-1e400\"/><ActiveOnStartUp "
         "val=\"4294967296\"/></Properties></Node></SceneObjects></Scene>",
         0, 1},
        {"huge names",
         "<Scene><SceneObjects><Node><Type val=\"Model\"/><Name val=\"" + hugeName +
             "\"/></Node><Node><Type val=\"" + hugeName + "\"/></Node></SceneObjects></Scene>",
         0, 1},
        {"unknown types", "<Scene><SceneObjects><Node><Type val=\"Nope\"><GFX><Type val=\"Track\"/></GFX></Type></Node>"
                          "<Node><Type val=\"Sun\"/></Node><Node><Type val=\"sun\"/></Node>"
                          "<Node><Type val=\"Fade\"/></Node></SceneObjects></Scene>",
         0, 2},
        // The parser skips a UTF-8 character by its lead byte; one at the very end must not take
        // it past the text (found by fuzzing).
        {"a lead byte at the very end", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Scene><x v=\"&amp;\xE1", kSceneFail, 0,
         "not a valid XML file"},
        {"a lead byte before the end", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Scene>\xF0\n", kSceneFail, 0,
         "not a valid XML file"},
        {"bytes that are not UTF-8",
         std::string("<Scene><SceneObjects><Node><Type val=\"Model\"/><Name val=\"\xff\xfe\xc3\"/></Node>"
                     "</SceneObjects></Scene>"),
         0, 1},
    };
    // ResetAll runs before each case, so the object count reflects only this text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        // A result of 0 means the load succeeded even if parts were skipped, e.g. a Node with no
        // usable Type. objects is how many nodes survived.
        EXPECT_EQ(LoadText(c.text), c.result);
        EXPECT_EQ(GetScene().SceneObjects().size(), c.objects);
        if (c.result == 0) {
            EXPECT_EQ(GetScene().GetFileError(), "");
        } else {
            // rfind with position 0 returns 0 only when the message starts with the path prefix.
            EXPECT_EQ(GetScene().GetFileError().rfind(Path("input.xml") + ": ", 0), 0u) << GetScene().GetFileError();
            EXPECT_NE(GetScene().GetFileError().find(c.reason), std::string::npos) << GetScene().GetFileError();
        }
        // Whatever loaded saves again.
        SaveToString();
    }

    // Finds a case's text by its description, or gives an empty string. This lets the checks below
    // reload exactly one of the texts above.
    auto textOf = [&cases](const std::string& what) {
        for (const Case& c : cases) {
            if (what == c.what) {
                return c.text;
            }
        }
        return std::string();
    };
    ResetAll();
    ASSERT_EQ(LoadText(textOf("huge names")), 0);
    // The 100000-character name is cut to kNodeNameSize - 1 characters, leaving room for the
    // terminator.
    EXPECT_EQ(std::strlen(GetScene().SceneObjects()[0]->GetName()), kNodeNameSize - 1);
    ResetAll();
    ASSERT_EQ(LoadText(textOf("absurd numbers")), 0);
    // "1e999" clamps to FLT_MAX and "nan" reads as 0. ActiveOnStartUp of 4294967296 must read as
    // true, not wrap to 0 in 32 bits.
    EXPECT_EQ(SceneCamera.xc, FLT_MAX);
    EXPECT_EQ(SceneCamera.yc, 0.0f);
    EXPECT_EQ(GetScene().SceneObjects()[0]->position.x, -FLT_MAX);
    EXPECT_TRUE(GetScene().SceneObjects()[0]->activeOnStartUp);

    ResetAll();
    AddNode("Model", "kept");
    // A missing file fails with the system's error text after the path.
    EXPECT_EQ(GetScene().Load(Path("does-not-exist.xml").c_str()), kSceneFail);
    EXPECT_EQ(GetScene().GetFileError(), Path("does-not-exist.xml") + ": No such file or directory");
    EXPECT_EQ(LoadText("<Scene><SceneObjects><Node><Type val=\"Model\"/>"), kSceneFail);
    // Neither the missing file nor the truncated text removes the node that was added before.
    ASSERT_EQ(GetScene().SceneObjects().size(), 1u) << "a failed load changes nothing";
    EXPECT_STREQ(GetScene().SceneObjects()[0]->GetName(), "kept");
}

// The depth, nodes and attributes of the tree the parser built.
struct TreeShape {
    // Filled by AddShape. depth is the deepest element level, nodes counts every node of any kind,
    // and attributes is the sum over all elements.
    int depth = 0;
    size_t nodes = 0;
    size_t attributes = 0;
};

// childDepth rises only for elements, so text, comments and declarations add to the node count
// without adding a level.
void AddShape(const TiXmlNode& node, int depth, TreeShape& shape)
{
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling()) {
        ++shape.nodes;
        int childDepth = depth;
        if (const TiXmlElement* element = child->ToElement()) {
            shape.depth = std::max(shape.depth, ++childDepth);
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
                ++shape.attributes;
            }
        }
        AddShape(*child, childDepth, shape);
    }
}

// The nesting check reads markup exactly as the parser does, including every construct that
// hides a "<" or ">" from a simpler scan; a disagreement anywhere would let some file nest past
// the check. Each text is parsed for real and its tree compared with the measurement.
TEST(MarkupMeasure, AgreesWithTheParsersTree)
{
    // The declaration makes the parser read the text as UTF-8, so a lead byte carries its
    // following bytes with it, as several cases below need.
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Case {
        const char* what;
        std::string text;
        int depth; // of the parser's tree, written out for the reader
    } cases[] = {
        {"plain", "<a><b x='1' y=\"2\"/><c>text<d/>tail</c></a>", 3},
        {"declaration with markup in a quoted value", "<a><?xml version=\"></a>\"?><b><?xml version='</b>'?><c/>",
         3},
        {"declaration in capitals", "<?XML version=\"<a>\"?><a/>", 1},
        {"cdata header in lower case is an unknown", "<Scene><![cdata[><a><a></a></a></Scene>", 3},
        {"cdata hides markup", "<a><![CDATA[</a><b>]]><c/></a>", 2},
        {"comment hides markup", "<!-- <a> --><a><!-- </a> --><b/></a>", 2},
        {"unknowns end at the first >", "<a><!DOCTYPE x \"<b>\"><?pi \"?><c/></a>", 2},
        {"quoted values hide markup", "<a x=\"</a>\" y='<b>'><b/></a>", 2},
        {"an unquoted value", "<a x=un<b><c/></a>", 2},
        {"a hex entity swallows an end tag", "<a>&#x</a>x1;<b></b></a>", 2},
        {"a decimal entity swallows an end tag", "<a>&#</a>#1;<b></b></a>", 2},
        {"a UTF-8 lead byte swallows an end tag", utf8 + "<a>\xE0</a><b></b></a>", 2},
        {"a UTF-8 lead byte swallows a closing quote", utf8 + "<a x=\"\xE0\"><b>\"/>", 1},
        {"a byte-order mark selects UTF-8", "\xEF\xBB\xBF<a>\xE0</a><b></b></a>", 2},
        {"a legacy encoding reads bytes one by one", "<?xml encoding=\"ISO-8859-1\"?><a>\xE0</a><b></b>", 1},
        {"a repeated attribute ends the parse", "<a b='1' b='2'><c/></a>", 1},
        {"DEL starts a name", "<a><\x7F\x7F><b/></\x7F\x7F></a>", 3},
        {"space after < makes an unknown", "<a>< b><c/></a>", 2},
        {"end tags at the top level are unknowns", "</a><a><b/></a>", 2},
        {"text at the top level ends the document", "<a/>text<b><c/></b>", 1},
        {"an error inside", "<a><b><c></a>", 3},
        {"a wrong end tag", "<a><b></bb></a>", 2},
    };
    // The depth and attribute limits match the 256 and 64 named in the loader's error texts. The
    // tree-size limit is lifted so only the markup's shape is compared.
    const XmlMarkupLimits limits{.maxDepth = 256, .maxTreeBytes = SIZE_MAX, .maxAttributesPerElement = 64};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sixteen null bytes follow the text, and the measurement and the parser read the same
        // padded buffer.
        std::string padded = c.text + std::string(16, '\0');
        XmlMarkupShape measured = MeasureXmlMarkup(padded.c_str(), limits);
        // None of these texts is deep enough to be stopped, so any difference below is a
        // disagreement in how the markup is read.
        ASSERT_EQ(measured.stopped, XmlMarkupShape::Stop::None);
        TiXmlDocument doc;
        doc.Parse(padded.c_str());
        TreeShape parsed;
        AddShape(doc, 0, parsed);
        // c.depth pins the parser's own result, so a change in the parser shows up here apart from
        // any disagreement with the measurement.
        EXPECT_EQ(parsed.depth, c.depth);
        EXPECT_EQ(measured.depth, parsed.depth);
        EXPECT_EQ(measured.nodes, parsed.nodes);
        EXPECT_EQ(measured.attributes, parsed.attributes);
    }
}

// Each of these once nested past the check and overflowed the parser's stack.
TEST_F(SceneFileTest, NestingIsRefusedWhateverHidesTheEndTags)
{
    // Repeats a unit count times. Each unit below opens an element whose end tag the parser does
    // not see, so depth grows with count.
    auto repeat = [](const std::string& text, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += text;
        }
        return out;
    };
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"quoted values in declarations", repeat("<a><?xml version=\"></a>\"?>", 40000)},
        {"a CDATA header in lower case", "<Scene><![cdata[>" + repeat("<a>", 100000)},
        {"entities", repeat("<a>&#x</a>x1;", 40000)},
        {"UTF-8 lead bytes", utf8 + repeat("<a>\xE0</a>", 40000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must be refused with the same nesting message and path.
        EXPECT_EQ(LoadText(c.text), kSceneFail);
        EXPECT_EQ(GetScene().GetFileError(), Path("input.xml") + ": elements nested deeper than 256 levels");
    }
}

// The parser's tree takes many times the text (a 32 MB file of "<a/>" took 2 GB), so the tree's
// size, the attributes of one element and the nodes made are bounded; a real scene of 15,000
// models stays within all of them.
TEST_F(SceneFileTest, LargeFilesAreBoundedByWhatTheyWouldTake)
{
    // Builds one element with count empty attributes named n0, n1 and so on, to test the limit of
    // 64 exactly and one past it.
    auto attributes = [](int count) {
        std::string tag = "<Scene><a";
        for (int i = 0; i < count; ++i) {
            tag += " n" + std::to_string(i) + "=\"\"";
        }
        return tag + "/></Scene>";
    };
    std::string manyElements = "<Scene>";
    // 1.3 million empty elements. The expected message shows the limit is on what the tree would
    // take, 256 MB, not on the file's size.
    for (int i = 0; i < 1300000; ++i) {
        manyElements += "<a/>";
    }
    std::string manyNodes = "<Scene><SceneObjects>";
    // One Node more than the limit of 200000 nodes and modifiers taken together.
    for (int i = 0; i < 200001; ++i) {
        manyNodes += "<Node/>";
    }
    struct Case {
        const char* what;
        std::string text;
        const char* error; // null: loads
    } cases[] = {
        {"1.3 million elements", manyElements + "</Scene>", "too many elements: reading them would take more than 256 MB"},
        {"64 attributes", attributes(64), nullptr},
        {"65 attributes", attributes(65), "an element with more than 64 attributes"},
        {"200,001 nodes", manyNodes + "</SceneObjects></Scene>", "more than 200000 nodes and modifiers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both the result and the exact message are checked, and the message must be empty on
        // success.
        EXPECT_EQ(LoadText(c.text), c.error ? kSceneFail : 0);
        EXPECT_EQ(GetScene().GetFileError(), c.error ? Path("input.xml") + ": " + c.error : "");
    }

    // A scene of 15,000 models, each with a modifier, as the writer writes it (a model writes
    // seventeen properties of its own, which 40,000 models would take past the tree limit). The
    // type is renamed to one that is not registered: the limits are about the file, and making 15,000
    // nodes takes minutes under the sanitizers (the editor's load of such a scene is measured).
    TNode* model = AddNode("Model", "Rock 1");
    // The saved block for this one model and its modifier is copied 15,000 times below.
    AddGfx(*model, "Reflection");
    std::string one = SaveToString();
    // The Node element starts at a six-space indent in the saved file. end moves past
    // "</Node>\r\n", which is nine characters.
    size_t begin = one.find("      <Node>");
    size_t end = one.find("</Node>\r\n", begin) + 9;
    ASSERT_LT(begin, end);
    std::string block = one.substr(begin, end - begin);
    // Replaces the seven characters of "\"Model\"" in the Type value, so the loader creates no
    // nodes but still parses every element.
    block.replace(block.find("\"Model\""), 7, "\"Unregistered\"");
    // The single-model save's header and footer surround the copies, so the file keeps the
    // writer's layout.
    std::string scene = one.substr(0, begin);
    for (int i = 0; i < 15000; ++i) {
        scene += block;
    }
    scene += one.substr(end);
    EXPECT_EQ(LoadText(scene), 0) << GetScene().GetFileError();
}

// A name planted where the temporary file goes (a link to another file, or to a name that does
// not exist yet) is never written through; the save uses another name and replaces its file.
TEST_F(SceneFileTest, SaveNeverWritesThroughAPlantedLink)
{
    // The links are relative, so their targets resolve inside the test folder where the link sits.
    WriteFile(Path("victim.txt"), "precious");
    for (const char* linkTarget : {"victim.txt", "made-by-the-link.txt"}) {
        SCOPED_TRACE(linkTarget);
        fs::remove(Path("scene.xml.saving"));
        // Plants a symbolic link at scene.xml plus ".saving", in place of the temporary file.
        fs::create_symlink(linkTarget, Path("scene.xml.saving"));
        ResetAll();
        AddNode("Model", linkTarget);
        ASSERT_EQ(GetScene().Save(Path("scene.xml").c_str()), 0) << GetScene().GetFileError();
        // The linked file keeps its content and the dangling link creates nothing. The link itself
        // stays, so Save neither wrote through it nor removed it.
        EXPECT_EQ(ReadFile(Path("victim.txt")), "precious");
        EXPECT_FALSE(fs::exists(Path("made-by-the-link.txt")));
        EXPECT_TRUE(fs::is_symlink(Path("scene.xml.saving")));
        ResetAll();
        // The saved file loads and names the node after the link target, which shows the save went
        // to the end.
        ASSERT_EQ(GetScene().Load(Path("scene.xml").c_str()), 0);
        EXPECT_STREQ(GetScene().SceneObjects()[0]->GetName(), linkTarget);
    }
    std::vector<std::string> left;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        left.push_back(e.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    // Only the saved file, the planted link and the linked file remain, so whatever temporary Save
    // used is gone.
    EXPECT_EQ(left, (std::vector<std::string>{"scene.xml", "scene.xml.saving", "victim.txt"})) << "no temporary left";
}

TEST_F(SceneFileTest, SaveReportsFilesItCannotWrite)
{
    AddNode("Model", "M");
    struct Case {
        std::string path;
        std::string error;
    } cases[] = {
        {Path("no-such-folder/scene.xml"),
         Path("no-such-folder/scene.xml") + ": cannot create a file beside it: No such file or directory"},
        {dir.string(), dir.string() + ": Is a directory"}, // a folder is not a file
        {"/dev/full", "/dev/full: No space left on device"}, // a full disk is a failure
    };
    for (const Case& c : cases) {
        // On Linux, writes to /dev/full fail with "No space left on device". Where the device does
        // not exist, the case is skipped.
        if (c.path == "/dev/full" && !fs::exists(c.path))
            continue;
        // Each failure must return kSceneFail and a message made of the path, any context and the
        // system's error text.
        EXPECT_EQ(GetScene().Save(c.path.c_str()), kSceneFail) << c.path;
        EXPECT_EQ(GetScene().GetFileError(), c.error);
    }
    // A successful save afterwards clears the error.
    EXPECT_EQ(GetScene().Save(Path("ok.xml").c_str()), 0);
    EXPECT_EQ(GetScene().GetFileError(), "");
}

// A save that fails half way (here: the file-size limit, as a full disk would) leaves the
// previous file whole and no temporary behind.
TEST_F(SceneFileTest, AFailedSaveKeepsThePreviousFile)
{
    const std::string previous = "<?xml version=\"1.0\"?>\r\n<Scene>\r\n</Scene>\r\n";
    fs::path file = Path("kept.xml");
    {
        std::ofstream out(file, std::ios::binary);
        out << previous;
    }
    // Fifty named models make the scene larger than the 512-byte limit set below.
    for (int i = 0; i < 50; ++i)
        AddNode("Model", ("Model number " + std::to_string(i)).c_str());
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 512;
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it makes
    // the write fail with "File too large" instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The limit covers only this save. It is restored right after, together with the old signal
    // handler, so later tests can write normally.
    setrlimit(RLIMIT_FSIZE, &small);
    int32_t result = GetScene().Save(file.string().c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, kSceneFail);
    EXPECT_EQ(GetScene().GetFileError(), file.string() + ": File too large");
    std::ifstream in(file, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The old file is unchanged and no ".saving" file remains after the failed save.
    EXPECT_EQ(content, previous);
    EXPECT_FALSE(fs::exists(file.string() + ".saving"));

    // With the limit lifted, the same save succeeds and the file grows past 512 bytes.
    EXPECT_EQ(GetScene().Save(file.string().c_str()), 0);
    EXPECT_GT(fs::file_size(file), 512u);
}

TEST_F(SceneFileTest, RecordsFolderAndFileNameRelativeToTheWorkingDirectory)
{
    fs::path previous = fs::current_path();
    fs::path work = dir / "work";
    fs::create_directories(work / "Data" / "Scenes");
    // The working directory is changed to work and restored at the end of the test.
    fs::current_path(work);
    struct Case {
        std::string path;
        const char* folder;
        const char* file;
    } cases[] = {
        {(work / "Data" / "Scenes" / "a.xml").string(), "/Data/Scenes/", "a.xml"},
        {"b.xml", "", "b.xml"},   // shorter than the working directory
        {"Data/Scenes/c.xml", "Data/Scenes/", "c.xml"},
        {"Data\\Scenes\\d.xml", "Data\\Scenes\\", "d.xml"},
        {(dir / "elsewhere.xml").string(), nullptr, "elsewhere.xml"},
        {work.string() + "-sibling/e.xml", nullptr, "e.xml"},
    };
    // Inside the working directory, an absolute path records its folder relative to it, keeping
    // the leading "/". Relative paths keep their own folder part and separators, backslashes
    // included. Paths outside, and a sibling whose name merely starts with the working directory's
    // name, keep their full folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GetScene().Save(c.path.c_str());
        // A null folder in the table stands for the path's whole folder part, found here by
        // cutting off the file name.
        std::string folder = c.folder ? c.folder : c.path.substr(0, c.path.size() - std::strlen(c.file));
        EXPECT_EQ(GetScene().GetFolder(), folder);
        EXPECT_EQ(GetScene().GetFileName(), c.file);
        // Load must record the same folder and file name as Save did.
        GetScene().Load(c.path.c_str());
        EXPECT_EQ(GetScene().GetFolder(), folder);
        EXPECT_EQ(GetScene().GetFileName(), c.file);
    }
    fs::current_path(previous);
}

// A locale whose decimal point is a comma, made with localedef when none is installed; empty
// when that is impossible here.
std::string DecimalCommaLocale(std::string& why)
{
    // First tries a few installed locales that use a comma decimal point. setlocale returns null
    // when a locale is missing.
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"};
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name)) {
            return name;
        }
    }
    // Otherwise builds de_DE.UTF-8 in a private folder under the temp directory, reusing it if an
    // earlier run made it.
    fs::path locales = fs::temp_directory_path() / "voxra-test-locales";
    fs::create_directories(locales);
    if (!fs::exists(locales / "de_DE.UTF-8")) {
        std::string cmd = "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
        // localedef can report failure and still write the locale, so the presence of LC_NUMERIC
        // decides.
        if (std::system(cmd.c_str()) != 0 && !fs::exists(locales / "de_DE.UTF-8" / "LC_NUMERIC")) {
            why = "no decimal-comma locale installed and localedef could not make one";
            return "";
        }
    }
    // LOCPATH points setlocale at the private folder. The test unsets it afterwards.
    setenv("LOCPATH", locales.c_str(), 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        return "de_DE.UTF-8";
    }
    why = "the locale made with localedef cannot be selected";
    return "";
}

TEST_F(SceneFileTest, NumbersUseAPointUnderADecimalCommaLocale)
{
    std::string why;
    std::string locale = DecimalCommaLocale(why);
    if (locale.empty()) {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << why;
    }
    char probe[32];
    // Confirms that the chosen locale really formats 1.5 as "1,500000". If not, nothing would be
    // exercised and the test is skipped.
    std::snprintf(probe, sizeof(probe), "%f", 1.5);
    if (std::string(probe) != "1,500000") {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << locale << " does not use a decimal comma here";
    }

    BuildBasicScene();
    std::string saved = SaveToString();
    ResetAll();
    // Loading the golden file under the comma locale must still read decimals written with a
    // point.
    int32_t loaded = GetScene().Load(Golden("basic.xml").string().c_str());
    float zc = SceneCamera.zc;
    // Uses -1 when the load failed, so the expectation below fails instead of reading an object
    // that is not there.
    float fadeR = loaded == 0 ? static_cast<TNode_Fade*>(GetScene().SceneObjects()[0])->R : -1.0f;
    // Formatting again after Save and Load checks that neither changed the program's locale.
    std::snprintf(probe, sizeof(probe), "%f", 1.5);
    std::string stillComma = probe;
    // The C locale is restored before any expectation, so a failing check cannot leave the comma
    // locale set for later tests.
    std::setlocale(LC_ALL, "C");
    unsetenv("LOCPATH");

    // Saving under the comma locale must still write points and match the golden file byte for
    // byte.
    EXPECT_EQ(saved, ReadFile(Golden("basic.xml")));
    EXPECT_EQ(loaded, 0);
    EXPECT_FLOAT_EQ(zc, -101.254532f);
    EXPECT_FLOAT_EQ(fadeR, 0.1f);
    EXPECT_EQ(stillComma, "1,500000") << "the writer must not change the program's own locale";
}

} // namespace
} // namespace voxra::scenetest
