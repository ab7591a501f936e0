// The widget tree: overlapping and disabled siblings, capture while dragging outside, focus and
// Hide, clipping accumulated up the tree, BringToFront, destruction through the base pointer,
// and the by-name operations on names no widget has.
#include "GuiFixture.h"

namespace guitest {
namespace {

class Counted : public Base_Widget {
public:
    explicit Counted(int& destroyed) : destroyed(destroyed) {}
    ~Counted() override { ++destroyed; }
    int& destroyed;
};

using WidgetTreeTest = GuiTest;

// A spans 0.1 to 0.4 and B spans 0.2 to 0.5 on both axes, so the point 0.25, 0.25 lies inside
// both; B, added after A, is the one that gets the press and the click.
TEST_F(WidgetTreeTest, LaterSiblingGetsTheClickUnlessDisabled)
{
    Base_Widget* a = Make(WidgetKind::Button, "A", 0.1f, 0.1f, 0.3f, 0.3f);
    Base_Widget* b = Make(WidgetKind::Button, "B", 0.2f, 0.2f, 0.3f, 0.3f);
    Frame(0.25f, 0.25f, true);
    EXPECT_TRUE(gui.WasEvent("B", EventLeftDown));
    Frame(0.25f, 0.25f, false);
    EXPECT_TRUE(gui.WasEvent("B", EventClick));
    // With B disabled, the same press falls through to A underneath it.
    b->SetEnabled(false);
    Frame(0.25f, 0.25f, true);
    EXPECT_TRUE(gui.WasEvent("A", EventLeftDown));
    Frame(0.25f, 0.25f, false);
    EXPECT_TRUE(gui.WasEvent("A", EventClick));
    // B is enabled again before it is hidden, so that only its hidden state makes the press skip
    // it.
    b->SetEnabled(true);
    b->Hide();
    Frame(0.25f, 0.25f, true, 0);
    EXPECT_TRUE(gui.WasEvent("A", EventLeftDown)) << "hidden siblings are passed over";
    Frame(0.25f, 0.25f, false);
    // A has taken the presses and clicks and is still the window's first child.
    EXPECT_EQ(Window()->IndexOfChild(a), 0);
}

// The slider spans 0.2 to 0.4 across, so a press at 0.21 lands on it, starts a drag and gives it
// the capture.
TEST_F(WidgetTreeTest, CapturedSliderFollowsTheMouseOutsideIt)
{
    auto* s = static_cast<GUI_Slider*>(Make(WidgetKind::Slider, "S", 0.2f, 0.2f, 0.2f, 0.05f));
    Frame(0.21f, 0.22f, true);
    EXPECT_TRUE(gui.WasEvent("S", EventValueChanged));
    EXPECT_EQ(gui.root.GetCaptured(), s);
    // The mouse is now far past the slider's right edge with the button still down; the test
    // expects the value to read 100 there.
    Frame(0.9f, 0.9f, true);
    EXPECT_EQ(s->GetValue(), 100) << "moves outside still reach the slider";
    EXPECT_TRUE(gui.WasEvent("S", EventValueChanged));
    // Releasing the button ends the capture and the drag together.
    Frame(0.9f, 0.9f, false);
    EXPECT_EQ(gui.root.GetCaptured(), nullptr);
    EXPECT_FALSE(s->dragging);
    // A move with the button up does not change the value.
    Frame(0.1f, 0.9f, false);
    EXPECT_EQ(s->GetValue(), 100) << "released: moves no longer drag";
}

TEST_F(WidgetTreeTest, HideClearsTheFocusOfAnythingInside)
{
    // The edit box lies at the panel's origin with size 0.2 by 0.05, so the press and release at
    // 0.05, 0.03 inside it give it the focus.
    Base_Widget* panel = Make(WidgetKind::Panel, "P", 0.0f, 0.0f, 0.5f, 0.5f);
    Base_Widget* edit = gui.CreateWidget(WidgetKind::EditBox, panel, "E", 0.0f, 0.0f, 0.2f, 0.05f);
    Frame(0.05f, 0.03f, true);
    Frame(0.05f, 0.03f, false);
    ASSERT_EQ(FocusedWidget(), edit);
    EXPECT_TRUE(edit->IsFocused());
    // Hiding the window that holds the panel clears the focus of the edit box nested two levels
    // down, so the typed key reaches no widget.
    Window()->Hide();
    EXPECT_EQ(FocusedWidget(), nullptr);
    EXPECT_FALSE(edit->IsFocused());
    Type('7');
    EXPECT_STREQ(edit->GetText(), "");
}

TEST_F(WidgetTreeTest, FocusMovesWithTheArrowsSkippingWhatCannotFocus)
{
    Base_Widget* b1 = Make(WidgetKind::Button, "B1", 0, 0, 0.1f, 0.1f);
    // The static widget between the two buttons cannot take focus, so Down from B1 goes straight
    // to B2.
    Make(WidgetKind::Static, "S", 0, 0.1f, 0.1f, 0.1f);
    Base_Widget* b2 = Make(WidgetKind::Button, "B2", 0, 0.2f, 0.1f, 0.1f);
    Window()->FocusFirstChild();
    EXPECT_EQ(FocusedWidget(), b1);
    Key(DIK_DOWN);
    EXPECT_EQ(FocusedWidget(), b2);
    Key(DIK_DOWN);
    EXPECT_EQ(FocusedWidget(), b1) << "wraps";
    Key(DIK_UP);
    EXPECT_EQ(FocusedWidget(), b2);
    Key(DIK_RETURN);
    EXPECT_TRUE(gui.WasEvent("B2", EventEnter));
    // Only one widget holds the focus at a time: B2 kept it through Return, so B1 does not have
    // it.
    EXPECT_EQ(b1->IsFocused(), false);
}

TEST_F(WidgetTreeTest, ClippingAccumulatesUpTheTree)
{
    Base_Widget* outer = Make(WidgetKind::Panel, "O", 0.1f, 0.1f, 0.4f, 0.4f);
    outer->insetLeft = outer->insetTop = 0.01f;
    outer->insetRight = outer->insetBottom = 0.01f;
    Base_Widget* inner = gui.CreateWidget(WidgetKind::Panel, outer, "I", 0.2f, 0.2f, 0.4f, 0.4f);
    Base_Widget* leaf = gui.CreateWidget(WidgetKind::Button, inner, "L", 0.0f, 0.0f, 0.5f, 0.5f);
    // With inner's insets at zero, the leaf starts exactly at inner's origin of 0.31.
    inner->insetLeft = inner->insetTop = inner->insetRight = inner->insetBottom = 0.0f;
    ScreenRect r = leaf->GetScreenRect(false);
    // Outer client: 0.11 .. 0.49. Inner starts at 0.31, leaf likewise; both cut at 0.49.
    EXPECT_NEAR(r.x, 0.31f, 1e-6f);
    EXPECT_NEAR(r.w, 0.18f, 1e-6f);
    EXPECT_NEAR(r.h, 0.18f, 1e-6f);
    // The absolute position is the leaf's unclipped origin; clipping only cut its far edges, so it
    // is also 0.31.
    float ax = 0, ay = 0;
    leaf->GetAbsolutePos(ax, ay);
    EXPECT_NEAR(ax, 0.31f, 1e-6f);
}

TEST_F(WidgetTreeTest, BringToFrontPassesTopmostSiblings)
{
    Base_Widget* a = Make(WidgetKind::Panel, "A", 0, 0, 0.1f, 0.1f);
    Base_Widget* b = Make(WidgetKind::Panel, "B", 0, 0, 0.1f, 0.1f);
    Base_Widget* c = Make(WidgetKind::Panel, "C", 0, 0, 0.1f, 0.1f);
    // C is marked topmost, so A is moved in front of B but stays behind C, and it takes the focus
    // as well.
    c->topmost = true;
    a->BringToFront();
    EXPECT_EQ(Window()->IndexOfChild(a), 1);
    EXPECT_EQ(Window()->IndexOfChild(b), 0);
    EXPECT_EQ(Window()->IndexOfChild(c), 2);
    EXPECT_TRUE(a->IsFocused());
}

// Counted widgets count their destructor calls in one shared int, so the test can tell which
// widgets RemoveChild destroyed and which are left for the caller.
TEST_F(WidgetTreeTest, DestroyedThroughTheBaseAndForgottenByCaptureAndFocus)
{
    int destroyed = 0;
    auto* outer = new Counted(destroyed);
    Window()->AddChild(outer);
    auto* inner = new Counted(destroyed);
    outer->AddChild(inner);
    // Inner takes both the capture and the focus, so the test can check that destroying it clears
    // both.
    inner->SetCapture(inner);
    inner->SetFocus(true);
    EXPECT_EQ(gui.root.GetCaptured(), inner);
    Window()->RemoveChild(outer);
    EXPECT_EQ(destroyed, 1) << "RemoveChild destroys the children, not the widget";
    EXPECT_EQ(gui.root.GetCaptured(), nullptr);
    EXPECT_EQ(FocusedWidget(), nullptr);
    // The delete goes through a Base_Widget pointer; the count reaching 2 shows that Counted's
    // destructor ran that way.
    delete static_cast<Base_Widget*>(outer);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(WidgetTreeTest, ByNameOnMissingNamesGivesNeutralValues)
{
    // For a name no widget has, the getters give an empty string, 0, -1 for the item count and
    // selection, and false for visibility; the setters do nothing, and CaptureByName takes no
    // capture.
    EXPECT_STREQ(gui.GetTextByName("nope"), "");
    EXPECT_EQ(gui.GetWidthByName("nope"), 0.0f);
    EXPECT_EQ(gui.GetCheckByName("nope"), 0);
    EXPECT_EQ(gui.GetValueByName("nope"), 0);
    EXPECT_STREQ(gui.GetItemByName("nope", 0), "");
    EXPECT_EQ(gui.GetItemCountByName("nope"), -1);
    EXPECT_EQ(gui.GetSelectedByName("nope"), -1);
    EXPECT_FALSE(gui.IsVisibleByName("nope"));
    EXPECT_EQ(gui.CountChildrenByName("nope"), 0);
    gui.SetTextByName("nope", "x");
    gui.ShowByName("nope", true);
    gui.CaptureByName("nope", true);
    EXPECT_EQ(gui.root.GetCaptured(), nullptr);

    Make(WidgetKind::ListBox, "L", 0, 0, 0.3f, 0.3f);
    gui.AddItemByName("L", "one");
    gui.AddItemByName("L", "two");
    EXPECT_EQ(gui.GetItemCountByName("L"), 2);
    EXPECT_STREQ(gui.GetItemByName("L", 1), "two");
    gui.SetSelectedByName("L", 1);
    EXPECT_EQ(gui.GetSelectedByName("L"), 1);
    // Index 5 is past the two items, so the selection stays at 1.
    gui.SetSelectedByName("L", 5);
    EXPECT_EQ(gui.GetSelectedByName("L"), 1);
    // 400 characters are set, and 255 of them are read back.
    std::string longText(400, 'a');
    gui.SetTextByName("L", longText.c_str());
    EXPECT_EQ(std::string(gui.GetTextByName("L")).size(), 255u);
}

TEST_F(WidgetTreeTest, MouseOverGuiAndTheColourPicker)
{
    Make(WidgetKind::Panel, "P", 0.0f, 0.0f, 0.2f, 0.2f);
    // The panel covers 0 to 0.2, so 0.1 is over the GUI; once the window has shrunk to 0.3, the
    // point 0.8 is not.
    EXPECT_TRUE(gui.IsMouseOverGui(0.1f, 0.1f));
    Window()->SetSize(0.3f, 0.3f);
    EXPECT_FALSE(gui.IsMouseOverGui(0.8f, 0.8f));
    float r = 0.2f, g = 0.4f, b = 0.6f;
    gui.OpenColorPicker(&r, &g, &b);
    // While the picker is open, the point 0.8 counts as over the GUI, and the picker holds the
    // capture.
    EXPECT_TRUE(gui.IsMouseOverGui(0.8f, 0.8f));
    EXPECT_EQ(gui.root.GetCaptured(), gui.colorPicker);
    // The picker's own buttons take short captures inside its modal one.
    Base_Widget* cancel = gui.Find("IDD_CPKR_CANCEL");
    ASSERT_NE(cancel, nullptr);
    // Changing the picker's red and running one frame writes the value through the pointer into r.
    gui.colorPicker->red = 1.0f;
    Frame(0.5f, 0.5f, false);
    EXPECT_FLOAT_EQ(r, 1.0f) << "live preview";
    ScreenRect c = cancel->GetScreenRect(false);
    // The press at the centre of Cancel leaves the picker as the captured widget once it is
    // handled; the release then closes the picker, puts back the original 0.2 in r, drops the
    // capture and hides the picker.
    Frame(c.x + c.w / 2, c.y + c.h / 2, true);
    EXPECT_EQ(gui.root.GetCaptured(), gui.colorPicker);
    Frame(c.x + c.w / 2, c.y + c.h / 2, false);
    EXPECT_FALSE(gui.colorPickerOpen);
    EXPECT_FLOAT_EQ(r, 0.2f) << "cancel puts the colour back";
    EXPECT_EQ(gui.root.GetCaptured(), nullptr);
    EXPECT_FALSE(gui.colorPicker->IsVisible());
}

} // namespace
} // namespace guitest
