// Base node operations: transform steps, commands, names cut to their field, cloning, and the
// Fade type's value container.
#include "RecordingTypes.h"

#include "nodes/TNode_Fade.h"
#include "scene/Scene.h"
#include "core/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace voxra::scenetest {
namespace {

// Calls Release before delete, so the node undoes its registrations while still whole.
struct NodeDeleter {
    void operator()(TNode* node) const
    {
        node->Release();
        delete node;
    }
};
using NodePtr = std::unique_ptr<TNode, NodeDeleter>;

// Null for an unregistered type.
NodePtr Make(const char* type) { return NodePtr(CreateNode(type)); }

// The first non-zero step among dx, dy and dz is added to scale.x, and all three axes take the
// result, clamped to at least 0.01. For example, 1 + (−5) = −4 becomes 0.01. When all steps are
// zero the scale stays as it was, and dirtyCount is still set to 2.
TEST(NodeTest, ScaleByTakesTheFirstNonZeroStepAndClamps)
{
    struct Case {
        float start;
        float dx, dy, dz;
        float expected;
    } cases[] = {
        {1.0f, 0.5f, 9.0f, 9.0f, 1.5f},
        {1.0f, 0.0f, -0.25f, 9.0f, 0.75f},
        {1.0f, 0.0f, 0.0f, 2.0f, 3.0f},
        {1.0f, -5.0f, 0.0f, 0.0f, 0.01f},
        {2.0f, 0.0f, 0.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases) {
        NodePtr node = Make("Model");
        node->scale = {c.start, 7.0f, 8.0f};
        node->dirtyCount = 0;
        node->ScaleBy(c.dx, c.dy, c.dz);
        EXPECT_FLOAT_EQ(node->scale.x, c.expected) << c.dx << " " << c.dy << " " << c.dz;
        EXPECT_FLOAT_EQ(node->scale.y, node->scale.x);
        EXPECT_FLOAT_EQ(node->scale.z, node->scale.x);
        EXPECT_EQ(node->dirtyCount, 2);
    }
}

// Move adds dx and dz but subtracts dy. Each Rotate call multiplies the X, then Y, then Z
// rotations (in degrees) onto the rotation already held.
TEST(NodeTest, MoveSubtractsTheYStepAndRotateAppendsXYZ)
{
    NodePtr node = Make("Model");
    node->dirtyCount = 0;
    node->Move(1.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(node->position.x, 1.0f);
    EXPECT_FLOAT_EQ(node->position.y, -1.0f);
    EXPECT_FLOAT_EQ(node->position.z, 1.0f);
    EXPECT_EQ(node->dirtyCount, 2);

    node->SetPosition(4.0f, 5.0f, 6.0f);
    EXPECT_FLOAT_EQ(node->position.y, 5.0f);

    node->dirtyCount = 0;
    node->Rotate(90.0f, 0.0f, 0.0f);
    node->Rotate(0.0f, 90.0f, 30.0f);
    Matrix expected = MatrixRotationX(90.0f * kDegToRad) * MatrixRotationY(90.0f * kDegToRad) *
                      MatrixRotationZ(30.0f * kDegToRad);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(node->rotation.m[r][c], expected.m[r][c], 1e-6f);
        }
    }
    EXPECT_EQ(node->dirtyCount, 2);
}

// A new node starts at dirtyCount 2. Each Update lowers it by one, stopping at 0, so the third
// call leaves 0.
TEST(NodeTest, UpdateCountsDirtyFramesDown)
{
    NodePtr node = Make("Fade");
    EXPECT_EQ(node->dirtyCount, 2);
    node->Update(0.0f);
    node->Update(0.0f);
    node->Update(0.0f);
    EXPECT_EQ(node->dirtyCount, 0);
}

// Commands match the whole word regardless of case. "Hide " with a trailing space, unknown words
// and "" change nothing.
TEST(NodeTest, BaseCommandsIgnoreCase)
{
    struct Case {
        const char* command;
        bool visible, active;
    } cases[] = {
        {"HIDE", false, true}, {"show", true, true},       {"Deactivate", true, false},
        {"aCtIvAtE", true, true}, {"Explode", true, true}, {"", true, true},
        {"Hide ", true, true},
    };
    for (const Case& c : cases) {
        NodePtr node = Make("Model");
        node->SetVisible(true);
        node->SetActive(true);
        node->Command(c.command, 5, "");
        EXPECT_EQ(node->IsVisible(), c.visible) << c.command;
        EXPECT_EQ(node->IsActive(), c.active) << c.command;
    }
    NodePtr node = Make("Model");
    // A null command and null data leave the node as it was.
    node->Command(nullptr, 0, nullptr);
    EXPECT_TRUE(node->IsVisible());
}

TEST(NodeTest, NamesAreCutToTheirFieldOnACharacterBoundary)
{
    NodePtr node = Make("Model");
    std::string longName(1000, 'a');
    node->SetName(longName.c_str());
    // A long name is cut to kNodeNameSize − 1 bytes.
    EXPECT_EQ(std::strlen(node->GetName()), kNodeNameSize - 1);

    // 254 ASCII bytes then a two-byte character: it does not fit whole, so it goes entirely.
    std::string utf8(254, 'b');
    utf8 += "\xC3\xA9";
    node->SetName(utf8.c_str());
    EXPECT_EQ(std::string(node->GetName()), std::string(254, 'b'));

    // Exactly 255 bytes fit unchanged.
    std::string exact(253, 'c');
    exact += "\xC3\xA9";
    node->SetName(exact.c_str());
    EXPECT_EQ(std::string(node->GetName()), exact);

    // A null name stores the empty string.
    node->SetName(nullptr);
    EXPECT_STREQ(node->GetName(), "");

    char small[4];
    // CopyName fills only the 4-byte array: three characters and the terminator.
    CopyName(small, "abcdef");
    EXPECT_STREQ(small, "abc");
    EXPECT_TRUE(EqualsNoCase("ReflectedGeometry", "REFLECTEDgeometry"));
    // The whole strings are compared, so a longer string never matches its prefix.
    EXPECT_FALSE(EqualsNoCase("Show", "Shown"));
}

// The copy takes the name, position, scale, start-up flag and rotation. Its dirtyCount is reset to
// 2, it is not selected, it gets no modifiers, and it is added to the Model group exactly once.
TEST(NodeTest, CloneCopiesSettingsButNotModifiersOrRegistrations)
{
    NodePtr source = Make("Model");
    source->SetName("Rock");
    source->position = {1.0f, 2.0f, 3.0f};
    source->scale = {2.0f, 2.0f, 2.0f};
    source->activeOnStartUp = false;
    source->rotation = MatrixRotationY(0.5f);
    source->dirtyCount = 0;
    source->SetSelected(true);
    source->modifiers.push_back(CreateGfx("Reflection"));
    source->modifiers.back()->AttachTo(*source);

    NodePtr copy(CloneNode(*source));
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "Rock");
    EXPECT_FLOAT_EQ(copy->position.z, 3.0f);
    EXPECT_FLOAT_EQ(copy->scale.x, 2.0f);
    EXPECT_FALSE(copy->activeOnStartUp);
    EXPECT_FLOAT_EQ(copy->rotation._13, source->rotation._13);
    EXPECT_EQ(copy->dirtyCount, 2);
    EXPECT_FALSE(copy->selected);
    EXPECT_TRUE(copy->modifiers.empty()) << "a shared modifier would be deleted twice";
    TypeGroup* models = FindTypeGroup("Model");
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(std::count(models->members.begin(), models->members.end(), copy.get()), 1);

