// Animation graphs: key interpolation (the uneven last key, a time on the last key, interval 0,
// equal key times, fewer rotation than position keys, clips with fewer bones than the graph),
// playing (loops, transitions with their cross-fade, logic-node hops, whole milliseconds per
// frame, clips of length 0, links to missing nodes, logic nodes without links) and the cache
// (files below Data only, records for the export, clips that fail keep their place).
#include "anim/AnimGraph.h"
#include "core/Random.h"
#include "core/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace voxra {
namespace {

// One or more bones whose x position equals the key time (ms) times `scale`; bone b also
// moves b units in y, so bones can be told apart.
EsaClip LinearClip(int32_t length, int32_t interval, std::vector<int32_t> times, float scale = 1.0f, int bones = 1)
{
    EsaClip clip;
    clip.length = length;
    clip.interval = interval;
    clip.tracks.resize(size_t(bones));
    for (int b = 0; b < bones; ++b) {
        CopyName(clip.tracks[size_t(b)].name, ("Bone" + std::to_string(b)).c_str());
        for (int32_t t : times) {
            clip.tracks[size_t(b)].positions.push_back({t, {float(t) * scale, float(b), 0.0f}});
            clip.tracks[size_t(b)].rotations.push_back({t, {}});
        }
    }
    return clip;
}

std::vector<int32_t> Grid(int32_t length, int32_t interval)
{
    std::vector<int32_t> t;
    for (int32_t k = 0; k < length; k += interval)
        t.push_back(k);
    t.push_back(length);
    return t;
}

AnimNode Node(const char* name, int sequence, bool looped, std::vector<AnimLink> links = {}, int defLink = 0)
{
    AnimNode n;
    CopyName(n.name, name);
    n.sequence = sequence;
    n.looped = looped;
    n.links = std::move(links);
    n.defLink = n.links.empty() ? -1 : defLink;
    return n;
}

AnimLink Link(const char* target, float blend = kDefaultBlendTime)
{
    AnimLink l;
    CopyName(l.target, target);
    l.blendTime = blend;
    return l;
}

float PoseX(TAnimGraph& g, int bone = 0)
{
    g.ComputePose();
    return g.SkinningMatrix(bone)._41;
}

TEST(AnimPose, KeysAreInterpolatedSafelyWhateverTheirSpacing)
{
    struct Case {
        const char* what;
        EsaClip clip;
        int32_t time;
        float x;
    };
    const Case cases[] = {
        {"between keys", LinearClip(533, 100, Grid(533, 100)), 250, 250.0f},
        {"between the last grid key and the exact end", LinearClip(533, 100, Grid(533, 100)), 520, 520.0f},
        {"at the uneven end", LinearClip(533, 100, Grid(533, 100)), 533, 533.0f},
        {"at a whole-multiple end: no key past the last", LinearClip(2000, 100, Grid(2000, 100)), 2000, 2000.0f},
        {"interval 0", LinearClip(533, 0, Grid(533, 100)), 250, 250.0f},
        {"keys off the interval grid", LinearClip(1000, 100, {0, 400, 1000}), 700, 700.0f},
        {"equal key times", LinearClip(200, 100, {0, 100, 100, 200}), 100, 100.0f},
        {"one key", LinearClip(500, 100, {0}), 300, 0.0f},
        {"time past every key", LinearClip(500, 100, {0, 100}), 450, 100.0f},
    };
    for (const Case& c : cases) {
        TAnimGraph g;
        ASSERT_TRUE(g.AddClip("c.esa", "", c.clip));
        g.nodes.push_back(Node("A", 0, true));
        g.Play(0);
        g.time = c.time;
        float x = PoseX(g);
        EXPECT_TRUE(std::isfinite(x)) << c.what;
        EXPECT_NEAR(x, c.x, 1e-3f) << c.what;
    }
}

TEST(AnimPose, RotationsFollowThePositionKeysAndMissingDataKeepsTheBindPose)
{
    // Two position keys but one rotation key: the rotation index is held at the last key.
    EsaClip clip = LinearClip(100, 100, {0, 100});
    const float h = std::sqrt(0.5f);
    clip.tracks[0].rotations = {{0, {0.0f, 0.0f, h, h}}};
    // A second clip that knows only one of the graph's two bones, and has no keys for it.
    EsaClip shortClip = LinearClip(100, 100, {});

    TAnimGraph g;
    EsaClip first = clip;
    first.tracks.push_back(clip.tracks[0]);
    CopyName(first.tracks[1].name, "Second");
    ASSERT_TRUE(g.AddClip("a.esa", "", first));
    ASSERT_TRUE(g.AddClip("b.esa", "", shortClip));
    ASSERT_EQ(g.PoseBoneCount(), 2);
    ASSERT_EQ(g.sequences[1].tracks.size(), 2u);
    Matrix bind = MatrixTranslation(1.0f, 2.0f, 3.0f), inverse = MatrixTranslation(-1.0f, -2.0f, -3.0f);
    g.SetBindPose(1, bind, inverse);
    g.nodes = {Node("A", 0, true), Node("B", 1, true)};

    g.Play(0);
    g.time = 50;
    g.ComputePose();
    Matrix m = g.SkinningMatrix(0);
    // 90 degrees about z throughout, translation halfway.
    EXPECT_NEAR(m._11, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(m._12), 1.0f, 1e-5f);
    EXPECT_NEAR(m._41, 50.0f, 1e-4f);

    g.Play(1);
    g.ComputePose();
    for (int b = 0; b < 2; ++b)
        EXPECT_TRUE(MatrixIsIdentity(g.SkinningMatrix(b))) << b;
    EXPECT_EQ(g.bones[1].animated._42, 2.0f);
}

TEST(AnimPlay, LoopedNodePlaysForEverInWholeMilliseconds)
{
    TAnimGraph g;
    g.AddClip("a.esa", "", LinearClip(1000, 100, Grid(1000, 100)));
    g.nodes = {Node("A", 0, true, {Link("B")}), Node("B", 0, true)};
    g.Play(0);
    // 60 frames a second: 16 ms a frame, the fraction dropped each time.
    g.Update(1.0f / 60.0f);
    EXPECT_EQ(g.time, 16);
    for (int i = 0; i < 1000; ++i) {
        g.Update(0.37f);
        ASSERT_GT(g.time, 0);
        ASSERT_LE(g.time, 1000);
    }
    EXPECT_EQ(g.currentNode, 0);
    EXPECT_EQ(g.time, (16 + 1000 * 370 - 1) % 1000 + 1);
}

TEST(AnimPlay, ClipEndFollowsTheDefaultLinkAndCrossFades)
{
    TAnimGraph g;
    g.AddClip("a.esa", "", LinearClip(500, 100, Grid(500, 100)));          // x = t
    g.AddClip("b.esa", "", LinearClip(500, 100, Grid(500, 100), -1.0f));   // x = -t
    g.nodes = {Node("A", 0, false, {Link("b", 0.3f)}), Node("B", 1, true, {Link("A", 0.4f)})};
    g.Play(0);
    g.Update(0.5f);
    EXPECT_EQ(g.currentNode, 0);
    EXPECT_FLOAT_EQ(PoseX(g), 500.0f);
    g.Update(0.1f); // 600 ms: past the end
    EXPECT_EQ(g.currentNode, 1);
    EXPECT_EQ(g.time, 0);
    EXPECT_EQ(g.previousNode, 0);
    EXPECT_EQ(g.previousTime, 100);
    // The fade lasts as long as B's own default link says.
    EXPECT_FLOAT_EQ(g.blendTotal, 0.4f);
    EXPECT_FLOAT_EQ(g.blendRemaining, 0.4f);
    // At the start of the fade the pose is still A's last one.
    EXPECT_NEAR(PoseX(g), 500.0f, 1e-3f);
    g.Update(0.2f); // half way: B at -200, blended halfway back towards 500
    EXPECT_NEAR(PoseX(g), -200.0f + (500.0f + 200.0f) * 0.5f, 1e-2f);
    g.Update(0.25f);
    EXPECT_EQ(g.blendRemaining, 0.0f);
    EXPECT_NEAR(PoseX(g), -450.0f, 1e-3f);
}

TEST(AnimPlay, LogicNodeHopsToOneOfItsTargetsAtOnce)
{
    TAnimGraph g;
    g.AddClip("a.esa", "", LinearClip(100, 100, {0, 100}));
    g.nodes = {Node("Start", 0, false, {Link("Pick")}), Node("Pick", 0, false, {Link("X"), Link("Y"), Link("Z")}),
               Node("X", 0, true), Node("Y", 0, true), Node("Z", 0, true)};
    g.nodes[1].logicNode = true;
    std::set<int> landed;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        srand(seed * 2654435761u);
        g.Play(0);
        g.Update(0.2f);
        landed.insert(g.currentNode);
        EXPECT_EQ(g.time, 0);
    }
    EXPECT_EQ(landed, (std::set<int>{2, 3, 4}));
}

