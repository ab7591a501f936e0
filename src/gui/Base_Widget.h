// The widget base: a tree of owned children with accumulated clipping, focus, mouse capture
// and mouse dispatch from the last child to the first, and the event sink widgets report to.
// Widgets are polled: a click records the widget's name and an event code in the manager.
#pragma once
#include "gui/GUI_Skin.h"
#include "gui/GuiInput.h"
#include "render/TextureManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

class Base_Widget;

// Event codes a widget reports.
enum GuiEventCode : int {
    EventLeftDown = 1,
    EventClick = 2,
    EventRightDown = 3,
    EventRightClick = 4,
    EventEnter = 5,
    EventLeftArrow = 6,
    EventRightArrow = 7,
    EventValueChanged = 8,
    EventSelectionChanged = 9,
    EventComboChanged = 10,
    EventDoubleClick = 11,
};

class GUI_Command {
public:
    virtual ~GUI_Command() = default;
    virtual void Execute(Base_Widget* widget, int code) = 0;
};

// The widget holding the keyboard focus, shared by every widget (none at start).
Base_Widget*& FocusedWidget();

class Base_Widget {
public:
    Base_Widget() = default;
    // Destroys the children; a widget being destroyed gives up the focus and every capture.
    virtual ~Base_Widget();
    Base_Widget(const Base_Widget&) = delete;
    Base_Widget& operator=(const Base_Widget&) = delete;

    virtual const char* GetTypeName() const { return "Base_Widget"; }
    virtual void SetCommand(GUI_Command* sink) { command = sink; }
    bool IsTopmost() const { return topmost; }
    bool IsVisible() const { return visible; }
    bool IsFocused() const { return focused; }
    bool IsEnabled() const { return enabled; }
    bool IsHovered() const { return hovered; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetX() const { return x; }
    float GetY() const { return y; }
    void GetParentPos(float& px, float& py) const;
    virtual void GetAbsolutePos(float& ax, float& ay) const;
    virtual ScreenRect GetScreenRect(bool client) const;
    ScreenRect GetParentClientRect() const;
    const char* GetName() const { return name; }
    const char* GetText() const { return text; }
    float GetAlpha() const { return alpha; }
    Base_Widget* GetParent() const { return parent; }
    int GetChildCount() const { return int(children.size()); }
    virtual bool CanFocus() const { return false; }
    virtual bool HitTest(float px, float py) const;
    virtual bool Create(GUI_Skin& skin);
    void SetTopmost(bool b);
    void SetFocus(bool b);
    void SetEnabled(bool b) { enabled = b; }
    void Show() { visible = true; }
    void Hide();
    void FitToParent(bool withInsets);
    void SetName(const char* value);
    void SetText(const char* value);
    virtual void SetWidth(float w) { width = w; }
    virtual void SetHeight(float h) { height = h; }
    virtual void SetSize(float w, float h)
    {
        width = w;
        height = h;
    }
    void SetX(float v) { x = v; }
    void SetY(float v) { y = v; }
    void SetPos(float px, float py)
    {
        x = px;
        y = py;
    }
    void SetParent(Base_Widget* p) { parent = p; }
    virtual void AddChild(Base_Widget* w);
    // Detaches w (its own children are destroyed); w itself is the caller's to delete.
    void RemoveChild(Base_Widget* w);
    void DestroyChildren();
    int IndexOfChild(const Base_Widget* w) const;
    Base_Widget* GetChild(int i) const;
    int CountChildren() const { return GetChildCount(); }
    Base_Widget* FindByName(const char* wanted);
    void FocusFirstChild();
    void FocusNextChild();
    void FocusPrevChild();
    void SetAlpha(float a) { alpha = a; }
    void BringToFront();
    void SetCapture(Base_Widget* w);
    void ReleaseCapture(Base_Widget* w);
    Base_Widget* GetCaptured() const { return captured; }
    void DrawTree(GUI_Skin& skin);
    virtual void Draw(GUI_Skin& skin) {}

    virtual void SetFramed(bool) {}
    virtual bool IsFramed() const { return false; }
    virtual void SetHighlight(bool) {}
    virtual bool IsHighlight() const { return false; }
    virtual void SetHasImage(bool) {}
    virtual void SetImage(const TextureRef&) {}
    virtual bool HasImage() const { return false; }
    virtual TextureRef GetImage() const { return TextureRef{}; }
    virtual void SetStyle(int s) { style = s; }
    virtual int GetStyle() const { return style; }
    virtual void SetCheck(int c) { check = c; }
    virtual int GetCheck() const { return check; }
    virtual void SetCentered(bool) {}
    virtual bool IsCentered() const { return false; }
    virtual void SetMax(int) {}
    virtual int GetMax() const { return 0; }
    virtual void SetValue(int) {}
    virtual int GetValue() const { return 0; }
    virtual void AddItem(const char*) {}
    virtual const char* GetItem(int) const { return ""; }
    virtual void RemoveItem(int) {}
    virtual int GetItemCount() const { return -1; }
    virtual int GetSelected() const { return selected; }
    virtual void SetSelected(int) {}
    virtual void ClearItems() {}
    virtual void SetColor(uint32_t c) { color = c; }
    virtual uint32_t GetColor() const { return color; }

    // Mouse calls: a class does its own work, then calls the base, which dispatches.
    virtual void OnMouseMove(float px, float py);
    virtual void OnLeftDown(float px, float py);
    virtual void OnLeftUp(float px, float py);
    virtual void OnRightDown(float px, float py);
    virtual void OnRightUp(float px, float py);
    virtual void OnDoubleClick(float px, float py);
    virtual void OnTripleClick(float px, float py) { OnLeftDown(px, py); }
    virtual void OnMouseWheel(float delta) {}
    // Keyboard handling of the focused widget, once a frame.
    virtual void OnKeyDown(const GuiInput& input) {}
    virtual void OnLoseFocus();
    virtual void OnTakeFocus();

    // A colour from the widget's alpha and an rgb value.
    Color MakeColor(uint32_t rgb) const { return AlphaBits(alpha) | (rgb & 0xFFFFFFu); }

    char text[256] = "";
    char name[128] = "";
    bool visible = false;
    bool focused = false;
    bool enabled = true;
    bool topmost = false;
    bool hovered = false;
    float x = 0.0f, y = 0.0f;
    float width = 0.0f, height = 0.0f;
    float insetLeft = 0.0f, insetTop = 0.0f, insetRight = 0.0f, insetBottom = 0.0f;
    float alpha = 255.0f;
    int style = 0;
    int selected = -1;
    int check = 0;
    uint32_t color = 0xFFFFFFFFu;
    Base_Widget* parent = nullptr;
    std::vector<Base_Widget*> children;
    Base_Widget* captured = nullptr;
    GUI_Command* command = nullptr;

protected:
    void Raise(int code)
    {
        if (command)
            command->Execute(this, code);
    }
    // This widget's screen rectangle, the area and clip of its skin elements.
    ScreenRect Area() const { return GetScreenRect(false); }

private:
    enum class Call { Move, LeftDown, LeftUp, RightDown, RightUp, DoubleClick };
    void Dispatch(Call call, float px, float py);
    static void Forward(Base_Widget* to, Call call, float px, float py);
};

} // namespace voxra