    source->modifiers.back()->Release();

    // SaverController nodes cannot be cloned: CloneNode returns null.
    NodePtr controller = Make("SaverController");
    EXPECT_EQ(CloneNode(*controller), nullptr);

    NodePtr fade = Make("Fade");
    static_cast<TNode_Fade&>(*fade).G = 0.25f;
    // The clone also carries the Fade type's own colour fields.
    NodePtr fadeCopy(CloneNode(*fade));
    EXPECT_FLOAT_EQ(static_cast<TNode_Fade&>(*fadeCopy).G, 0.25f);
}

TEST(NodeTest, FadeValueContainerDeclaresOnceAndBindsOnlyToFadeNodes)
{
    TValueContainer* container = FindNodeDesc("Fade")->GetValueContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_STREQ(container->GetPanelName(), "IDD_Fade");
    // Declaring twice still gives three entries.
    container->Declare();
    container->Declare();
    ASSERT_EQ(container->Entries().size(), 3u);
    const char* names[] = {"R", "G", "B"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_STREQ(container->Entries()[i].name, names[i]);
        EXPECT_EQ(container->Entries()[i].type, ValueType::Float);
        EXPECT_STREQ(container->Entries()[i].controlId, "");
    }

    NodePtr fade = Make("Fade");
    // Binding to a Fade node points each entry at that node's field.
    container->SetNode(*fade);
    container->Bind();
    EXPECT_EQ(container->Entries()[2].field, &static_cast<TNode_Fade&>(*fade).B);

    NodePtr model = Make("Model");
    container->SetNode(*model);
    // Binding to a node of another type leaves every field null.
    container->Bind();
    for (const ValueEntry& entry : container->Entries()) {
        EXPECT_EQ(entry.field, nullptr);
    }
}

} // namespace
} // namespace voxra::scenetest
