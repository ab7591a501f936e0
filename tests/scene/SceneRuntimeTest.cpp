// The scene's passes with recording node types: the order of Start, Stop, Update, Render and
// Clear, visibility and running rules of the render pass, the drawn-by-modifier skip, the
// editor's running-mode input, and finding nodes by name.
#include "RecordingTypes.h"

#include "core/MouseState.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace voxra::scenetest {
namespace {

using Log = std::vector<std::string>;

// The tests use SceneFixture's helpers (AddNode, AddGfx, CallLog, GetScene, Requeue and the like)
// as they stand; this class only gives the tests their fixture name.
class SceneRuntimeTest : public SceneFixture {};

// Only the entries of the given calls, in order.
Log Only(const std::string& prefix)
{
    Log out;
    for (const std::string& s : CallLog()) {
        // rfind with position 0 only matches at the start, so this is a starts-with test:
        // "Render:Sky" passes for the prefix "Render:" while "Editor:before" does not.
        if (s.rfind(prefix, 0) == 0) {
            out.push_back(s);
        }
    }
    return out;
}

TEST_F(SceneRuntimeTest, StartRunsControllersFirstThenObjectsWithTheirModifiers)
{
    // The nodes are added as A, C, B, yet Start runs C first, so controllers come before objects
    // whatever order they were added in.
    TNode* a = AddNode("RecNode", "A");
    AddNode("RecController", "C");
    TNode* b = AddNode("RecNode", "B");
    AddGfx(*a, "RecGfx");
    AddGfx(*a, "RecMany");
    // The flags below show up in Start's log: showOnStartUp false gives "SetVisible:A:0", and
    // activeOnStartUp false gives "SetActive:B:0".
    a->showOnStartUp = false;
    b->activeOnStartUp = false;
    // Adding nodes and modifiers also writes to the log, so it is cleared to compare only the
    // calls made by Start.
    CallLog().clear();

    GetScene().Start();
    EXPECT_TRUE(IsSceneRunning());
    EXPECT_EQ(CallLog(), (Log{"Start:C", "SetVisible:C:1", "SetActive:C:1",
                              "Start:A", "SetVisible:A:0", "SetActive:A:1", "Start:A/RecGfx", "Start:A/RecMany",
                              "Start:B", "SetVisible:B:1", "SetActive:B:0"}));
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsActive());

    CallLog().clear();
    GetScene().Stop();
    EXPECT_FALSE(IsSceneRunning());
    // Stop keeps the same order as Start but makes no SetVisible or SetActive calls.
    EXPECT_EQ(CallLog(), (Log{"Stop:C", "Stop:A", "Stop:A/RecGfx", "Stop:A/RecMany", "Stop:B"}));
    EXPECT_FALSE(a->IsVisible()) << "Stop does not restore visibility";
}

TEST_F(SceneRuntimeTest, StopPutsBackTheCameraOfStart)
{
    SceneCamera = {1.0f, 2.0f, 3.0f, 93.0f, -10.0f};
    GetScene().Start();
    SceneCamera = {50.0f, 60.0f, 70.0f, 5.0f, 6.0f};
    GetScene().Start();   // a second Start must not take the in-play camera as the saved one
    GetScene().Stop();
    EXPECT_FLOAT_EQ(SceneCamera.xc, 1.0f);
    EXPECT_FLOAT_EQ(SceneCamera.yc, 2.0f);
    EXPECT_FLOAT_EQ(SceneCamera.zc, 3.0f);
    EXPECT_FLOAT_EQ(SceneCamera.alpha, 93.0f);
    EXPECT_FLOAT_EQ(SceneCamera.betta, -10.0f);

    SceneCamera.xc = 11.0f;
    GetScene().Stop();   // not running: the camera is left alone
    EXPECT_FLOAT_EQ(SceneCamera.xc, 11.0f);
}

TEST_F(SceneRuntimeTest, UpdateRunsControllersThenObjectsEachFollowedByModifiers)
{
    TNode* a = AddNode("RecNode", "A");
    AddNode("RecController", "C");
    AddNode("RecIcon", "I");
    AddGfx(*a, "RecGfx");
    CallLog().clear();
    a->SetActive(false);
    a->SetVisible(false);
    // SetActive and SetVisible just logged their own entries, so the log is cleared again before
    // Update.
    CallLog().clear();
    // A is both inactive and hidden here and is still updated, so Update does not filter on either
    // flag.
    GetScene().Update(0.5f);
    EXPECT_EQ(CallLog(), (Log{"Update:C", "Update:A", "Update:A/RecGfx", "Update:I"}))
        << "activity and visibility are the types' business";
}

