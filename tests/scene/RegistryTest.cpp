// The type registries: the built-in types in their start-up order with their full metadata,
// exact-name look-up in two separate name spaces, attachable modifier types, and the
// guarantee that registration order does not depend on static-constructor order.
#include "RecordingTypes.h"

#include "scene/Registry.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace voxra::scenetest {
namespace {

// This runs during static initialisation, possibly before anything in the engine has been
// touched: the registry must still put the built-in types first.
const bool kTestTypesRegistered = RegisterRecordingTypes();

// Counts of the built-in types, which the registry must list before anything registered later. The
// two tests below compare the first 21 node descriptors and the first 6 modifier descriptors with
// the tables. Each registry's total must be exactly this count plus the three types that
// RegisterRecordingTypes adds.
constexpr int kBuiltinNodeTypes = 21;
constexpr int kBuiltinGfxTypes = 6;

// One expected row per built-in node type, in registration order. listKind, category and label are
// compared as exact strings. copy, run, pos and scl are checked against IsCopyable,
// IsDrawnWhenRunning, HasPosition and HasScale.
struct NodeTypeRow {
    const char* typeName;
    const char* listKind;
    const char* category;
    const char* label;
    bool copy, run, pos, scl;
    int priority;   // kNone: not in the render queue
    // group is the one type group a freshly created node must join, or null for none. gui is the
    // file name that is appended to the editor's GUI folder.
    const char* group;
    const char* gui;
    // The value a newly created node must carry in its showBounds field.
    bool showBounds;
};

// A priority outside every real one in the table, which run from -14 to 22. QueuedPriority can
// then report "no entry" and rows still compare as plain integers.
constexpr int kNone = 1000;

// Row i is compared with NodeDescAt(i), so reordering the built-in registrations means reordering
// these rows. Strings are compared exactly, so each spelling here must match the registered one
// character for character.
const NodeTypeRow kNodeTypes[kBuiltinNodeTypes] = {
    {"BillBoards", "GeomObj", "Geometry", "BillBoards", false, true, false, false, 11, nullptr, "BillBoards_GUI.txt",
     true},
    {"Fade", "GeomObj", "PostProcess", "Fade", false, true, false, false, 22, nullptr, "Fade_GUI.txt", true},
    {"Model", "GeomObj", "Geometry", "Model", true, true, true, true, 1, "Model", "Model_GUI.txt", true},
    {"SaverController", "SceneController", "Screen Saver", "Controller", false, true, false, false, kNone, nullptr,
     "SaverController_GUI.txt", true},
    {"AmbientLight", "GeomObj", "Lighting", "Ambient", false, false, true, false, 0, "AmbientLight",
     "AmbientLight_GUI.txt", true},
    {"DirectionLight", "GeomObj", "Lighting", "Direction", true, false, true, false, 0, "DirectionLight",
     "DirectionLight_GUI.txt", true},
    {"PointLight", "GeomObj", "Lighting", "Point", true, false, true, false, 0, "PointLight", "PointLight_GUI.txt",
     true},
    {"SkyBox", "GeomObj", "Enviroment", "SkyBox", true, true, false, false, -14, "SkyBox", "SkyBox_GUI.txt", false},
    {"Sun", "GeomObj", "Enviroment", "Sun", true, true, true, false, 20, "Sun", "Sun_GUI.txt", true},
    {"ParticaleBoxEmmiter", "GeomObj", "Particals", "Box", true, true, true, true, 12, "ParticaleEmmiter",
     "ParticaleBoxEmmiter_GUI.txt", true},
    {"ParticaleEmmiter", "GeomObj", "Particals", "Point", true, true, true, false, 12, "ParticaleEmmiter",
     "ParticaleEmmiter_GUI.txt", true},
    {"ParticaleModelBoxEmmiter", "GeomObj", "Particals", "EMD Box", true, true, true, true, 12, "ParticaleEmmiter",
     "ParticaleModelBoxEmmiter_GUI.txt", true},
    {"ParticaleModelEmmiter", "GeomObj", "Particals", "EMD Point", true, true, true, false, 12, "ParticaleEmmiter",
     "ParticaleModelEmmiter_GUI.txt", true},
    {"Terrain", "GeomObj", "Geometry", "Terrain", false, true, true, true, 0, nullptr, "Terra_GUI.txt", true},
    {"FlatOcean", "GeomObj", "Enviroment", "FlatOcean", false, true, false, false, 0, nullptr, "FlatOcean_GUI.txt",
     false},
    {"Ocean", "GeomObj", "Enviroment", "Ocean", false, true, false, false, 0, nullptr, "Ocean_GUI.txt", false},
    {"Track", "GeomObj", "Track", "Track", true, false, true, false, 1, "Track", "Track_GUI.txt", false},
    {"CameraTrack", "GeomObj", "Cameras", "TrackCam", true, false, false, false, 1, "CameraTrack",
     "CameraTrack_GUI.txt", false},
    {"Triger", "GeomObj", "Logic", "Triger", true, false, true, false, kNone, "Triger", "Triger_GUI.txt", true},
    {"Music", "GeomObj", "Sound", "Music", true, false, false, false, kNone, "SFX", "Music_GUI.txt", true},
    {"Sound", "GeomObj", "Sound", "SFX", true, false, true, false, 0, "SFX", "Sound_GUI.txt", true},
};

// Expected modifier metadata. attachable lists node type names in the order GetAttachableType
// returns them by index.
struct GfxTypeRow {
    const char* typeName;
    const char* gui;
    std::vector<std::string> attachable;
};

// Row i is checked against both GfxDescAt(i) and GfxTypeNameAt(i). Names such as "PtL Flare"
// contain spaces and are matched verbatim.
const GfxTypeRow kGfxTypes[kBuiltinGfxTypes] = {
    {"DynamicLghting", "GFX_PerPixelLight_GUI.txt", {"Model"}},
    {"PtL Flare", "GFX_PL_Flare_GUI.txt", {"PointLight"}},
    {"Decals", "GFX_TerraDecals_GUI.txt", {"Terrain"}},
    {"Grass", "GFX_TerraGrass_GUI.txt", {"Terrain"}},
    {"Reflection", "GFX_Reflection_GUI.txt", {"Model", "SkyBox", "Terrain"}},
    {"Track", "GFX_Track_GUI.txt",
     {"Model", "PointLight", "ParticaleEmmiter", "ParticaleBoxEmmiter", "ParticaleModelEmmiter",
      "ParticaleModelBoxEmmiter"}},
};

// Priority of the node's draw entry, or kNone.
int QueuedPriority(const TNode* node)
{
    // Scans every bucket of the process-wide render queue in queue order, matching nodes by
    // pointer. The first bucket that holds the node decides the result.
    for (const RenderBucket& bucket : GetRenderQueue().Buckets()) {
        for (const RenderEntry& entry : bucket.entries) {
            if (entry.node == node) {
                return bucket.priority;
            }
        }
    }
    // Also returned after Release, which the test uses to show that the entry is gone.
    return kNone;
}

// Collects the name of each global type group whose member list contains this node, in group
// order. An empty vector means the node is in no group.
std::vector<std::string> GroupsOf(TNode* node)
{
    std::vector<std::string> names;
    for (const TypeGroup& g : GetTypeGroups().Groups()) {
        if (std::find(g.members.begin(), g.members.end(), node) != g.members.end()) {
            names.push_back(g.name);
        }
    }
    return names;
}

TEST(RegistryTest, BuiltinNodeTypesInStartUpOrderWithTheirMetadata)
{
    // The static initialiser above must have run and succeeded, or the "+ 3" below would not hold.
    ASSERT_TRUE(kTestTypesRegistered);
    // 21 built-ins plus the three recording types gives 24.
    ASSERT_EQ(NodeDescCount(), kBuiltinNodeTypes + 3);
    for (int i = 0; i < kBuiltinNodeTypes; ++i) {
        const NodeTypeRow& row = kNodeTypes[i];
        SCOPED_TRACE(row.typeName);
        const TNode_Desc* desc = NodeDescAt(i);
        ASSERT_NE(desc, nullptr);
        EXPECT_STREQ(desc->GetTypeName(), row.typeName);
        EXPECT_STREQ(desc->GetListKind(), row.listKind);
        EXPECT_STREQ(desc->GetCategory(), row.category);
        EXPECT_STREQ(desc->GetLabel(), row.label);
        EXPECT_EQ(desc->IsCopyable(), row.copy);
        EXPECT_EQ(desc->IsDrawnWhenRunning(), row.run);
        EXPECT_EQ(desc->HasPosition(), row.pos);
        EXPECT_EQ(desc->HasScale(), row.scl);
        // Expected paths are the fixed backslash prefix plus the row's file, e.g.
        // "Data\Editor\Node GUI\Model_GUI.txt". Both sides are made std::string so their contents
        // are compared, not their pointers.
        EXPECT_EQ(std::string(desc->GetGuiFile()), std::string("Data\\Editor\\Node GUI\\") + row.gui);
        // Among the built-ins, only Fade may report a value container.
        EXPECT_EQ(desc->GetValueContainer() != nullptr, std::string(row.typeName) == "Fade");

        // Create puts the new node in the render queue and in its type group, which the next
        // checks read. Release below must undo both before delete.
        TNode* node = desc->Create();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(&node->GetDesc(), desc);
        // For kNone rows the node must have no queue entry at all. Otherwise its bucket priority
        // must equal the row's, e.g. -14 for SkyBox.
        EXPECT_EQ(QueuedPriority(node), row.priority);
        // renderPriority is checked only for queued types, because the row states no priority for
        // the others.
        if (row.priority != kNone) {
            EXPECT_EQ(node->renderPriority, row.priority);
        }
        std::vector<std::string> expectedGroups;
        if (row.group) {
            expectedGroups.push_back(row.group);
        }
        EXPECT_EQ(GroupsOf(node), expectedGroups);
        EXPECT_EQ(node->showBounds, row.showBounds);

        // Release comes before delete so that the global queue and groups hold no pointer to the
        // deleted node. The two checks below confirm this.
        node->Release();
        EXPECT_EQ(QueuedPriority(node), kNone) << "Release must leave the render queue";
        EXPECT_TRUE(GroupsOf(node).empty()) << "Release must leave the type group";
        delete node;
    }
    // Types registered later, even from a static constructor, come after the built-in ones.
    EXPECT_STREQ(NodeDescAt(kBuiltinNodeTypes)->GetTypeName(), "RecNode");
    // An index outside 0..count-1 returns null at both ends.
    EXPECT_EQ(NodeDescAt(NodeDescCount()), nullptr);
    EXPECT_EQ(NodeDescAt(-1), nullptr);
}

TEST(RegistryTest, BuiltinModifierTypesInStartUpOrder)
{
    // Same layout as the node check: 6 built-in modifiers plus three recording types, 9 in all.
    ASSERT_EQ(GfxDescCount(), kBuiltinGfxTypes + 3);
    for (int i = 0; i < kBuiltinGfxTypes; ++i) {
        const GfxTypeRow& row = kGfxTypes[i];
        SCOPED_TRACE(row.typeName);
        const TNode_GFX_Desc* desc = GfxDescAt(i);
        ASSERT_NE(desc, nullptr);
        EXPECT_STREQ(desc->GetTypeName(), row.typeName);
        // GfxTypeNameAt is checked separately because it returns the name directly. Past the end
        // it gives an empty string rather than null.
        EXPECT_STREQ(GfxTypeNameAt(i), row.typeName);
        EXPECT_EQ(std::string(desc->GetGuiFile()), std::string("Data\\Editor\\Node GUI\\") + row.gui);
        // None of the built-in modifiers allows several copies on one node.
        EXPECT_FALSE(desc->AllowsSeveral());
        std::vector<std::string> attachable;
        // The attachable list is read back by index up to GetAttachableTypeCount and compared in
        // order.
        for (int k = 0; k < desc->GetAttachableTypeCount(); ++k) {
            attachable.push_back(desc->GetAttachableType(k));
        }
        EXPECT_EQ(attachable, row.attachable);
        TNode_GFX* gfx = desc->Create();
        ASSERT_NE(gfx, nullptr);
        EXPECT_EQ(&gfx->GetDesc(), desc);
        // A freshly created modifier belongs to no node until something sets its owner.
        EXPECT_EQ(gfx->owner, nullptr);
        delete gfx;
    }
    EXPECT_STREQ(GfxTypeNameAt(kBuiltinGfxTypes), "RecGfx");
    EXPECT_STREQ(GfxTypeNameAt(GfxDescCount()), "");
    EXPECT_EQ(GfxDescAt(-1), nullptr);
}

TEST(RegistryTest, LookUpIsExactAndNameSpacesAreSeparate)
{
    struct Case {
        const char* name;
        bool node, gfx;
    } cases[] = {
        {"Track", true, true},   {"track", false, false}, {"TRACK", false, false}, {"Model", true, false},
        {"Model ", false, false}, {"Grass", false, true},  {"Decals", false, true},  {"", false, false},
        {"Nope", false, false},
    };
    // Each case checks both name spaces at once. "Track" exists as a node type and as a modifier,
    // "Grass" and "Decals" only as modifiers. A changed case, a trailing space or an empty name
    // never matches.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindNodeDesc(c.name) != nullptr, c.node);
        EXPECT_EQ(FindGfxDesc(c.name) != nullptr, c.gfx);
        // CreateNode registers the node just as desc->Create does, so it is released before
        // delete.
        TNode* node = CreateNode(c.name);
        EXPECT_EQ(node != nullptr, c.node);
        if (node) {
            EXPECT_STREQ(node->GetDesc().GetTypeName(), c.name);
            node->Release();
            delete node;
        }
        TNode_GFX* gfx = CreateGfx(c.name);
        EXPECT_EQ(gfx != nullptr, c.gfx);
        // delete on a null pointer does nothing, so the cases that fail need no check.
        delete gfx;
    }
    EXPECT_EQ(FindNodeDesc(nullptr), nullptr);
    // The two "Track" descriptors must be different objects. Casting to const void* lets pointers
    // of unrelated types be compared.
    EXPECT_NE(static_cast<const void*>(FindNodeDesc("Track")), static_cast<const void*>(FindGfxDesc("Track")));
}

