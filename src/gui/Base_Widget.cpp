// The widget tree: geometry, clipping, focus, capture and mouse dispatch.
#include "gui/Base_Widget.h"
#include "core/Text.h"

#include <algorithm>
#include <cstring>

namespace voxra {

// Function-local static, so it starts null on first use. It returns a reference, so callers both
// read the focused widget and assign through it, as OnTakeFocus and OnLoseFocus do.
Base_Widget*& FocusedWidget()
{
    static Base_Widget* focused = nullptr;
    return focused;
}

Base_Widget::~Base_Widget()
{
    // The children go first, while their parent links still reach this widget and its ancestors,
    // so each child's destructor can clear any capture pointing at it before this widget's own
    // cleanup runs.
    DestroyChildren();
    if (FocusedWidget() == this)
        FocusedWidget() = nullptr;
    // Ancestors outlive their children's destruction; none may keep forwarding to this one.
    for (Base_Widget* a = parent; a; a = a->parent)
        if (a->captured == this)
            a->captured = nullptr;
}

void Base_Widget::GetParentPos(float& px, float& py) const
{
    if (parent) {
        px = parent->x;
        py = parent->y;
    }
}

// Recursive sum up the chain, adding each ancestor's position plus its left and top insets.
// Example: a parent at (0.1, 0.2) with insetLeft 0.01 and insetTop 0, holding a child at x 0.05,
// gives the child an absolute x of 0.16.
void Base_Widget::GetAbsolutePos(float& ax, float& ay) const
{
    ax = x;
    ay = y;
    if (parent) {
        float px = 0.0f, py = 0.0f;
        parent->GetAbsolutePos(px, py);
        ax += px + parent->insetLeft;
        ay += py + parent->insetTop;
    }
}

// Each parent clips to its own parent's client rect, so clipping accumulates up to the root.
// Example: a child spanning x 0.9 to 1.1 inside a client area of 0 to 1 gets right = 1.0 and w =
// 0.1. A rect wholly outside its parent comes out with a width or height of zero or less.
ScreenRect Base_Widget::GetScreenRect(bool client) const
{
    ScreenRect r;
    GetAbsolutePos(r.x, r.y);
    r.w = width;
    r.h = height;
    if (client) {
        r.x += insetLeft;
        r.y += insetTop;
        r.w -= insetLeft + insetRight;
        r.h -= insetTop + insetBottom;
    }
    if (parent) {
        ScreenRect p = parent->GetScreenRect(true);
        float right = std::min(r.x + r.w, p.x + p.w), bottom = std::min(r.y + r.h, p.y + p.h);
        r.x = std::max(r.x, p.x);
        r.y = std::max(r.y, p.y);
        r.w = right - r.x;
        r.h = bottom - r.y;
    }
    return r;
}

ScreenRect Base_Widget::GetParentClientRect() const
{
    // The root has no parent, so it gets the whole viewport in 0 to 1 units.
    return parent ? parent->GetScreenRect(true) : ScreenRect{0.0f, 0.0f, 1.0f, 1.0f};
}

// Tests against the unclipped absolute rectangle with strict comparisons, so a point exactly on an
// edge misses.
bool Base_Widget::HitTest(float px, float py) const
{
    float ax = 0.0f, ay = 0.0f;
    GetAbsolutePos(ax, ay);
    return ax < px && px < ax + width && ay < py && py < ay + height;
}

// The base gives a unit size. CreateWidget overwrites it with SetSize right after.
bool Base_Widget::Create(GUI_Skin&)
{
    width = 1.0f;
    height = 1.0f;
    return true;
}

void Base_Widget::SetTopmost(bool b)
{
    // Turning topmost on also raises the widget among its siblings and gives it the focus, through
    // BringToFront.
    topmost = b;
    if (b)
        BringToFront();
}

void Base_Widget::SetFocus(bool b)
{
    focused = b;
    if (b)
        OnTakeFocus();
    else
        OnLoseFocus();
}

void Base_Widget::Hide()
{
    visible = false;
    // Any widget inside, not only a direct child: an edit box in a panel of a hidden window
    // must not go on taking keys.
    Base_Widget* f = FocusedWidget();
    for (Base_Widget* a = f ? f->parent : nullptr; a; a = a->parent)
        if (a == this) {
            // SetFocus(false) runs OnLoseFocus, which clears the shared focus pointer.
            f->SetFocus(false);
            break;
        }
}

void Base_Widget::FitToParent(bool withInsets)
{
    // Without a parent the widget fills the unit viewport. The inset form moves back by the insets
    // and grows by them on both sides.
    if (!parent) {
        SetPos(0.0f, 0.0f);
        SetSize(1.0f, 1.0f);
    } else if (!withInsets) {
        SetPos(0.0f, 0.0f);
        SetSize(parent->width, parent->height);
    } else {
        SetPos(-insetLeft, -insetTop);
        SetSize(parent->width + insetLeft + insetRight, parent->height + insetTop + insetBottom);
    }
}

void Base_Widget::SetName(const char* value) { CopyName(name, value); }
void Base_Widget::SetText(const char* value) { CopyName(text, value); }

void Base_Widget::AddChild(Base_Widget* w)
{
    // Null and self are ignored. The child is appended last, so it draws over its earlier siblings
    // and is hit-tested before them.
    if (!w || w == this)
        return;
    w->parent = this;
    children.push_back(w);
}

void Base_Widget::RemoveChild(Base_Widget* w)
{
    auto it = std::find(children.begin(), children.end(), w);
    if (it == children.end())
        return;
    // Grandchildren are destroyed while w is still linked, so their destructors can clear captures
    // up the chain. Then w's own capture entries and focus are dropped, and only then is w
    // unlinked.
    w->DestroyChildren();
    children.erase(it);
    for (Base_Widget* a = this; a; a = a->parent)
        if (a->captured == w)
            a->captured = nullptr;
    if (FocusedWidget() == w)
        w->SetFocus(false);
    w->parent = nullptr;
}

void Base_Widget::DestroyChildren()
{
    // Taken out of the list first, so a child's destruction never sees a half-emptied list.
    std::vector<Base_Widget*> doomed;
    doomed.swap(children);
    for (Base_Widget* c : doomed)
        delete c;
}

int Base_Widget::IndexOfChild(const Base_Widget* w) const
{
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i] == w)
            return int(i);
    return -1;
}

