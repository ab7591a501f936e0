// The catalogue's own cases as tables: edit-box styles and keys, the slider's right end and a
// zero maximum, the scroll bar's minimum thumb, list boxes (wheel, scroll-bar visibility, empty
// selection), combo boxes closing unchanged, check boxes, collapsed rollouts, tab pages and the
// HSL round trip.
#include "GuiFixture.h"

#include <cmath>

namespace guitest {
namespace {

using WidgetTest = GuiTest;

TEST_F(WidgetTest, EditBoxStylesFilterTypedCharacters)
{
    struct Case {
        int style;
        const char* typed;
        const char* expected;
    };
    // Style 2 allows a minus only first and one dot, so "-1.5.-2" becomes "-1.52". Style 3 allows
    // a leading minus and no dot, so "-1.5-" becomes "-15". Style 4 allows one dot and no minus.
    // Style 5 allows digits only, so "-1.5a9" becomes "159". Style 1 accepts none of "abc1".
    const Case cases[] = {
        {0, "a-1.2.", "a-1.2."}, {1, "abc1", ""},        {2, "-1.5.-2", "-1.52"}, {3, "-1.5-", "-15"},
        {4, "-1.5.", "1.5"},     {5, "-1.5a9", "159"},   {7, "12", "12"},      {2, "1-", "1"},
    };
    Base_Widget* e = Make(WidgetKind::EditBox, "E", 0, 0, 0.3f, 0.05f);
    for (const Case& c : cases) {
        // Each case starts from empty text with the focus set again, so nothing carries over from
        // the case before.
        e->SetText("");
        e->SetStyle(c.style);
        e->SetFocus(true);
        for (const char* p = c.typed; *p; ++p)
            Type(*p);
        EXPECT_STREQ(e->GetText(), c.expected) << "style " << c.style << " typed " << c.typed;
    }
}

TEST_F(WidgetTest, EditBoxKeysCommitEraseAndStopAtTheField)
{
    Base_Widget* e = Make(WidgetKind::EditBox, "E", 0, 0, 0.3f, 0.05f);
    e->SetFocus(true);
    Type('a');
    Type('b');
    Key(DIK_BACK);
    EXPECT_STREQ(e->GetText(), "a");
    // Backspace on an empty field leaves it empty rather than failing.
    Key(DIK_BACK);
    Key(DIK_BACK);
    EXPECT_STREQ(e->GetText(), "");
    std::string full(255, 'x');
    e->SetText(full.c_str());
    // A 255-character field is full, so the extra character is dropped.
    Type('y');
    EXPECT_EQ(std::string(e->GetText()), full);
    // Numpad Enter raises EventEnter and gives up the focus, so the typing after it reaches no
    // widget.
    Key(DIK_NUMPADENTER);
    EXPECT_TRUE(gui.WasEvent("E", EventEnter));
    EXPECT_FALSE(e->IsFocused());
    EXPECT_EQ(FocusedWidget(), nullptr);
    Type('z');
    EXPECT_EQ(std::string(e->GetText()), full) << "no keys without the focus";
}

// The track runs from 0.1 to 0.5 with a 16-pixel thumb. x maps from the left end plus half a thumb
// (value 0) to the track's right end (value 100). A point halfway between gives 50, and a quarter
// thumb short of the end gives 99.
TEST_F(WidgetTest, SliderReachesMaxAtTheRightEndAndSurvivesZeroMax)
{
    auto* s = static_cast<GUI_Slider*>(Make(WidgetKind::Slider, "S", 0.1f, 0.1f, 0.4f, 0.03f));
    const float thumb = 16 * kPxX;
    struct Case {
        float x;
        int value;
    };
    // Pressed inside, then dragged (the capture keeps the moves coming past the end).
    const Case cases[] = {{0.1f, 0},
                          {0.1f + thumb / 2, 0},
                          {0.1f + thumb / 2 + (0.4f - thumb / 2) / 2, 50},
                          {0.5f - thumb / 4, 99},
                          {0.5f, 100},
                          {0.9f, 100}};
    // The first press lands inside the slider and takes the capture. Every later pressed frame is
    // a drag.
    Frame(0.2f, 0.11f, true);
    for (const Case& c : cases) {
        Frame(c.x, 0.11f, true);
        EXPECT_EQ(s->GetValue(), c.value) << c.x;
    }
    Frame(0.9f, 0.11f, false);
    skin.drawn.clear();
    s->Draw(skin);
    const DrawnElement* fill = skin.Find(SkinSliderFill);
    const DrawnElement* knob = skin.Find(SkinSliderThumb);
    ASSERT_TRUE(fill && knob);
    // At max the thumb's centre stands half a thumb short of the track's end.
    EXPECT_NEAR(knob->x + knob->w / 2, 0.5f - thumb / 2, 1e-6f);
    // The fill spans the same width the thumb's centre travels.
    EXPECT_NEAR(fill->w, 0.4f - thumb / 2, 1e-6f);

    // With a maximum of 0, dragging leaves the value at 0 and the fill width stays finite rather
    // than becoming a division result. SetValue(50) is held to 0.
    s->SetMax(0);
    Frame(0.3f, 0.11f, true);
    Frame(0.3f, 0.11f, false);
    EXPECT_EQ(s->GetValue(), 0);
    skin.drawn.clear();
    s->Draw(skin);
    ASSERT_NE(skin.Find(SkinSliderFill), nullptr);
    EXPECT_TRUE(std::isfinite(skin.Find(SkinSliderFill)->w));
    s->SetValue(50);
    EXPECT_EQ(s->GetValue(), 0);
}

TEST_F(WidgetTest, ScrollBarThumbShrinksToItsMinimumAndMaxZeroIsSafe)
{
    auto* b = static_cast<GUI_ScrollBar*>(Make(WidgetKind::ScrollBar, "H", 0.0f, 0.5f, 200 * kPxX, 16 * kPxY));
    // Two 16-pixel arrows leave a 168-pixel track.
    const float arrow = 16 * kPxX, length = 200 * kPxX - 2 * arrow;
    struct Case {
        int max;
        float thumb;
    };
    // The thumb is the track less one pixel per step of the maximum, but never shorter than
    // 15/512. Both 150 and 1000 hit that floor.
    const Case cases[] = {{0, length}, {10, length - 10 * kPxX}, {100, length - 100 * kPxX}, {150, 15.0f / 512.0f}, {1000, 15.0f / 512.0f}};
    for (const Case& c : cases) {
        b->SetMax(c.max);
        EXPECT_NEAR(b->ThumbLength(), c.thumb, 1e-6f) << c.max;
    }
    // Arrows step by one; a drag from the thumb covers the range.
    b->SetMax(10);
    // The left arrow at value 0 keeps 0, and the right arrow steps to 1.
    Click(0.005f, 0.505f);
    EXPECT_EQ(b->GetValue(), 0) << "not below 0";
    Click(200 * kPxX - 0.005f, 0.505f);
    EXPECT_EQ(b->GetValue(), 1);
    // Twenty moves of 0.001 each still reach the maximum of 10, so sub-step movement accumulates
    // rather than being lost per frame.
    Frame(arrow + 0.01f, 0.505f, true);
    for (int i = 1; i <= 20; ++i)
        Frame(arrow + 0.01f + float(i) * 0.001f, 0.505f, true);
    EXPECT_EQ(b->GetValue(), 10) << "slow moves add up";
    Frame(0.9f, 0.505f, false);

    // With a maximum of 0, a drag leaves both the value and the thumb offset at 0.
    b->SetMax(0);
    Frame(arrow + 0.01f, 0.505f, true);
    Frame(0.9f, 0.505f, true);
    Frame(0.9f, 0.505f, false);
    EXPECT_EQ(b->GetValue(), 0);
    EXPECT_FLOAT_EQ(b->ThumbOffset(), 0.0f);
}

TEST_F(WidgetTest, ListBoxScrollBarWheelAndEmptySelection)
{
    // 0.3 high with 6 px insets: fits trunc((0.3 - 6/768 - 4/1024) / 0.03 - 0.5) = 9 rows.
    auto* l = static_cast<GUI_ListBox*>(Make(WidgetKind::ListBox, "L", 0.1f, 0.1f, 0.3f, 0.3f));
    // An empty list starts with no selection, -1.
    EXPECT_EQ(l->GetSelected(), -1);
    l->SetFocus(true);
    GuiInput wheel;
    // -120 is one notch down.
    wheel.wheel = -120;
    gui.ProcessInput(wheel, true);
    EXPECT_EQ(l->GetSelected(), -1) << "empty: the wheel selects nothing";
    struct Case {
        int items;
        bool barShown;
        int barMax;
    };
    // The bar shows only when items exceed the 9 visible rows. Its maximum is the excess: 10 - 9 =
    // 1 and 25 - 9 = 16.
    const Case cases[] = {{3, false, 0}, {9, false, 0}, {10, true, 1}, {25, true, 16}};
    for (const Case& c : cases) {
        l->ClearItems();
        for (int i = 0; i < c.items; ++i)
            l->AddItem(("item " + std::to_string(i)).c_str());
        EXPECT_EQ(l->Scroll()->IsVisible(), c.barShown) << c.items;
        if (c.barShown)
            EXPECT_EQ(l->Scroll()->GetMax(), c.barMax) << c.items;
    }
    // Wheel moves the selection, not the view.
    l->SetSelected(0);
    wheel.wheel = -120;
    gui.ProcessInput(wheel, true);
    EXPECT_EQ(l->GetSelected(), 1);
    EXPECT_TRUE(gui.WasEvent("L", EventSelectionChanged));
    EXPECT_EQ(l->Scroll()->GetValue(), 0);
    // 360 is three notches up from row 1. The selection stops at 0.
    wheel.wheel = 360;
    gui.ProcessInput(wheel, true);
    EXPECT_EQ(l->GetSelected(), 0);
    // A click picks the row under it.
    float rowTop = 0.1f + 6 * kPxY;
    // Rows are 0.03 high from the inset top, so 2.5 rows down lands in row 2.
    Click(0.15f, rowTop + 2.5f * 0.03f);
    EXPECT_EQ(l->GetSelected(), 2);
    // Clearing the items also clears the selection back to -1.
    l->ClearItems();
    EXPECT_EQ(l->GetSelected(), -1);
    Click(0.15f, rowTop + 0.01f);
    EXPECT_EQ(l->GetSelected(), -1) << "a click on an empty list selects nothing";
}

TEST_F(WidgetTest, ComboBoxRaisesOnlyWhenTheSelectionChanged)
{
    auto* c = static_cast<GUI_ComboBox*>(Make(WidgetKind::ComboBox, "C", 0.1f, 0.1f, 0.3f, 0.04f));
    for (const char* item : {"red", "green", "blue"})
        c->AddItem(item);
    c->SetSelected(0);
    const float fieldH = 0.04f;
    Click(0.2f, 0.12f); // opens
    EXPECT_TRUE(c->open);
    // Opening adds 95/768 to the height for the list. Closing restores the field height.
    EXPECT_NEAR(c->GetHeight(), fieldH + 95.0f / 768.0f, 1e-6f);
    Click(0.2f, 0.12f); // closes on the field, nothing picked
    EXPECT_FALSE(c->open);
    EXPECT_NEAR(c->GetHeight(), fieldH, 1e-6f);
    EXPECT_FALSE(gui.WasEvent("C", EventComboChanged));
    EXPECT_EQ(gui.root.GetCaptured(), nullptr);

    Click(0.2f, 0.12f);
    // Pick the second row of the list below the field (4 px top inset).
    float rowY = 0.1f + fieldH + 6 * kPxY + 1.5f * 0.03f;
    // The change event is raised on the press over a row. The selection and the closing are
    // checked after the release.
    Frame(0.2f, rowY, true);
    EXPECT_TRUE(gui.WasEvent("C", EventComboChanged));
    Frame(0.2f, rowY, false);
    EXPECT_EQ(c->GetSelected(), 1);
    EXPECT_FALSE(c->open);

    // Open, its list is drawn after a sibling that comes later in the window.
    Make(WidgetKind::Button, "After", 0.1f, 0.16f, 0.2f, 0.05f);
    // While open, the list must be drawn after the later button so it appears on top. buttonAt
    // takes whichever button look was drawn.
    Click(0.2f, 0.12f);
    ASSERT_TRUE(c->open);
    skin.drawn.clear();
    gui.DrawTree();
    int listAt = -1, buttonAt = -1;
    for (size_t i = 0; i < skin.drawn.size(); ++i) {
        if (skin.drawn[i].index == SkinComboList)
            listAt = int(i);
        if (skin.drawn[i].index == SkinButton || skin.drawn[i].index == SkinButtonHover)
            buttonAt = int(i);
    }
    EXPECT_GT(listAt, buttonAt);
    EXPECT_GE(buttonAt, 0);
    Click(0.2f, 0.12f);

    // A press outside while open closes it without a change.
    Click(0.2f, 0.12f);
    // A press outside closes the box without raising a change.
    Frame(0.9f, 0.9f, true);
    EXPECT_FALSE(c->open);
    EXPECT_FALSE(gui.WasEvent("C", EventComboChanged));
    Frame(0.9f, 0.9f, false);
}

TEST_F(WidgetTest, CheckBoxTogglesOnThePressAndReportsLikeAButton)
{
    // Style 2 makes the button a check box, which cannot take the focus.
    Base_Widget* b = Make(WidgetKind::Button, "CB", 0.1f, 0.1f, 0.1f, 0.05f);
    b->SetStyle(2);
    EXPECT_FALSE(b->CanFocus());
    // The check toggles on the press, not the release. The release raises the click, as for a
    // plain button.
    Frame(0.15f, 0.12f, true);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_TRUE(gui.WasEvent("CB", EventLeftDown));
    Frame(0.15f, 0.12f, false);
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_TRUE(gui.WasEvent("CB", EventClick));
    // A second full click toggles the check back to 0.
    Click(0.15f, 0.12f);
    EXPECT_EQ(b->GetCheck(), 0);
    // A right click raises 3 and 4 and leaves the check alone.
    Frame(0.15f, 0.12f, false, 0, true);
    // Frame's last argument drives the right button. The right click must leave the check at 0.
    EXPECT_TRUE(gui.WasEvent("CB", EventRightDown));
    Frame(0.15f, 0.12f, false, 0, false);
    EXPECT_TRUE(gui.WasEvent("CB", EventRightClick));
    EXPECT_EQ(b->GetCheck(), 0);
}

TEST_F(WidgetTest, StaticDoubleClickAndButtonKeys)
{
    Make(WidgetKind::Static, "ST", 0.5f, 0.5f, 0.1f, 0.05f);
    // A press straight after a full click is taken as a double click on the static.
    Click(0.55f, 0.52f);
    Frame(0.55f, 0.52f, true);
    EXPECT_TRUE(gui.WasEvent("ST", EventDoubleClick));
    Frame(0.55f, 0.52f, false);
    Base_Widget* b = Make(WidgetKind::Button, "B", 0, 0, 0.1f, 0.1f);
    b->SetFocus(true);
    // Return, Left and Right on a focused button each raise their own event.
    const std::pair<int, int> keys[] = {{DIK_RETURN, EventEnter}, {DIK_LEFT, EventLeftArrow}, {DIK_RIGHT, EventRightArrow}};
    for (auto [dik, code] : keys) {
        Key(dik);
        EXPECT_TRUE(gui.WasEvent("B", code)) << dik;
    }
}

// Three rollouts, each 100 pixels high, sit in a collector 300 by 700 pixels. They are separated
// by 5-pixel gaps, and each header is 20 pixels.
TEST_F(WidgetTest, CollapsedRolloutTakesOnlyItsHeader)
{
    Base_Widget* host = Make(WidgetKind::Panel, "Host", 0, 0, 0.5f, 1.0f);
    auto* col = static_cast<GUI_RolloutCollector*>(
        gui.CreateWidget(WidgetKind::RolloutCollector, host, "C", 0, 0, 300 * kPxX, 700 * kPxY));
    GUI_Rollout* r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = static_cast<GUI_Rollout*>(
            gui.CreateWidget(WidgetKind::Rollout, col, ("R" + std::to_string(i)).c_str(), 0, 0, 1, 100 * kPxY));
    const float gap = 5 * kPxX, header = 20 * kPxY;
    // Collapse the second by a click on its header.
    col->Layout();
    // Layout runs first so that the absolute position used for the click matches where the header
    // is drawn.
    float ax = 0, ay = 0;
    r[1]->GetAbsolutePos(ax, ay);
    Click(ax + 0.05f, ay + header / 2);
    EXPECT_FALSE(r[1]->expanded);
    col->Layout();
    EXPECT_NEAR(r[0]->GetY(), gap, 1e-6f);
    EXPECT_NEAR(r[1]->GetY(), gap + 100 * kPxY + gap, 1e-6f);
    // Collapsed, R1 takes only its header, so R2 follows it at R1's y plus 20 pixels plus the gap.
    EXPECT_NEAR(r[2]->GetY(), r[1]->GetY() + header + gap, 1e-6f);
    // Width is the collector's 300 pixels less 10 pixels and both insets.
    EXPECT_NEAR(r[2]->GetWidth(), 300 * kPxX - 10 * kPxX - col->insetLeft - col->insetRight, 1e-6f);
    r[1]->Hide();
    col->Layout();
    // A hidden rollout takes no room, so R2 moves up to where R1 was.
    EXPECT_NEAR(r[2]->GetY(), r[1]->GetY(), 1e-6f) << "hidden rollouts take no room";
}

TEST_F(WidgetTest, TabControlShowsOnlyTheSelectedPage)
{
    auto* tabs = static_cast<GUI_TabControl*>(Make(WidgetKind::TabControl, "T", 0, 0, 400 * kPxX, 300 * kPxY));
    Base_Widget* pages[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = gui.CreateWidget(WidgetKind::TabSheet, tabs, ("P" + std::to_string(i)).c_str(), 0, 0, 0.1f, 0.1f);
        pages[i]->SetText(("Page " + std::to_string(i)).c_str());
    }
    // Only the first page starts visible.
    EXPECT_TRUE(pages[0]->IsVisible());
    EXPECT_FALSE(pages[1]->IsVisible());
    EXPECT_EQ(tabs->visibleCount, 4);
    // Clicks at 150 and 250 pixels along the tab strip select pages 1 and 2. Each selection hides
    // the page shown before.
    Click(150 * kPxX, 10 * kPxY);
    EXPECT_TRUE(pages[1]->IsVisible());
    EXPECT_FALSE(pages[0]->IsVisible());
    Click(250 * kPxX, 10 * kPxY);
    EXPECT_TRUE(pages[2]->IsVisible());
}

TEST(ColorTest, HslRoundTripAndHueSectors)
{
    struct Case {
        float h, s, l, r, g, b;
    };
    // Hues at sixths of a turn, with full saturation and lightness 0.5, give the pure primaries
    // and secondaries. Zero saturation gives grey at the lightness. Lightness 1 or 0 gives white
    // or black whatever the hue.
    const Case sectors[] = {{0.0f, 1, 0.5f, 1, 0, 0},       {1 / 6.0f, 1, 0.5f, 1, 1, 0}, {1 / 3.0f, 1, 0.5f, 0, 1, 0},
                            {0.5f, 1, 0.5f, 0, 1, 1},       {2 / 3.0f, 1, 0.5f, 0, 0, 1}, {5 / 6.0f, 1, 0.5f, 1, 0, 1},
                            {0.25f, 0, 0.5f, 0.5f, 0.5f, 0.5f}, {0.1f, 1, 1.0f, 1, 1, 1}, {0.1f, 1, 0.0f, 0, 0, 0}};
    for (const Case& c : sectors) {
        float r, g, b;
        HslToRgb(c.h, c.s, c.l, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-5f) << c.h;
        EXPECT_NEAR(g, c.g, 1e-5f) << c.h;
        EXPECT_NEAR(b, c.b, 1e-5f) << c.h;
    }
    // A 4 by 3 by 3 grid of colours must keep hue in [0, 1) and come back within 1e-4.
    for (float r : {0.0f, 0.3f, 0.7f, 1.0f})
        for (float g : {0.1f, 0.5f, 0.9f})
            for (float b : {0.0f, 0.45f, 1.0f}) {
                float h, s, l, r2, g2, b2;
                RgbToHsl(r, g, b, h, s, l);
                EXPECT_GE(h, 0.0f);
                EXPECT_LT(h, 1.0f);
                HslToRgb(h, s, l, r2, g2, b2);
                EXPECT_NEAR(r2, r, 1e-4f);
                EXPECT_NEAR(g2, g, 1e-4f);
                EXPECT_NEAR(b2, b, 1e-4f);
            }
    float h, s, l;
    // A grey reports hue 0.5 and saturation 0.
    RgbToHsl(0.4f, 0.4f, 0.4f, h, s, l);
    EXPECT_FLOAT_EQ(h, 0.5f);
    EXPECT_FLOAT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(l, 0.4f);
}

TEST_F(WidgetTest, ColourPickerPicksFromThePaletteAndLightnessBar)
{
    // The picker writes its result back through the three float pointers given to OpenColorPicker.
    GUI_ColorPicker* p = gui.colorPicker;
    float r = 1, g = 1, b = 1;
    gui.OpenColorPicker(&r, &g, &b);
    float ax = 0, ay = 0;
    p->GetAbsolutePos(ax, ay);
    float cx = ax + p->insetLeft, cy = ay + p->insetTop;
    // Lightness first (white has lightness 1), then the palette's hue 1/3 at full saturation.
    Frame(cx + 290 * kPxX, cy + 138 * kPxY, true);
    // Lightness is picked first because white's lightness of 1 would hide any hue. The point at
    // 290 pixels across and 138 down on the bar gives 0.5.
    Frame(cx + 290 * kPxX, cy + 138 * kPxY, false);
    EXPECT_NEAR(p->lightness, 0.5f, 1e-3f);
    // The palette starts 10 pixels in, and its hue runs over 256 pixels, so 256/3 pixels in gives
    // a hue of 1/3, which is green at full saturation.
    Frame(cx + (10 + 256 / 3.0f) * kPxX, cy + 10.5f * kPxY, true);
    Frame(cx + (10 + 256 / 3.0f) * kPxX, cy + 10.5f * kPxY, false);
    EXPECT_NEAR(p->hue, 1 / 3.0f, 1e-3f);
    EXPECT_NEAR(g, 1.0f, 0.01f);
    EXPECT_NEAR(r, 0.0f, 0.02f);
    // Bits 8 to 15 of the current colour hold green, which must be near full.
    EXPECT_GE((p->CurrentColor() >> 8) & 0xFF, 250u);
    p->Draw(skin);
    // Draw refreshes the green field's text to int(green * 255).
    EXPECT_EQ(std::string(gui.GetTextByName("IDD_CPKR_G")), std::to_string(int(p->green * 255.0f)));
}

} // namespace
} // namespace guitest