TEST(RegistryTest, CanAttachGfxFollowsTheAttachableLists)
{
    struct Case {
        const char* node;
        const char* gfx;
        bool ok;
    } cases[] = {
        {"Sound", "Track", false},        {"Terrain", "Grass", true},         {"Terrain", "Decals", true},
        {"Model", "Grass", false},        {"Model", "DynamicLghting", true},  {"model", "DynamicLghting", false},
        {"PointLight", "PtL Flare", true}, {"SkyBox", "Reflection", true},    {"Ocean", "Reflection", false},
        {"ParticaleModelBoxEmmiter", "Track", true}, {"Model", "NoSuchModifier", false}, {"Model", "", false},
    };
    // The cases follow the exact names in kGfxTypes. Reflection accepts SkyBox but not Ocean,
    // "model" fails on case, and an unknown or empty modifier name is refused.
    for (const Case& c : cases) {
        EXPECT_EQ(CanAttachGfx(c.node, c.gfx), c.ok) << c.node << " + " << c.gfx;
    }
}

TEST(RegistryTest, TablesStopAtOneHundredEntries)
{
    // A local table, so filling it leaves the global registry alone. The same descriptor is added
    // kRegistrySize times, showing that Add accepts duplicates.
    DescTable<const TNode_Desc> table;
    const TNode_Desc* desc = FindNodeDesc("Model");
    for (int i = 0; i < kRegistrySize; ++i) {
        ASSERT_TRUE(table.Add(desc));
    }
    // Once the table is full, Add returns false and the count stays at kRegistrySize. A null
    // descriptor is refused as well.
    EXPECT_FALSE(table.Add(desc));
    EXPECT_FALSE(table.Add(nullptr));
    EXPECT_EQ(table.Count(), kRegistrySize);
    // kRegistrySize is one past the last valid index, so At returns null.
    EXPECT_EQ(table.At(kRegistrySize), nullptr);
}

TEST(RegistryTest, AttachableListIsCutNotOverflowed)
{
    RecordingGfxDesc desc("Cut", false);   // starts with two names
    std::string longName(200, 'n');
    // The loop starts at 2 because the descriptor already holds two names, so it fills the list to
    // exactly kMaxAttachableTypes.
    for (int i = 2; i < kMaxAttachableTypes; ++i) {
        EXPECT_TRUE(desc.AddAttachableType(longName.c_str()));
    }
    EXPECT_FALSE(desc.AddAttachableType("OneTooMany"));
    EXPECT_EQ(desc.GetAttachableTypeCount(), kMaxAttachableTypes);
    // Each 200-character name is cut to fit kAttachableNameSize including the terminator, so the
    // stored length is kAttachableNameSize - 1.
    EXPECT_EQ(std::strlen(desc.GetAttachableType(kMaxAttachableTypes - 1)), kAttachableNameSize - 1);
    // Reading past the count returns an empty string, not null.
    EXPECT_STREQ(desc.GetAttachableType(kMaxAttachableTypes), "");
}

} // namespace
} // namespace voxra::scenetest
