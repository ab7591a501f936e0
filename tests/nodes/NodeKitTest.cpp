// The node kit as a new type uses it: a node type with three properties (a flag, a count and a
// text) and a modifier with one, declared the way the built-in types are. Their properties
// reach the scene file in table order, come back on load, are copied by Clone and never reach
// into a node of another type; the record's draw priority and group are joined and left.
#include "scene/RecordingTypes.h"

#include "scene/NodeKit.h"
#include "scene/Registry.h"
#include "scene/RenderQueue.h"
#include "scene/Scene.h"
#include "scene/TypeGroups.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace voxra::kittest {
namespace {

// --- what a new type's header and source hold

class TNode_Beacon;

// Descriptor of the test's node type; `Instance()` on it is what the registration, the property
// loop and the tests below reach.
class TNode_Beacon_Desc final : public NodeType<TNode_Beacon_Desc, TNode_Beacon> {
public:
    TNode_Beacon_Desc();
};

// Field initialisers are the defaults a load keeps when the file lacks a property: a missing Blink
// stays true. Label holds at most 31 characters plus its terminator.
class TNode_Beacon : public KitNode<TNode_Beacon_Desc> {
public:
    bool Blink = true;
    int32_t Count = 3;
    char Label[32] = "beacon";
};

// "KitBeacon" is the name `CreateNode` and the file's `<Type>` use. Each node joins "KitBeacons"
// when created and takes the Particles priority as its `renderPriority`. The table order Blink,
// Count, Label is the order they are written, after the base's position fields.
TNode_Beacon_Desc::TNode_Beacon_Desc()
    : NodeType({.typeName = "KitBeacon",
                .category = "Test",
                .label = "Beacon",
                .copyable = true,
                .hasPosition = true,
                .drawPriority = DrawPriority::Particles,
                .typeGroup = "KitBeacons"},
               {Prop<&TNode_Beacon::Blink>("Blink"), Prop<&TNode_Beacon::Count>("Count"),
                Prop<&TNode_Beacon::Label>("Label")})
{
}

class TNode_GFX_Glow;

// Descriptor of a modifier type, built on GfxType the same way the node type is built on NodeType.
class TNode_GFX_Glow_Desc final : public GfxType<TNode_GFX_Glow_Desc, TNode_GFX_Glow> {
public:
    TNode_GFX_Glow_Desc();
};

class TNode_GFX_Glow : public KitGfx<TNode_GFX_Glow_Desc> {
public:
    float Strength = 0.5f;
};

// With ownerGroup "KitGlowing", the node a glow is attached to joins that group; the last test
// checks the beacon is counted there once.
TNode_GFX_Glow_Desc::TNode_GFX_Glow_Desc()
    : GfxType({.typeName = "KitGlow", .drawPriority = DrawPriority::Particles, .ownerGroup = "KitGlowing"},
              {Prop<&TNode_GFX_Glow::Strength>("Strength")})
{
    // Names the node type this modifier may be attached to, which lets `AddGfx` and `AttachTo` put
    // a glow on a beacon.
    AddAttachableType("KitBeacon");
}

// --- and the one line of registration
const bool kRegistered = RegisterNodeDesc(TNode_Beacon_Desc::Instance()) &&
                         RegisterGfxDesc(TNode_GFX_Glow_Desc::Instance());

// Read in binary so the "\r\n" line ends come back as written and the expected text can match them
// byte for byte.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class NodeKitTest : public scenetest::SceneFixture {
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // Registration runs during static initialisation, so its result is checked here, before
        // any test relies on the types.
        ASSERT_TRUE(kRegistered);
        // The process id in the name keeps test runs in separate processes from writing the same
        // file.
        path = std::filesystem::temp_directory_path() / ("voxra-kit-" + std::to_string(getpid()) + ".xml");
    }
    void TearDown() override
    {
        SceneFixture::TearDown();
        std::error_code ec;
        // The error code swallows a failure, such as a test that stopped before saving.
        std::filesystem::remove(path, ec);
    }
    std::filesystem::path path;
};

