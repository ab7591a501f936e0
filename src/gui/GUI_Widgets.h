// The widget catalogue: labels, buttons, edit boxes, sliders, scroll bars, lists, combo boxes,
// panels, windows, tab controls, rollouts and the colour picker. Each draws itself with skin
// elements by index (see Skin.txt) and reports through its event sink.
#pragma once
#include "gui/Base_Widget.h"

#include <string>
#include <vector>

namespace voxra {

// Skin element indices.
enum SkinIndex : int {
    // Index 10 has no name here, and SkinElementsUsed is one past the highest named index (48).
    SkinWindowFrame = 0, SkinWindowBody = 1, SkinWindowTitle = 2,
    SkinButton = 3, SkinButtonHover = 4, SkinButtonFocus = 5, SkinButtonPressed = 6,
    SkinSliderTrack = 7, SkinSliderFill = 8, SkinSliderThumb = 9,
    SkinWinButtonHover = 11,
    SkinHScrollTrack = 12, SkinHScrollThumb = 13, SkinHScrollThumbDrag = 14, SkinHScrollLeft = 15,
    SkinHScrollRight = 16,
    SkinVScrollTrack = 17, SkinVScrollThumb = 18, SkinVScrollThumbDrag = 19, SkinVScrollUp = 20,
    SkinVScrollDown = 21,
    SkinListBack = 22, SkinListFrame = 23, SkinListSelection = 24,
    SkinPanelBack = 25, SkinPanelFrame = 26,
    SkinComboField = 27, SkinComboList = 28, SkinComboButton = 29, SkinComboButtonPressed = 30,
    SkinComboFrame1 = 31, SkinComboFrame2 = 32, SkinComboSelection = 33,
    SkinEditBack = 34, SkinEditFrame = 35,
    SkinTabBody = 36, SkinTabFrame = 37, SkinTab = 38, SkinTabSelected = 39,
    SkinTabArrows = 40, SkinTabArrowsLeft = 41, SkinTabArrowsRight = 42,
    SkinRolloutBody = 43, SkinRolloutFrame = 44, SkinRolloutHeaderCollapsed = 45, SkinRolloutHeaderExpanded = 46,
    SkinCollectorBack = 47, SkinCollectorFrame = 48,
    SkinElementsUsed = 49,
};

constexpr uint32_t kTextColor = 0x37379B;
constexpr uint32_t kWhite = 0xFFFFFF;

class GUI_Static : public Base_Widget {
public:
    bool Create(GUI_Skin& skin) override;
    void SetFramed(bool b) override { framed = b; }
    bool IsFramed() const override { return framed; }
    void SetHighlight(bool b) override { highlight = b; }
    bool IsHighlight() const override { return highlight; }
    void SetHasImage(bool b) override { hasImage = b; }
    void SetImage(const TextureRef& ref) override { image = ref; }
    bool HasImage() const override { return hasImage; }
    TextureRef GetImage() const override { return image; }
    void SetCentered(bool b) override { centered = b; }
    bool IsCentered() const override { return centered; }
    void OnDoubleClick(float px, float py) override;
    void Draw(GUI_Skin& skin) override;

    // SetImage does not set hasImage, so HasImage reports only what SetHasImage last set, whatever
    // image holds.
    bool framed = false, hasImage = false, centered = false, highlight = false;
    TextureRef image;
};

class GUI_Button : public Base_Widget {
public:
    bool Create(GUI_Skin& skin) override;
    // Only a button whose style is 0 can take focus; any other style makes CanFocus false.
    bool CanFocus() const override { return style == 0; }
    void SetImage(const TextureRef& ref) override { image = ref; }
    TextureRef GetImage() const override { return image; }
    void SetCentered(bool b) override { centered = b; }
    bool IsCentered() const override { return centered; }
    void OnLeftDown(float px, float py) override;
    void OnLeftUp(float px, float py) override;
    void OnRightDown(float px, float py) override;
    void OnRightUp(float px, float py) override;
    void OnKeyDown(const GuiInput& input) override;
    void Draw(GUI_Skin& skin) override;

    // pressed belongs to the OnLeftDown/OnLeftUp and OnRightDown/OnRightUp handlers, which are
    // defined elsewhere.
    bool pressed = false, centered = false;
    TextureRef image;
};

class GUI_WinButton : public Base_Widget {
public:
    const char* GetTypeName() const override { return "WinButton"; }
    void GetAbsolutePos(float& ax, float& ay) const override;
    // Unlike GUI_Button, a window button can always take focus, whatever its style.
    bool CanFocus() const override { return true; }
    bool Create(GUI_Skin& skin) override;
    void OnLeftDown(float px, float py) override;
    void OnLeftUp(float px, float py) override;
    void OnKeyDown(const GuiInput& input) override;
    void Draw(GUI_Skin& skin) override;
};

// Styles: 0 free text, 1 read-only, 2 signed decimal, 3 signed integer, 4 unsigned decimal,
// 5 and above unsigned integer.
class GUI_EditBox : public Base_Widget {
public:
    bool CanFocus() const override { return true; }
    bool Create(GUI_Skin& skin) override;
    void OnKeyDown(const GuiInput& input) override;
    void Draw(GUI_Skin& skin) override;
    // Whether the style lets `c` be appended to the current text.
    bool Accepts(int c) const;