TEST(AnimPlay, DamagedGraphsNeverStallOrLeaveTheirNodes)
{
    TAnimGraph g;
    g.AddClip("zero.esa", "", LinearClip(0, 0, {0}));
    g.AddClip("a.esa", "", LinearClip(300, 100, Grid(300, 100)));
    g.nodes = {Node("ZeroLooped", 0, true), Node("ZeroOnce", 0, false, {Link("ToMissing")}),
               Node("ToMissing", 1, false, {Link("Nowhere")}), Node("EmptyLogic", 1, false),
               Node("NoClip", 7, false, {Link("ToMissing")})};
    g.nodes[3].logicNode = true;

    g.Play(0);
    g.Update(5.0f);
    EXPECT_EQ(g.currentNode, 0);
    EXPECT_EQ(g.time, 0);

    // A clip of length 0 ends at once and follows its link.
    g.Play(1);
    g.Update(0.01f);
    EXPECT_EQ(g.currentNode, 2);

    // The link names no node: the clip plays on from the start.
    g.Update(0.35f);
    EXPECT_EQ(g.currentNode, 2);
    EXPECT_EQ(g.time, 50);

    // A logic node without links stays put; nothing loops.
    g.Play(3);
    g.Update(1.0f);
    EXPECT_EQ(g.currentNode, 3);

    // A sequence index that names no clip: bind pose, and the node ends at once.
    g.Play(4);
    EXPECT_TRUE(MatrixIsIdentity((g.ComputePose(), g.SkinningMatrix(0))));
    g.Update(0.01f);
    EXPECT_EQ(g.currentNode, 2);

    // Steps that are not a positive number do not move the clock.
    g.Play(2);
    for (float s : {-1.0f, std::nanf(""), 0.0f})
        g.Update(s);
    EXPECT_EQ(g.time, 0);
    g.Update(1e30f);
    EXPECT_GT(g.time, 0);
    EXPECT_LE(g.time, 300);
}

