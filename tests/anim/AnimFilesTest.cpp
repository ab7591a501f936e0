// The clip and graph files: ESA written and read back, every truncated prefix and damaged header
// refused; the EAP writer against a golden file written by hand, names with markup characters
// surviving a round trip, defaults for missing elements, and input the reader must refuse.
#include "anim/EapFormat.h"
#include "anim/EsaFormat.h"
#include "core/Text.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <clocale>

namespace voxra {
namespace {

// Two tracks, the second a child of the first: Hips has seven keys of each kind, the last at 533
// so that it falls off the 100 interval, and Spine has one of each. Each Hips position's x equals
// its time, so a read-back can tell whether keys kept their order.
EsaClip TwoBoneClip()
{
    EsaClip clip;
    clip.length = 533;
    clip.interval = 100;
    clip.tracks.resize(2);
    CopyName(clip.tracks[0].name, "Hips");
    CopyName(clip.tracks[1].name, "Spine");
    clip.tracks[1].parent = 0;
    for (int32_t t : {0, 100, 200, 300, 400, 500, 533}) {
        clip.tracks[0].positions.push_back({t, {float(t), 1.0f, -2.0f}});
        clip.tracks[0].rotations.push_back({t, {0.0f, 0.0f, 0.0f, 1.0f}});
    }
    clip.tracks[1].positions.push_back({0, {0.5f, 0.25f, 0.125f}});
    clip.tracks[1].rotations.push_back({0, {0.0f, 0.70710677f, 0.0f, 0.70710677f}});
    return clip;
}

TEST(EsaFile, WrittenClipReadsBackExactly)
{
    EsaClip clip = TwoBoneClip();
    std::vector<uint8_t> bytes = WriteEsa(clip);
    // Header 18, tracks: name + parent + counts + keys.
    EXPECT_EQ(bytes.size(), 18u + (5 + 12 + 7 * 16 + 7 * 20) + (6 + 12 + 16 + 20));
    // Parsing into a fresh clip means every field checked below must come from the bytes.
    EsaClip back;
    std::string error;
    ASSERT_TRUE(ParseEsa(bytes.data(), bytes.size(), back, &error)) << error;
    EXPECT_EQ(back.length, 533);
    EXPECT_EQ(back.interval, 100);
    ASSERT_EQ(back.tracks.size(), 2u);
    EXPECT_STREQ(back.tracks[1].name, "Spine");
    EXPECT_EQ(back.tracks[1].parent, 0);
    ASSERT_EQ(back.tracks[0].positions.size(), 7u);
    EXPECT_EQ(back.tracks[0].positions[6].time, 533);
    EXPECT_EQ(back.tracks[0].positions[6].position.x, 533.0f);
    EXPECT_EQ(back.tracks[1].rotations[0].rotation.y, 0.70710677f);
}

TEST(EsaFile, EveryTruncatedPrefixAndDamagedHeaderIsRefused)
{
    std::vector<uint8_t> bytes = WriteEsa(TwoBoneClip());
    // n runs up to size − 1, so every prefix is strictly shorter than the whole file. Each one
    // must fail and leave the clip with no tracks.
    for (size_t n = 0; n < bytes.size(); ++n) {
        // A copy of exactly n bytes, so a read past the prefix is an out-of-bounds read.
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(n));
        EsaClip clip;
        // An empty prefix is passed as a null pointer with length zero, so the parser is also held
        // to accepting null with nothing to read.
        EXPECT_FALSE(ParseEsa(prefix.empty() ? nullptr : prefix.data(), n, clip)) << n;
        EXPECT_TRUE(clip.tracks.empty()) << n;
    }
    struct Damage {
        const char* what;
        size_t offset;
        std::vector<uint8_t> value;
        const char* reason;
    };
    // The header fields these offsets imply are a four-byte magic at 0, a two-byte version at 4
    // and the bone count at 14, the last four of the 18 header bytes. Read little-endian, FF FF FF
    // FF is −1 and 00 00 01 00 is 65 536 bones, both refused with the same reason. 0x7FFFFFFF
    // position keys of 16 bytes would need about 32 GiB.
    const Damage cases[] = {
        {"magic", 0, {'e', 'm', 'd', 0}, "not an ESA file"},
        {"version 0x0300", 4, {0x00, 0x03}, "unsupported version"},
        {"negative bone count", 14, {0xFF, 0xFF, 0xFF, 0xFF}, "bone count does not fit the file"},
        {"bone count beyond the file", 14, {0x00, 0x00, 0x01, 0x00}, "bone count does not fit the file"},
        // First track: "Hips\0" then parent at 23, position count at 27.
        {"position count beyond the file", 27, {0xFF, 0xFF, 0xFF, 0x7F}, "position key count does not fit the file"},
    };
    for (const Damage& d : cases) {
        // A fresh copy for each case, so each damaged file differs from a valid one in a single
        // field.
        std::vector<uint8_t> damaged = bytes;
        std::copy(d.value.begin(), d.value.end(), damaged.begin() + std::ptrdiff_t(d.offset));
        EsaClip clip;
        std::string error;
        EXPECT_FALSE(ParseEsa(damaged.data(), damaged.size(), clip, &error)) << d.what;
        EXPECT_EQ(error, d.reason) << d.what;
    }
}

// Must stay in step with tests/anim/golden/Walker.eap: any field changed here changes the expected
// bytes. The walker's name carries a quote, angle brackets and an ampersand, which the writer has
// to escape. Its coordinates are exact binary fractions, so they survive text unchanged.
EapGraph GoldenGraph()
{
    EapGraph g;
    g.startNode = "Idle";
    g.counter = 4;
    const std::string walk = "Walk \"<fast>\" & far";
    EapNode idle;
    idle.name = "Idle";
    idle.defLink = 0;
    idle.sequence = 0;
    idle.x = 0.25f;
    idle.y = 0.5f;
    idle.links.push_back({"go", "Choose", 0.3f});
    EapNode choose;
    choose.name = "Choose";
    choose.defLink = 0;
    choose.logicNode = true;
    choose.randomLinkMove = true;
    choose.x = 0.5f;
    choose.y = 0.125f;
    choose.links.push_back({"", "Idle", 0.2f});
    choose.links.push_back({"", walk, 1.5f});
    EapNode walker;
    walker.name = walk;
    walker.sequence = 1;
    walker.looped = true;
    walker.x = 0.75f;
    walker.y = 1.0f;
    g.nodes = {idle, choose, walker};
    g.sequences = {{"idle.esa", "\\Data\\Meshes\\"}, {"walk.esa", "\\Data\\Meshes\\"}};
    return g;
}

TEST(EapFile, WriterMatchesTheGoldenFileAndReadsBackToTheSameBytes)
{
    std::string golden = testsupport::ReadFile(testpaths::SourceDir() / "tests/anim/golden/Walker.eap");
    ASSERT_FALSE(golden.empty());
    // The writer must reproduce the hand-written file byte for byte.
    EXPECT_EQ(WriteEap(GoldenGraph()), golden);

    EapGraph read;
    std::string error;
    ASSERT_TRUE(ParseEap(golden.data(), golden.size(), read, &error)) << error;
    ASSERT_EQ(read.nodes.size(), 3u);
    EXPECT_EQ(read.nodes[2].name, "Walk \"<fast>\" & far");
    EXPECT_EQ(read.nodes[1].links[1].target, read.nodes[2].name);
    EXPECT_EQ(read.nodes[1].links[1].blendTime, 1.5f);
    EXPECT_TRUE(read.nodes[1].logicNode);
    EXPECT_EQ(read.sequences[1].path, "\\Data\\Meshes\\");
    // Writing what was read gives the golden bytes again, so a read then write loses nothing from
    // this file.
    EXPECT_EQ(WriteEap(read), golden);
}

TEST(EapFile, NamesOfAnyBytesParseBack)
{
    // Markup characters and control bytes come back as written; a byte that is not UTF-8 comes
    // back as the character of that code, but never breaks the file.
    EapGraph g;
    g.nodes.resize(2);
    g.nodes[0].name = "a\"<b>&\tc";
    // Seven bytes: 0x8D, '<', 0x97, a valid three-byte UTF-8 sequence, and a lone 0xF0 lead byte.
    g.nodes[1].name = std::string("\x8d<\x97\xE2\x82\xAC\xF0", 7);
    g.nodes[1].links.push_back({"", g.nodes[0].name, 0.5f});
    std::string text = WriteEap(g);
    EapGraph back;
    std::string error;
    ASSERT_TRUE(ParseEap(text.data(), text.size(), back, &error)) << error;
    ASSERT_EQ(back.nodes.size(), 2u);
    EXPECT_EQ(back.nodes[0].name, g.nodes[0].name);
    EXPECT_EQ(back.nodes[1].links[0].target, g.nodes[0].name);
    // Traced: 8D becomes C2 8D, 97 becomes C2 97, the valid sequence passes through, and F0
    // becomes C3 B0. Each stray byte is taken as the code point of its value and re-encoded in two
    // bytes.
    EXPECT_EQ(back.nodes[1].name, "\xC2\x8D<\xC2\x97\xE2\x82\xAC\xC3\xB0");
}

TEST(EapFile, MissingElementsTakeDefaults)
{
    // A node with only a name, a link with only a target, and an empty sequence element.
    const std::string text = "<AnimGraph><AnimNode><Name val=\"A\"/><AnimLink><AnimNode val=\"A\"/></AnimLink>"
                             "</AnimNode><AnimSequence/></AnimGraph>";
    EapGraph g;
    ASSERT_TRUE(ParseEap(text.data(), text.size(), g));
    EXPECT_EQ(g.startNode, "");
    ASSERT_EQ(g.nodes.size(), 1u);
    const EapNode& n = g.nodes[0];
    // Without a default-link element the node has none, which is −1, not link 0.
    EXPECT_EQ(n.defLink, -1);
    EXPECT_EQ(n.sequence, 0);
    EXPECT_FALSE(n.looped);
    EXPECT_FALSE(n.logicNode);
    ASSERT_EQ(n.links.size(), 1u);
    EXPECT_EQ(n.links[0].blendTime, kDefaultBlendTime);
    ASSERT_EQ(g.sequences.size(), 1u);
    EXPECT_EQ(g.sequences[0].name, "");
}

TEST(EapFile, BadInputIsRefusedWithAReason)
{
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"not XML", "<AnimGraph><AnimNode>", "not a valid XML file"},
        {"other root", "<Scene></Scene>", "no AnimGraph element"},
        {"deep nesting", [] {
             std::string s;
             for (int i = 0; i < 200; ++i)
                 s += "<a>";
             return s;
         }(), "nested deeper"},
        {"deep real nesting", [] {
             std::string s;
             for (int i = 0; i < 40; ++i)
                 s += "<a x=\"/>\">";
             return s;
         }(), "nested deeper"},
        {"too large", "<AnimGraph>" + std::string(kMaxEapBytes, ' ') + "</AnimGraph>", "larger than"},
    };
    for (const Case& c : cases) {
        EapGraph g;
        std::string error;
        EXPECT_FALSE(ParseEap(c.text.data(), c.text.size(), g, &error)) << c.what;
        // Only part of the message is matched, so its exact wording may change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(EapFile, NumbersIgnoreTheUsersLocale)
{
    // A German locale writes "0,250" through printf; the file must not change with it.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale installed";
    std::string text = WriteEap(GoldenGraph());
    EapGraph back;
    bool ok = ParseEap(text.data(), text.size(), back);
    // The locale is restored before any assertion, so a failing ASSERT cannot leave later tests
    // running under the German locale.
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(ok);
    // The value is written with a point and three decimals whatever the locale.
    EXPECT_NE(text.find("<x val=\"0.250\">"), std::string::npos);
    EXPECT_EQ(back.nodes[0].x, 0.25f);
}

} // namespace
} // namespace voxra