TEST_F(NodeKitTest, PropertiesAreSavedInTableOrderAndLoadedBack)
{
    auto* beacon = static_cast<TNode_Beacon*>(scenetest::AddNode("KitBeacon", "B1"));
    ASSERT_NE(beacon, nullptr);
    beacon->position = {1.0f, 2.0f, 3.0f};
    beacon->Blink = false;
    beacon->Count = -7;
    CopyName(beacon->Label, "a<b>&\"c\"");
    auto* glow = static_cast<TNode_GFX_Glow*>(scenetest::AddGfx(*beacon, "KitGlow"));
    ASSERT_NE(glow, nullptr);
    glow->Strength = 0.25f;
    ASSERT_EQ(GetScene().Save(path.c_str()), 0);

    std::string text = ReadAll(path);
    // Each value is written in a `val` attribute and the element closes on the next line. Label's
    // <, >, & and quotes come out as entities. The GFX block follows the node's own properties.
    const char* expected =
        "          <z val=\"3.000000\">\r\n</z>\r\n"
        "          <Blink val=\"0\">\r\n</Blink>\r\n"
        "          <Count val=\"-7\">\r\n</Count>\r\n"
        "          <Label val=\"a&lt;b&gt;&amp;&quot;c&quot;\">\r\n</Label>\r\n"
        "        </Properties>\r\n"
        "        <GFX>\r\n"
        "          <Type val=\"KitGlow\">\r\n</Type>\r\n"
        "          <Properties>\r\n"
        "            <Strength val=\"0.250000\">\r\n</Strength>\r\n"
        "          </Properties>\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;

    GetScene().Clear();
    ASSERT_EQ(GetScene().Load(path.c_str()), 0);
    ASSERT_EQ(GetScene().SceneObjects().size(), 1u);
    auto* loaded = dynamic_cast<TNode_Beacon*>(GetScene().SceneObjects()[0]);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->Blink);
    EXPECT_EQ(loaded->Count, -7);
    EXPECT_STREQ(loaded->Label, "a<b>&\"c\"");
    ASSERT_EQ(loaded->modifiers.size(), 1u);
    auto* loadedGlow = dynamic_cast<TNode_GFX_Glow*>(loaded->modifiers[0]);
    ASSERT_NE(loadedGlow, nullptr);
    EXPECT_FLOAT_EQ(loadedGlow->Strength, 0.25f);
}

TEST_F(NodeKitTest, MissingPropertiesKeepDefaultsAndLongTextIsCut)
{
    // 100 characters for a 32-byte field: the load keeps the first 31.
    std::string longLabel(100, 'x');
    std::ofstream(path, std::ios::binary)
        << "<Scene><SceneObjects><Node><Type val=\"KitBeacon\"/><Properties><Count val=\"12\"/>"
           "<Label val=\"" + longLabel + "\"/></Properties></Node></SceneObjects></Scene>";
    ASSERT_EQ(GetScene().Load(path.c_str()), 0);
    auto* loaded = dynamic_cast<TNode_Beacon*>(GetScene().SceneObjects().at(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Blink);
    EXPECT_EQ(loaded->Count, 12);
    EXPECT_EQ(std::string(loaded->Label), std::string(31, 'x'));
}

TEST_F(NodeKitTest, CloneCopiesTheTableAndTablesNeverReachAnotherType)
{
    auto* beacon = static_cast<TNode_Beacon*>(CreateNode("KitBeacon"));
    beacon->Blink = false;
    beacon->Count = 99;
    CopyName(beacon->Label, "copied");
    auto* copy = dynamic_cast<TNode_Beacon*>(CloneNode(*beacon));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->Blink);
    EXPECT_EQ(copy->Count, 99);
    EXPECT_STREQ(copy->Label, "copied");

    // Asking the beacon table's fields for a Model node gives null for every entry, so a table
    // cannot write into a node of another type.
    TNode* other = CreateNode("Model");
    for (const PropertyDef& p : TNode_Beacon_Desc::Instance().Properties())
        EXPECT_EQ(p.Field(*other), nullptr) << p.name;
    EXPECT_EQ(TNode_Beacon_Desc::Instance().Properties().size(), 3u);

    // These nodes were never put in the scene list, so each is released and deleted here.
    for (TNode* node : {static_cast<TNode*>(beacon), static_cast<TNode*>(copy), other}) {
        node->Release();
        delete node;
    }
}

TEST_F(NodeKitTest, TheRecordsDrawPriorityAndGroupsAreJoinedAndLeft)
{
    TNode* beacon = CreateNode("KitBeacon");
    EXPECT_EQ(beacon->renderPriority, DrawPriority::Particles);
    TypeGroup* group = FindTypeGroup("KitBeacons");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(std::count(group->members.begin(), group->members.end(), beacon), 1);
    TNode_GFX* glow = CreateGfx("KitGlow");
    glow->AttachTo(*beacon);
    EXPECT_EQ(glow->owner, beacon);
    TypeGroup* glowing = FindTypeGroup("KitGlowing");
    ASSERT_NE(glowing, nullptr);
    EXPECT_EQ(std::count(glowing->members.begin(), glowing->members.end(), beacon), 1);

    // Counts the render queue entries pointing at the beacon or its glow: 2 while both are alive,
    // one each.
    auto entries = [&] {
        int n = 0;
        for (const RenderBucket& bucket : GetRenderQueue().Buckets())
            for (const RenderEntry& e : bucket.entries)
                n += (e.node == beacon) + (e.gfx == glow);
        return n;
    };
    EXPECT_EQ(entries(), 2);
    // The glow is released before the beacon. After the beacon's Release its queue entries and
    // both group memberships are gone.
    glow->Release();
    delete glow;
    beacon->Release();
    EXPECT_EQ(entries(), 0);
    EXPECT_TRUE(glowing->members.empty());
    EXPECT_TRUE(group->members.empty());
    delete beacon;
}

} // namespace
} // namespace voxra::kittest