    // The edit box keeps its own text height; it is not shared with the list rows or tab captions.
    float textHeight = 0.03f;
};

class GUI_Slider : public Base_Widget {
public:
    const char* GetTypeName() const override { return "Slider"; }
    bool Create(GUI_Skin& skin) override;
    void SetMax(int m) override;
    int GetMax() const override { return max; }
    void SetValue(int v) override;
    int GetValue() const override { return value; }
    void OnMouseMove(float px, float py) override;
    void OnLeftDown(float px, float py) override;
    void OnLeftUp(float px, float py) override;
    void Draw(GUI_Skin& skin) override;

    // value starts at 0 and max at 100; SetMax and SetValue are out of line, so any clamping
    // happens there, not in these fields.
    int max = 100, value = 0;
    float thumbWidth = 0.0f, thumbHeight = 0.0f;
    // dragging is the only drag state the slider keeps; there is no stored start point as in the
    // scroll bar.
    bool dragging = false;

private:
    // Turns a pointer x into a value for the slider's own handlers; it is not part of the
    // Base_Widget interface.
    void ValueFromX(float px);
};

class GUI_ScrollBar : public Base_Widget {
public:
    const char* GetTypeName() const override { return "ScrollBar"; }
    bool Create(GUI_Skin& skin) override;
    void SetStyle(int s) override;
    void SetMax(int m) override;
    int GetMax() const override { return max; }
    void SetValue(int v) override;
    int GetValue() const override { return value; }
    void OnMouseMove(float px, float py) override;
    void OnLeftDown(float px, float py) override;
    void OnLeftUp(float px, float py) override;
    void Draw(GUI_Skin& skin) override;
    virtual void Relayout();

    // Along the bar: its length between the arrows and the thumb's length.
    float TrackLength() const;
    // This returns the stored thumb field, not a fresh computation, so it reports whatever last
    // wrote thumb (0 until then).
    float ThumbLength() const { return thumb; }
    float ThumbOffset() const;

    int max = 100, value = 0;
    // Both orientations' arrow sizes are kept, next to the single arrow field, so SetStyle can
    // change orientation after Create.
    float arrowH = 0.0f, arrowV = 0.0f;
    float arrow = 0.0f;
    float thumb = 0.0f;
    bool dragging = false;
    // dragStart and dragValue are kept alongside dragging for the move and release handlers.
    float dragStart = 0.0f;
    int dragValue = 0;

private:
    // Style 1 reads the y coordinate and every other style the x, so Along(0.2, 0.7) is 0.7 for
    // style 1 and 0.2 for style 0 or 2.
    float Along(float px, float py) const { return style == 1 ? py : px; }
};

class GUI_ListBox : public Base_Widget {
public:
    // A class-wide constant; no code shown here enforces it on items.
    static constexpr size_t kMaxItem = 127;
    const char* GetTypeName() const override { return "ListBox"; }
    bool CanFocus() const override { return true; }
    bool Create(GUI_Skin& skin) override;
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void SetSize(float w, float h) override;
    void AddItem(const char* item) override;
    const char* GetItem(int i) const override;
    void RemoveItem(int i) override;
    // The item count is cast from size_t to int, the type the Base_Widget interface returns.
    int GetItemCount() const override { return int(items.size()); }
    void SetSelected(int i) override;
    void ClearItems() override;
    void OnLeftDown(float px, float py) override;
    void OnLeftUp(float px, float py) override;
    void OnMouseWheel(float delta) override;
    void Draw(GUI_Skin& skin) override;
    virtual void Relayout();
    // Returns a GUI_ScrollBar pointer; the list box keeps no scroll bar member of its own.
    GUI_ScrollBar* Scroll() const;

    std::vector<std::string> items;
    // Row height is per list box; GUI_ComboBox inherits it, along with items.
    float rowHeight = 0.03f;
};

class GUI_ComboBox : public GUI_ListBox {
public:
    bool Create(GUI_Skin& skin) override;
    ScreenRect GetScreenRect(bool client) const override;
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void SetSize(float w, float h) override;
    void OnMouseMove(float px, float py) override;
    void OnLeftDown(float px, float py) override;
    void OnLeftUp(float px, float py) override;
    // The empty override stops a combo box from doing whatever GUI_ListBox does with the wheel.
    void OnMouseWheel(float) override {}
    void Draw(GUI_Skin& skin) override;
    void Relayout() override;
    void DrawList(GUI_Skin& skin);
    // The field's own height (the widget grows by the list while open).
    float ClosedHeight() const { return open ? height - listHeight : height; }