void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& bytes)
{
    testsupport::WriteFile(p, std::string(bytes.begin(), bytes.end()));
}

class AnimCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetAnimGraphCache().ResetForTests();
        std::filesystem::create_directories(dir / "Data/Meshes");
    }
    void TearDown() override { GetAnimGraphCache().ResetForTests(); }

    testsupport::TempDir dir{true};
};

TEST_F(AnimCacheTest, GraphFilesLoadWithTheirClipsAndAreRecordedOnce)
{
    WriteBytes(dir / "Data/Meshes/idle.esa", WriteEsa(LinearClip(400, 100, Grid(400, 100), 1.0f, 3)));
    std::vector<uint8_t> badVersion = WriteEsa(LinearClip(400, 100, Grid(400, 100)));
    badVersion[4] = 0x00;
    WriteBytes(dir / "Data/Meshes/broken.esa", badVersion);
    WriteBytes(dir / "Data/Meshes/walk.esa", WriteEsa(LinearClip(600, 100, Grid(600, 100), 2.0f, 3)));
    EapGraph doc;
    doc.startNode = "walk";
    EapNode idle, walk;
    idle.name = "Idle";
    idle.sequence = 0;
    walk.name = "Walk";
    walk.sequence = 2;
    walk.links.push_back({"", "Idle", 0.5f}); // DefLink -1 with a link: link 0 is followed
    doc.nodes = {idle, walk};
    doc.sequences = {{"idle.esa", "\\Data\\Meshes\\"}, {"broken.esa", "\\Data\\Meshes\\"}, {"walk.esa", "/Data/Meshes/"}};
    testsupport::WriteFile(dir / "Data/Meshes/g.eap", WriteEap(doc));

    AnimGraphCache& cache = GetAnimGraphCache();
    for (int round = 0; round < 2; ++round) {
        TAnimGraph g;
        std::string error;
        ASSERT_TRUE(cache.LoadAnimGraph("g.eap", "Data/Meshes/", g, &error)) << error;
        EXPECT_EQ(g.PoseBoneCount(), 3);
        // The broken clip is skipped, but Walk still plays walk.esa.
        ASSERT_EQ(g.sequences.size(), 2u);
        EXPECT_EQ(g.nodes[1].sequence, 1);
        EXPECT_EQ(g.nodes[1].defLink, 0);
        EXPECT_EQ(g.currentNode, 1); // the start name matched ignoring case
        g.Update(0.7f);
        EXPECT_EQ(g.currentNode, 0);
    }
    ASSERT_EQ(cache.Records().size(), 1u);
    EXPECT_STREQ(cache.Records()[0].name, "g.eap");
    ASSERT_EQ(cache.Records()[0].clips.size(), 2u);
    EXPECT_EQ(cache.Records()[0].clips[1].first, "walk.esa");

    // Names that leave the Data folder count as missing, even when the file exists.
    testsupport::WriteFile(dir / "outside.eap", WriteEap(doc));
    const std::pair<std::string, std::string> refused[] = {{"../outside.eap", "Data/Meshes/"},
                                                            {"outside.eap", ""},
                                                            {(dir / "outside.eap").string(), ""},
                                                            {"none.eap", "Data/Meshes/"}};
    for (const auto& [name, folder] : refused) {
        TAnimGraph g;
        std::string error;
        EXPECT_FALSE(cache.LoadAnimGraph(name.c_str(), folder.c_str(), g, &error)) << name;
        EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
        EXPECT_EQ(g.currentNode, -1);
    }
    EXPECT_EQ(cache.Records().size(), 1u);
}

} // namespace
} // namespace voxra