TEST_F(SceneRuntimeTest, RenderWalksBucketsAndAppliesVisibilityAndRunningRules)
{
    TNode* sky = AddNode("RecNode", "Sky");
    TNode* icon = AddNode("RecIcon", "Icon");
    TNode* hidden = AddNode("RecNode", "Hidden");
    TNode* late = AddNode("RecNode", "Late");
    TNode* model = AddNode("RecNode", "Model");
    // With Sky at -14 and Late at 22, the expected order Sky, Icon, Model, Late shows buckets
    // drawn in ascending priority. Icon and Model keep their insertion order between the two, and
    // Hidden is left out because it is invisible.
    Requeue(*sky, -14);
    Requeue(*late, 22);
    hidden->SetVisible(false);
    (void)icon;
    (void)model;

    CallLog().clear();
    GetScene().Render();
    EXPECT_EQ(Only("Render:"), (Log{"Render:Sky", "Render:Icon", "Render:Model", "Render:Late"}));

    // While running, types not drawn when running (editor icons) are skipped.
    GetScene().Start();
    // Start applies showOnStartUp again (true unless changed), which makes Hidden visible, so it
    // is hidden once more to stay out of the drawn list.
    hidden->SetVisible(false);
    CallLog().clear();
    GetScene().Render();
    EXPECT_EQ(Only("Render:"), (Log{"Render:Sky", "Render:Model", "Render:Late"}));
    GetScene().Stop();
}

TEST_F(SceneRuntimeTest, AModifierThatDrawsItsNodeReplacesTheNodesOwnEntry)
{
    TNode* model = AddNode("RecNode", "M");
    TNode_GFX* lit = AddGfx(*model, "RecDrawGfx");
    // Attaching RecDrawGfx must have set the flag; the checks that follow depend on it, so the
    // test stops here if it is not set.
    ASSERT_TRUE(model->drawnByModifier);

    CallLog().clear();
    GetScene().Render();
    EXPECT_EQ(Only("Render:"), (Log{"Render:M/RecDrawGfx"}));

    model->SetVisible(false);
    CallLog().clear();
    GetScene().Render();
    EXPECT_TRUE(Only("Render:").empty()) << "a hidden node's modifier entry is skipped too";

    // Taking the modifier away gives the node its own draw back.
    model->SetVisible(true);
    // Release comes before delete, and clearing the list drops the stale pointer so the node no
    // longer refers to the freed modifier.
    lit->Release();
    delete lit;
    model->modifiers.clear();
    CallLog().clear();
    GetScene().Render();
    EXPECT_EQ(Only("Render:"), (Log{"Render:M"}));

    // The built-in per-pixel lighting modifier does the same for a model.
    TNode* real = CreateNode("Model");
    // The built-in "Model" type is pushed straight into the object list. The flag is only checked
    // after AttachTo and the push_back, and Release alone turns it off.
    GetScene().SceneObjects().push_back(real);
    TNode_GFX* ppl = CreateGfx("DynamicLghting");
    ppl->AttachTo(*real);
    real->modifiers.push_back(ppl);
    EXPECT_TRUE(real->drawnByModifier);
    ppl->Release();
    EXPECT_FALSE(real->drawnByModifier);
}

TEST_F(SceneRuntimeTest, ClearReleasesModifiersBeforeTheirNodeControllersFirst)
{
    TNode* a = AddNode("RecNode", "A");
    AddNode("RecController", "C");
    AddGfx(*a, "RecGfx");
    AddGfx(*a, "RecDrawGfx");
    // A selected node is set so the test can check that Clear resets the selection to null.
    GetScene().selectedNode = a;
    CallLog().clear();
    GetScene().Clear();
    // Controllers are released first; then each object's modifiers are released in attachment
    // order before the object itself.
    EXPECT_EQ(CallLog(), (Log{"Release:C", "Release:A/RecGfx", "Release:A/RecDrawGfx", "Release:A"}));
    EXPECT_TRUE(GetScene().SceneObjects().empty());
    EXPECT_TRUE(GetScene().SceneControllers().empty());
    EXPECT_EQ(GetScene().selectedNode, nullptr);
    for (const RenderBucket& bucket : GetRenderQueue().Buckets()) {
        EXPECT_TRUE(bucket.entries.empty()) << "priority " << bucket.priority;
    }
}

TEST_F(SceneRuntimeTest, ResetDeclaresContainersAndLeavesNoNodeBehind)
{
    int rebuilt = 0;
    // The hook lambda captures nothing, so it reaches the local counter through this static
    // pointer.
    static int* counter = nullptr;
    counter = &rebuilt;
    SceneEditorHooks hooks;
    hooks.rebuildPanels = [] { ++*counter; };
    GetScene().SetEditorHooks(hooks);
    AddNode("RecNode", "A");
    GetScene().Reset();
    GetScene().Reset();
    // The hook ran once for each Reset.
    EXPECT_EQ(rebuilt, 2);
    EXPECT_TRUE(GetScene().SceneObjects().empty());
    // This is checked after the second Reset, so the "Fade" container holds three entries even
    // after being declared twice.
    EXPECT_EQ(FindNodeDesc("Fade")->GetValueContainer()->Entries().size(), 3u);
    CallLog().clear();
    GetScene().Render();
    EXPECT_TRUE(Only("Render:").empty()) << "no orphaned node is still drawn";
}