Base_Widget* Base_Widget::GetChild(int i) const
{
    return i >= 0 && i < int(children.size()) ? children[size_t(i)] : nullptr;
}

// Depth-first and pre-order, starting with this widget, so with duplicate names the first in tree
// order wins.
Base_Widget* Base_Widget::FindByName(const char* wanted)
{
    if (!wanted)
        return nullptr;
    if (std::strcmp(name, wanted) == 0)
        return this;
    for (Base_Widget* c : children)
        if (Base_Widget* found = c->FindByName(wanted))
            return found;
    return nullptr;
}

void Base_Widget::FocusFirstChild()
{
    for (Base_Widget* c : children)
        if (c->CanFocus()) {
            c->SetFocus(true);
            return;
        }
}

void Base_Widget::FocusNextChild()
{
    Base_Widget* f = FocusedWidget();
    if (!f || !f->parent)
        return;
    Base_Widget* p = f->parent;
    int n = int(p->children.size());
    int start = p->IndexOfChild(f);
    if (start < 0 || n == 0)
        return;
    // Walks forward from the sibling after the focused one, wrapping round and stopping back at
    // it. Example: with n 4 and start 2 it tries 3, 0 and 1. If none can take focus, the focus
    // stays put.
    for (int i = (start + 1) % n; i != start; i = (i + 1) % n)
        if (p->children[size_t(i)]->CanFocus()) {
            p->children[size_t(i)]->SetFocus(true);
            return;
        }
}

void Base_Widget::FocusPrevChild()
{
    Base_Widget* f = FocusedWidget();
    if (!f || !f->parent)
        return;
    Base_Widget* p = f->parent;
    int n = int(p->children.size());
    int start = p->IndexOfChild(f);
    if (start < 0 || n == 0)
        return;
    // Adding n - 1 steps back without going negative. Example: with n 4 and start 2 it tries 1, 0
    // and 3.
    for (int i = (start + n - 1) % n; i != start; i = (i + n - 1) % n)
        if (p->children[size_t(i)]->CanFocus()) {
            p->children[size_t(i)]->SetFocus(true);
            return;
        }
}

void Base_Widget::BringToFront()
{
    if (!parent)
        return;
    std::vector<Base_Widget*>& s = parent->children;
    int me = parent->IndexOfChild(this);
    if (me < 0)
        return;
    // Swaps places with the last non-topmost sibling after it, so topmost siblings stay above it.
    // Example: [A, B, T] with T topmost becomes [B, A, T] for A.
    for (int i = int(s.size()) - 1; i > me; --i)
        if (!s[size_t(i)]->topmost) {
            std::swap(s[size_t(i)], s[size_t(me)]);
            break;
        }
    // Every sibling is unfocused first, so exactly this one ends up focused among them.
    for (Base_Widget* sibling : s)
        sibling->SetFocus(false);
    SetFocus(true);
}