    float listHeight = 95.0f / 768.0f;
    float dropWidth = 0.0f;
    bool open = false, pressed = false;
    // openSelection starts at -1 and pressed at false; open decides both ClosedHeight and whether
    // height includes the list.
    int openSelection = -1;
};

class GUI_Panel : public Base_Widget {
public:
    const char* GetTypeName() const override { return "Panel"; }
    bool Create(GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
};

class GUI_Window : public Base_Widget {
public:
    const char* GetTypeName() const override { return "Window"; }
    bool Create(GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
};

class GUI_TabSheet : public Base_Widget {
public:
    const char* GetTypeName() const override { return "TabSheet"; }
    // A tab sheet needs no skin work: Create ignores the skin and always succeeds.
    bool Create(GUI_Skin&) override { return true; }
};

class GUI_TabControl : public Base_Widget {
public:
    const char* GetTypeName() const override { return "TabControl"; }
    bool Create(GUI_Skin& skin) override;
    void AddChild(Base_Widget* w) override;
    void SetWidth(float w) override;
    void SetHeight(float h) override;
    void SetSize(float w, float h) override;
    void OnLeftDown(float px, float py) override;
    void OnLeftUp(float px, float py) override;
    void Draw(GUI_Skin& skin) override;
    // SelectTab is public and non-virtual, so code holding a GUI_TabControl can switch pages
    // directly.
    void SelectTab(int page);

    float tabHeight = 0.0f, arrowWidth = 0.0f;
    float tabWidth = 100.0f / 1024.0f;
    float textHeight = 0.0225f;
    // Defaults show the first tab selected, the strip starting at tab 0 and two tabs visible;
    // CountVisible recomputes visibleCount in the out-of-line code.
    int firstVisible = 0, selectedTab = 0, visibleCount = 2;
    // An int rather than a bool, so it can tell apart which of the tab arrows is held.
    int pressedArrow = 0;
    bool pressed = false;

private:
    void CountVisible();
};

class GUI_Rollout : public Base_Widget {
public:
    const char* GetTypeName() const override { return "Rollout"; }
    bool Create(GUI_Skin& skin) override;
    void SetHeight(float h) override;
    void SetSize(float w, float h) override;
    void OnLeftDown(float px, float py) override;
    void OnLeftUp(float px, float py) override;
    void Draw(GUI_Skin& skin) override;
    // The height it takes in a collector.
    float Extent() const { return expanded ? expandedHeight : headerHeight; }

    bool expanded = true, pressed = false;
    float titleHeight = 0.0225f;
    float headerHeight = 0.0f;
    // headerHeight and expandedHeight start at 0, so Extent is 0 until they are set.
    float expandedHeight = 0.0f;
};

class GUI_RolloutCollector : public Base_Widget {
public:
    const char* GetTypeName() const override { return "RolloutCollector"; }
    bool Create(GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
    // Layout is a plain public method, not an override, so it runs only when called.
    void Layout();
};

// Hue in turns, saturation and lightness 0..1 to r, g, b 0..1.
void HslToRgb(float h, float s, float l, float& r, float& g, float& b);
// r, g, b 0..1 to hue (turns, [0, 1)), saturation and lightness; grey gives hue 0.5.
void RgbToHsl(float r, float g, float b, float& h, float& s, float& l);

class GUI_ColorPicker : public Base_Widget {
public:
    const char* GetTypeName() const override { return "ColorPicker"; }
    bool Create(GUI_Skin& skin) override;
    void SetCommand(GUI_Command* sink) override;
    void OnMouseMove(float px, float py) override;
    void OnLeftDown(float px, float py) override;
    void OnLeftUp(float px, float py) override;
    void Draw(GUI_Skin& skin) override;
    // This member hides the free voxra::HslToRgb inside the class, so member code must qualify the
    // free function to reach it.
    virtual void HslToRgb();
    virtual void ApplyColor();
    uint32_t CurrentColor() const;

    // With saturation 0, hue has no effect on the colour the HSL values describe.
    float hue = 0.0f, saturation = 0.0f, lightness = 0.5f;
    // red, green and blue are fields of their own, changed only by code that writes them, not by
    // setting hue, saturation or lightness.
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    // dragMode is an int, so it can record more than one kind of drag for OnMouseMove to continue.
    int dragMode = 0;

private:
    void PickPalette(float px, float py, bool clamp);
    void PickLightness(float py);
    // Children are found by name through FindByName each time; no pointers to them are stored.
    Base_Widget* Child(const char* wanted) { return FindByName(wanted); }
};

} // namespace voxra