TEST_F(SceneRuntimeTest, EditorInputGoesToControllersOnlyWhileRunning)
{
    AddNode("RecNode", "A");
    AddNode("RecController", "C");
    // These are static for the same reason: the hook lambdas capture nothing.
    static int editorKeys = 0;
    static int editorMice = 0;
    editorKeys = editorMice = 0;
    SceneEditorHooks hooks;
    hooks.keyboard = [] { ++editorKeys; };
    hooks.mouse = [](const MouseState&) { ++editorMice; };
    GetScene().SetEditorHooks(hooks);

    MouseState mouse;
    GetScene().EditorMouse(mouse);
    // Here true stands for Escape. While editing, keyboard and mouse input go to the editor hooks
    // and the scene keeps not running.
    GetScene().EditorKeyboard(true);
    EXPECT_EQ(editorKeys, 1);
    EXPECT_EQ(editorMice, 1);
    EXPECT_FALSE(IsSceneRunning()) << "Escape while editing does not start or stop anything";

    GetScene().Start();
    CallLog().clear();
    GetScene().EditorMouse(mouse);
    // false keeps the scene running, while true at the next call stops it, which logs Stop for C
    // then A. Only controller C gets the input, and the unchanged hook counts show the editor gets
    // none while running.
    GetScene().EditorKeyboard(false);
    EXPECT_TRUE(IsSceneRunning());
    GetScene().EditorKeyboard(true);
    EXPECT_FALSE(IsSceneRunning());
    EXPECT_EQ(CallLog(), (Log{"MouseInput:C", "KeyboardInput:C", "KeyboardInput:C", "Stop:C", "Stop:A"}));
    EXPECT_EQ(editorKeys, 1);
    EXPECT_EQ(editorMice, 1);
}

TEST_F(SceneRuntimeTest, EditingDrawsSurroundTheQueueOnlyWhileNotRunning)
{
    AddNode("RecNode", "A");
    SceneEditorHooks hooks;
    // The hook is called with false before the render queue and true after it.
    hooks.drawEditing = [](bool after) { Record(after ? "Editor:after" : "Editor:before"); };
    GetScene().SetEditorHooks(hooks);
    CallLog().clear();
    GetScene().Render();
    EXPECT_EQ(CallLog(), (Log{"Editor:before", "Render:A", "Editor:after"}));
    GetScene().Start();
    CallLog().clear();
    GetScene().Render();
    EXPECT_EQ(CallLog(), (Log{"Render:A"}));
}

TEST_F(SceneRuntimeTest, FindNodeByNameSearchesObjectsFirstAndIsCaseSensitive)
{
    TNode* controller = AddNode("RecController", "Twin");
    TNode* object = AddNode("RecNode", "Twin");
    AddNode("RecNode", "Other");
    // Both nodes are named "Twin"; the object wins because objects are searched before
    // controllers.
    EXPECT_EQ(FindNodeByName("Twin"), object);
    EXPECT_EQ(FindNodeByName("twin"), nullptr);
    EXPECT_EQ(FindNodeByName("Missing"), nullptr);
    EXPECT_EQ(FindNodeByName(nullptr), nullptr);
    object->SetName("Renamed");
    // Once the object is renamed, the search falls through to the controller of the same name.
    EXPECT_EQ(FindNodeByName("Twin"), controller);
}

TEST_F(SceneRuntimeTest, CameraDirectionFollowsTheAngles)
{
    struct Case {
        float alpha, betta;
        Vector3 dir;
    } cases[] = {
        {0.0f, 0.0f, {1, 0, 0}}, {90.0f, 0.0f, {0, 0, 1}}, {0.0f, 90.0f, {0, 1, 0}}, {180.0f, 0.0f, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        SceneCamera.alpha = c.alpha;
        SceneCamera.betta = c.betta;
        Vector3 d = SceneCameraDirection();
        // A 1e-5 tolerance absorbs float rounding in sin and cos, such as cos of 90 degrees not
        // being exactly zero.
        EXPECT_NEAR(d.x, c.dir.x, 1e-5f);
        EXPECT_NEAR(d.y, c.dir.y, 1e-5f);
        EXPECT_NEAR(d.z, c.dir.z, 1e-5f);
    }
}

} // namespace
} // namespace voxra::scenetest