void Base_Widget::SetCapture(Base_Widget* w)
{
    // The root has no ancestors, so it stores the capture itself. Other widgets write it into
    // their ancestors and never into themselves.
    if (!parent) {
        captured = w;
        return;
    }
    // An ancestor that already forwards elsewhere keeps doing so: a modal capture (the colour
    // picker's) outlives the short captures of the controls inside it.
    for (Base_Widget* a = parent; a; a = a->parent) {
        if (a->captured)
            break;
        a->captured = w;
    }
}

void Base_Widget::ReleaseCapture(Base_Widget* w)
{
    if (!parent) {
        if (captured == w)
            captured = nullptr;
        return;
    }
    // Only entries equal to w are cleared, so a different capture an ancestor holds stays in
    // place.
    for (Base_Widget* a = parent; a; a = a->parent)
        if (a->captured == w)
            a->captured = nullptr;
}

void Base_Widget::DrawTree(GUI_Skin& skin)
{
    // The parent is drawn before its children, and children in list order, so later children
    // appear over earlier ones.
    Draw(skin);
    // By index: a Draw may lay out its children but never adds or removes any.
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i]->visible)
            children[i]->DrawTree(skin);
}

void Base_Widget::Forward(Base_Widget* to, Call call, float px, float py)
{
    switch (call) {
    // The handlers are virtual, so the target runs its own override first, and that override's
    // base call dispatches further down.
    case Call::Move: to->OnMouseMove(px, py); break;
    case Call::LeftDown: to->OnLeftDown(px, py); break;
    case Call::LeftUp: to->OnLeftUp(px, py); break;
    case Call::RightDown: to->OnRightDown(px, py); break;
    case Call::RightUp: to->OnRightUp(px, py); break;
    case Call::DoubleClick: to->OnDoubleClick(px, py); break;
    }
}

void Base_Widget::Dispatch(Call call, float px, float py)
{
    // Everything goes to the captured widget, whatever lies under the cursor.
    if (captured && captured != this) {
        Forward(captured, call, px, py);
        return;
    }
    // The old holder is told first, so OnTakeFocus then finds the shared pointer already null.
    if ((call == Call::LeftDown || call == Call::RightDown) && CanFocus() && FocusedWidget() != this) {
        if (Base_Widget* f = FocusedWidget())
            f->OnLoseFocus();
        SetFocus(true);
    }
    if (call == Call::Move)
        for (Base_Widget* c : children)
            c->hovered = false;
    // Scanned from last to first, matching draw order, so the topmost hit child takes the call.
    // Hidden or disabled children let the call pass to the siblings beneath them.
    for (size_t i = children.size(); i-- > 0;) {
        Base_Widget* c = children[i];
        if (!c->visible || !c->HitTest(px, py) || !c->enabled)
            continue;
        if (call == Call::Move) {
            c->hovered = true;
            // A widget whose child lies under the cursor does not count as hovered itself.
            hovered = false;
        }
        Forward(c, call, px, py);
        return;
    }
}

// The base handlers only dispatch. Overrides do their own work, then call these.
void Base_Widget::OnMouseMove(float px, float py) { Dispatch(Call::Move, px, py); }
void Base_Widget::OnLeftDown(float px, float py) { Dispatch(Call::LeftDown, px, py); }
void Base_Widget::OnLeftUp(float px, float py) { Dispatch(Call::LeftUp, px, py); }
void Base_Widget::OnRightDown(float px, float py) { Dispatch(Call::RightDown, px, py); }
void Base_Widget::OnRightUp(float px, float py) { Dispatch(Call::RightUp, px, py); }
void Base_Widget::OnDoubleClick(float px, float py) { Dispatch(Call::DoubleClick, px, py); }

void Base_Widget::OnLoseFocus()
{
    // Called on a widget that is not the focused one, this unfocuses the one that is. The shared
    // pointer is nulled before that call, so the recursion stops after one step.
    Base_Widget*& f = FocusedWidget();
    if (f == this)
        f = nullptr;
    else if (f) {
        Base_Widget* other = f;
        f = nullptr;
        other->OnLoseFocus();
    }
    focused = false;
}

void Base_Widget::OnTakeFocus()
{
    // Telling the previous holder through OnLoseFocus also clears its focused flag before this
    // widget claims the pointer.
    Base_Widget*& f = FocusedWidget();
    if (f && f != this)
        f->OnLoseFocus();
    f = this;
    focused = true;
}

} // namespace voxra
