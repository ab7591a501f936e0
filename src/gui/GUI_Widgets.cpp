// The widget catalogue's behaviour and drawing.
#include "gui/GUI_Widgets.h"
#include "core/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace voxra {

namespace {

// One virtual pixel across a 1024-wide layout, as a fraction of the screen: pixel sizes are
// multiplied by it, so 5 px becomes 5/1024, about 0.0049.
constexpr float kPxX = 1.0f / 1024.0f;
// One virtual pixel down a 768-tall layout, used the same way for vertical sizes: 256 px becomes
// 256/768, one third of the screen.
constexpr float kPxY = 1.0f / 768.0f;

// The widget's unclipped rectangle: skin elements are laid out over it and cut to Area(), so a
// widget half outside its parent is cut, not squeezed.
ScreenRect Full(const Base_Widget& w)
{
    ScreenRect r;
    // The position comes from the virtual GetAbsolutePos, so a widget that overrides it
    // (GUI_WinButton does) is also drawn where the override puts it.
    w.GetAbsolutePos(r.x, r.y);
    r.w = w.width;
    r.h = w.height;
    return r;
}

// Unpacks the rectangle for the skin call; the skin, not this helper, applies the clip.
void Element(GUI_Skin& skin, int index, const ScreenRect& clip, const ScreenRect& r, Color color)
{
    skin.DrawElement(index, clip, r.x, r.y, r.w, r.h, color);
}

// Copies the skin element's four offsets into the widget's insets. If the skin has no element at
// that index, the insets keep their previous values.
void InsetsFrom(Base_Widget& w, const GUI_Skin& skin, int index)
{
    if (const SkinElement* e = skin.Element(index)) {
        w.insetLeft = e->offsetLeft;
        w.insetTop = e->offsetTop;
        w.insetRight = e->offsetRight;
        w.insetBottom = e->offsetBottom;
    }
}

// Overlap of two rectangles. Disjoint inputs give a negative width or height: a={0,0,1,1} and
// b={2,0,1,1} give x=2 and w=min(1,3)-2=-1.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b)
{
    ScreenRect r;
    r.x = std::max(a.x, b.x);
    r.y = std::max(a.y, b.y);
    r.w = std::min(a.x + a.w, b.x + b.w) - r.x;
    r.h = std::min(a.y + a.h, b.y + b.h) - r.y;
    return r;
}

} // namespace

// ---------------------------------------------------------------- Static

bool GUI_Static::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    // Create resets the look, so a recreated static starts plain: no frame, image, centring or
    // highlight.
    framed = hasImage = centered = highlight = false;
    image = TextureRef{};
    return true;
}

void GUI_Static::OnDoubleClick(float px, float py)
{
    // The event is raised before the base handler runs, so listeners see the double click first.
    Raise(EventDoubleClick);
    Base_Widget::OnDoubleClick(px, py);
}

void GUI_Static::Draw(GUI_Skin& skin)
{
    // clip is the visible area, cut by the parents. r is the full rectangle, so elements keep
    // their size and are only cut.
    ScreenRect clip = Area(), r = Full(*this);
    // Text height as a fraction of the screen, not in pixels.
    const float h = 0.03f;
    uint32_t rgb = kTextColor;
    // Only one look applies, in this order: a frame wins over an image, and an image wins over the
    // highlight. The text colour follows the chosen branch.
    if (framed) {
        Element(skin, SkinButton, clip, r, MakeColor(kWhite));
    } else if (hasImage) {
        // The tint takes its alpha byte from AlphaBits(alpha) and its low 24 colour bits from
        // color, so the widget's alpha replaces any alpha stored in color.
        skin.DrawImage(clip, r.x, r.y, r.w, r.h, AlphaBits(alpha) | (color & 0xFFFFFFu), image);
        rgb = kWhite;
    } else if (highlight) {
        rgb = 0x9B3737;
    }
    // Left-aligned text starts 0.0075 in (about 7.7 px at 1024 wide). Centred text uses the whole
    // rectangle.
    if (centered)
        skin.DrawTextCentered(text, clip, r.x, r.y, r.w, r.h, h, MakeColor(rgb));
    else
        skin.DrawText(text, clip, r.x + 0.0075f, r.y, h, MakeColor(rgb));
}

// ---------------------------------------------------------------- Button

bool GUI_Button::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    // The check state is not reset here, only the pressed and centring flags and the image.
    pressed = centered = false;
    image = TextureRef{};
    return true;
}

void GUI_Button::OnLeftDown(float px, float py)
{
    // Capture is taken on press and given up in OnLeftUp. The press flag drives the pressed face
    // in Draw.
    pressed = true;
    Raise(EventLeftDown);
    // Styles 2 and 3 are toggles, and they flip on press, not on release, before the base handler
    // runs.
    if (style == 2 || style == 3)
        SetCheck(!GetCheck());
    SetCapture(this);
    Base_Widget::OnLeftDown(px, py);
}

void GUI_Button::OnLeftUp(float px, float py)
{
    pressed = false;
    // EventClick is raised for every left-up this button receives, with no check that the pointer
    // is still over it.
    Raise(EventClick);
    ReleaseCapture(this);
    Base_Widget::OnLeftUp(px, py);
}

void GUI_Button::OnRightDown(float px, float py)
{
    // The right button mirrors the left one but never toggles the check state.
    pressed = true;
    Raise(EventRightDown);
    SetCapture(this);
    Base_Widget::OnRightDown(px, py);
}

void GUI_Button::OnRightUp(float px, float py)
{
    pressed = false;
    Raise(EventRightClick);
    ReleaseCapture(this);
    Base_Widget::OnRightUp(px, py);
}

void GUI_Button::OnKeyDown(const GuiInput& input)
{
    // Only the first matching key acts, so one key press raises at most one event. Up and Down
    // move focus among the parent's children. With no parent they do nothing, because no later
    // branch matches them.
    if (input.KeyPressed(DIK_DOWN) && parent)
        parent->FocusNextChild();
    else if (input.KeyPressed(DIK_UP) && parent)
        parent->FocusPrevChild();
    else if (input.KeyPressed(DIK_RETURN) || input.KeyPressed(DIK_NUMPADENTER))
        Raise(EventEnter);
    else if (input.KeyPressed(DIK_LEFT))
        Raise(EventLeftArrow);
    else if (input.KeyPressed(DIK_RIGHT))
        Raise(EventRightArrow);
}

void GUI_Button::Draw(GUI_Skin& skin)
{
    ScreenRect clip = Area(), r = Full(*this);
    // Image styles: band b reads texture rows 0.25*b to 0.25*(b+1). For example, pressed gives
    // band 2, which reads v 0.5 to 0.75.
    if (style == 1 || style == 3) {
        // One horizontal band of the image per state: normal, hovered, pressed, disabled.
        int band = 0;
        if (!enabled)
            band = 3;
        else if (style == 3 && check)
            band = hovered ? 1 : 2;
        else
            band = pressed ? 2 : (hovered ? 1 : 0);
        Color c = MakeColor(kWhite);
        skin.DrawImageRegion(clip, r.x, r.y, r.w, r.h, c, c, c, c, image, 0.0f, 0.25f * float(band), 1.0f,
                             0.25f * float(band + 1));
        return;
    }
    // Skin-drawn styles (those not drawn as image bands). A disabled button keeps the plain face
    // and changes only its tint.
    int face = SkinButton;
    Color faceColor = MakeColor(kWhite);
    if (!enabled) {
        faceColor = MakeColor(0xC8C8C8);
    } else if (style == 2 && check) {
        face = hovered ? SkinButtonHover : SkinButtonPressed;
    } else {
        // Priority for an unchecked button is pressed, then focused, then hovered, then normal.
        face = pressed ? SkinButtonPressed : focused ? SkinButtonFocus : hovered ? SkinButtonHover : SkinButton;
    }
    Element(skin, face, clip, r, faceColor);
    Color textColor = MakeColor(enabled ? kTextColor : 0xB4B4B4);
    const float h = 0.025f;
    if (centered)
        skin.DrawTextCentered(text, clip, r.x, r.y, r.w, r.h, h, textColor);
    else
        skin.DrawText(text, clip, r.x + 0.0075f, r.y, h, textColor);
}

// ---------------------------------------------------------------- WinButton

bool GUI_WinButton::Create(GUI_Skin& skin) { return Base_Widget::Create(skin); }

void GUI_WinButton::GetAbsolutePos(float& ax, float& ay) const
{
    // With no parent, the button sits at its own x and y.
    ax = x;
    ay = y;
    if (parent) {
        float px = 0.0f, py = 0.0f;
        parent->GetAbsolutePos(px, py);
        ax = px + x;
        // With a parent, the button's own y is ignored: it is pinned 0.045 above the parent's
        // bottom edge and only x is relative.
        ay = py + parent->height - 0.045f;
    }
}

void GUI_WinButton::OnLeftDown(float px, float py)
{
    // Unlike GUI_Button, this button keeps no pressed flag, so Draw has no pressed look.
    Raise(EventLeftDown);
    SetCapture(this);
    Base_Widget::OnLeftDown(px, py);
}

void GUI_WinButton::OnLeftUp(float px, float py)
{
    Raise(EventClick);
    ReleaseCapture(this);
    Base_Widget::OnLeftUp(px, py);
}

void GUI_WinButton::OnKeyDown(const GuiInput& input)
{
    // Right and Left move focus like Down and Up. Enter raises EventClick, the same event as a
    // mouse release.
    if ((input.KeyPressed(DIK_DOWN) || input.KeyPressed(DIK_RIGHT)) && parent)
        parent->FocusNextChild();
    else if ((input.KeyPressed(DIK_UP) || input.KeyPressed(DIK_LEFT)) && parent)
        parent->FocusPrevChild();
    else if (input.KeyPressed(DIK_RETURN) || input.KeyPressed(DIK_NUMPADENTER))
        Raise(EventClick);
}

void GUI_WinButton::Draw(GUI_Skin& skin)
{
    ScreenRect r = Full(*this);
    // Clips to the parent's full rectangle (not its client area) instead of its own Area(), so the
    // button can lie over the parent's frame. With no parent it clips to the whole screen, 0..1.
    ScreenRect clip = parent ? parent->GetScreenRect(false) : ScreenRect{0, 0, 1, 1};
    // The hover face and the focus tint are independent, so a focused button can also be hovered.
    Element(skin, hovered ? SkinWinButtonHover : SkinButton, clip, r, MakeColor(focused ? 0x7D7D7D : kWhite));
    skin.DrawTextCentered(text, clip, r.x, r.y, r.w, r.h, 0.03f, MakeColor(kWhite));
}

// ---------------------------------------------------------------- EditBox

bool GUI_EditBox::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    // Editing text is 0.03 of the screen tall unless changed later.
    textHeight = 0.03f;
    return true;
}

bool GUI_EditBox::Accepts(int c) const
{
    // Control characters, values above 255 and the no-character marker are refused before any
    // style rule is checked.
    if (c < 32 || c > 255 || c == GuiInput::kNoCharacter)
        return false;
    size_t length = std::strlen(text);
    // One byte is kept for the terminator, because OnKeyDown writes text[length] and
    // text[length+1]. A full buffer refuses every character.
    if (length >= sizeof text - 1)
        return false;
    // Style 0 takes any printable character. Style 1 takes none. Every other style takes digits,
    // plus the extras checked below.
    if (style == 0)
        return true;
    if (style == 1)
        return false;
    if (c >= '0' && c <= '9')
        return true;
    // A minus sign is accepted only as the first character, and only in styles 2 and 3. For
    // example, style 3 takes "-" on an empty box, then "-5", but never a '.'.
    if (c == '-')
        return length == 0 && (style == 2 || style == 3);
    // A decimal point is accepted once, in styles 2 and 4, anywhere after the start.
    if (c == '.')
        return (style == 2 || style == 4) && !std::strchr(text, '.');
    return false;
}

void GUI_EditBox::OnKeyDown(const GuiInput& input)
{
    // Unfocused boxes ignore keys. Style 1 ignores even Enter and Backspace.
    if (!focused || style == 1)
        return;
    if (input.KeyPressed(DIK_RETURN) || input.KeyPressed(DIK_NUMPADENTER)) {
        // Enter raises the event first and then drops focus, so listeners still see the box as
        // focused.
        Raise(EventEnter);
        SetFocus(false);
        return;
    }
    size_t length = std::strlen(text);
    // There is no cursor: Backspace removes the last character, and typed characters are appended
    // at the end.
    if (input.KeyPressed(DIK_BACK)) {
        if (length > 0)
            text[length - 1] = '\0';
        return;
    }
    int c = input.typedCharacter;
    // The character goes where the terminator was, and a new terminator follows. Accepts has
    // already made sure both bytes fit.
    if (Accepts(c)) {
        text[length] = char(c);
        text[length + 1] = '\0';
    }
}

void GUI_EditBox::Draw(GUI_Skin& skin)
{
    ScreenRect clip = Area(), r = Full(*this);
    Element(skin, SkinEditBack, clip, r, MakeColor(kWhite));
    // The caret is added to a copy, so text itself never contains the '|'.
    std::string shown = text;
    if (focused)
        shown += '|';
    // Text starts at the left inset plus 1/256 of the screen, which is 4 px at 1024 wide.
    skin.DrawText(shown.c_str(), clip, r.x + insetLeft + 0.00390625f, r.y, textHeight,
                  MakeColor(focused ? 0x9B379B : kTextColor));
    // The frame is drawn after the text, so it lies over any text that reaches the border.
    Element(skin, SkinEditFrame, clip, r, MakeColor(kWhite));
}

// ---------------------------------------------------------------- Slider

bool GUI_Slider::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    // The thumb's size comes from the skin's first thumb part. Draw and ValueFromX both rely on
    // it.
    SkinPart thumb = skin.FirstPart(SkinSliderThumb);
    thumbWidth = thumb.width;
    thumbHeight = thumb.height;
    max = 100;
    value = 0;
    dragging = false;
    return true;
}

void GUI_Slider::SetMax(int m)
{
    // A negative maximum is stored as 0. A new maximum always resets the value to 0.
    max = std::max(0, m);
    value = 0;
}

void GUI_Slider::SetValue(int v) { value = std::clamp(v, 0, max); }

// Converts a pointer x into a value. Anything left of the thumb's half-width, or a non-positive
// span, gives 0. The '!(x > 0)' form also treats NaN as 0.
void GUI_Slider::ValueFromX(float px)
{
    float ax = 0.0f, ay = 0.0f;
    GetAbsolutePos(ax, ay);
    float d = px - ax - thumbWidth / 2.0f;
    float span = width - thumbWidth / 2.0f;
    if (!(d > 0.0f) || !(span > 0.0f)) {
        value = 0;
        return;
    }
    // Example: width 0.2, thumb 0.02, widget at 0.1, pointer at 0.2. Then d=0.09, span=0.19,
    // f≈0.474, and with max 100 about 47.9 goes to ToInt, capped at max.
    float f = std::min(d / span, 1.0f);
    value = std::min(ToInt(f * float(max) + 0.5f), max);
}

void GUI_Slider::OnMouseMove(float px, float py)
{
    if (dragging) {
        ValueFromX(px);
        // Every move during a drag raises the event, even when the value does not change.
        Raise(EventValueChanged);
    }
    Base_Widget::OnMouseMove(px, py);
}

void GUI_Slider::OnLeftDown(float px, float py)
{
    // A disabled slider does not change or start a drag, but the base handler still gets the
    // press.
    if (enabled) {
        ValueFromX(px);
        Raise(EventValueChanged);
        dragging = true;
        SetCapture(this);
    }
    Base_Widget::OnLeftDown(px, py);
}

void GUI_Slider::OnLeftUp(float px, float py)
{
    // Release always ends the drag, whether or not one was started.
    dragging = false;
    ReleaseCapture(this);
    Base_Widget::OnLeftUp(px, py);
}

void GUI_Slider::Draw(GUI_Skin& skin)
{
    ScreenRect clip = Area(), r = Full(*this);
    Color c = MakeColor(kWhite);
    // Track and fill are drawn 0.0085 below the widget's top, with the widget's full height.
    skin.DrawElement(SkinSliderTrack, clip, r.x, r.y + 0.0085f, r.w, r.h, c);
    // A maximum of 0 shows an empty track rather than dividing by it.
    float fraction = max > 0 ? float(value) / float(max) : 0.0f;
    // The fill ends at the thumb's centre. For example, w=0.2, thumb 0.02, value 50 of 100 gives
    // 0.18*0.5+0.01=0.1, so the thumb is drawn from x+0.09.
    float filled = (r.w - thumbWidth) * fraction + thumbWidth / 2.0f;
    skin.DrawElement(SkinSliderFill, clip, r.x, r.y + 0.0085f, filled, r.h, c);
    // A disabled slider shows its track and fill but no thumb.
    if (enabled)
        skin.DrawElement(SkinSliderThumb, clip, r.x + filled - thumbWidth / 2.0f, r.y + r.h / 2.0f - thumbHeight / 2.0f,
                         thumbWidth, thumbHeight, c);
}

// ---------------------------------------------------------------- ScrollBar

bool GUI_ScrollBar::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    // Both arrow lengths are read from the skin once: the horizontal arrow's width and the
    // vertical arrow's height. Style 1 is vertical and uses the height.
    arrowH = skin.FirstPart(SkinHScrollLeft).width;
    arrowV = skin.FirstPart(SkinVScrollUp).height;
    arrow = style == 1 ? arrowV : arrowH;
    // SetMax also sets value to 0 and lays out the thumb, so the fields are consistent before the
    // first Draw.
    SetMax(100);
    dragging = false;
    return true;
}

void GUI_ScrollBar::SetStyle(int s)
{
    style = s;
    // The arrow length depends on orientation, so changing style must update it and recompute the
    // thumb.
    arrow = style == 1 ? arrowV : arrowH;
    Relayout();
}

void GUI_ScrollBar::SetMax(int m)
{
    // Like the slider, a new maximum resets the value to 0. Callers that want to keep the position
    // must save it and set it back, as the list boxes do.
    max = std::max(0, m);
    value = 0;
    Relayout();
}

void GUI_ScrollBar::SetValue(int v) { value = std::clamp(v, 0, max); }

// Length of the track between the two arrows, along the bar's axis.
float GUI_ScrollBar::TrackLength() const { return (style == 1 ? height : width) - 2.0f * arrow; }

void GUI_ScrollBar::Relayout()
{
    // The thumb shrinks by one virtual pixel per step of the maximum.
    float step = style == 1 ? float(max) / 768.0f : float(max) / 1024.0f;
    // Example: vertical, height 0.3, arrows 0.02, max 48. Track 0.26 minus 48/768=0.0625 gives a
    // thumb of 0.1975. Large maxima stop at the floor of 15/512, about 0.029.
    thumb = std::max(TrackLength() - step, 15.0f / 512.0f);
}

float GUI_ScrollBar::ThumbOffset() const
{
    // The thumb moves linearly through the room it leaves free. For example, room 0.0625 with
    // value 24 of 48 gives 0.03125.
    float room = TrackLength() - thumb;
    // With nothing to scroll, or a thumb that fills the track, the thumb stays at the top or left.
    if (max <= 0 || !(room > 0.0f))
        return 0.0f;
    return room * float(value) / float(max);
}

void GUI_ScrollBar::OnLeftDown(float px, float py)
{
    if (enabled) {
        float ax = 0.0f, ay = 0.0f;
        GetAbsolutePos(ax, ay);
        // Position of the press along the bar's axis, measured from the bar's own start.
        float at = style == 1 ? py - ay : px - ax;
        float length = style == 1 ? height : width;
        int before = value;
        // Arrow zones step by one and raise the event only when the clamped value actually
        // changes. A press on the up arrow at 0 raises nothing.
        if (at < arrow) {
            SetValue(value - 1);
            if (value != before)
                Raise(EventValueChanged);
        } else if (at > length - arrow) {
            SetValue(value + 1);
            if (value != before)
                Raise(EventValueChanged);
        } else {
            // Any press between the arrows starts a drag, not only a press on the thumb. The
            // starting coordinate and value are kept so OnMouseMove can measure from them.
            dragStart = Along(px, py);
            dragValue = value;
            dragging = true;
            // A drag start raises the event even though the value has not changed yet.
            Raise(EventValueChanged);
            SetCapture(this);
        }
    }
    Base_Widget::OnLeftDown(px, py);
}

void GUI_ScrollBar::OnMouseMove(float px, float py)
{
    if (dragging) {
        // Measured from the press, so slow drags add up instead of truncating to nothing.
        float room = TrackLength() - thumb;
        if (max > 0 && room > 0.0f) {
            // Pointer travel is scaled so that crossing the free room spans the whole range. For
            // example, max 48, room 0.0625 and 0.01 of travel give 7.68 steps, added to the
            // starting value and clamped by SetValue.
            float moved = float(max) / room * (Along(px, py) - dragStart);
            SetValue(ToInt(float(dragValue) + moved));
        }
        Raise(EventValueChanged);
    }
    Base_Widget::OnMouseMove(px, py);
}

void GUI_ScrollBar::OnLeftUp(float px, float py)
{
    // Release ends any drag and gives up capture unconditionally.
    dragging = false;
    ReleaseCapture(this);
    Base_Widget::OnLeftUp(px, py);
}

void GUI_ScrollBar::Draw(GUI_Skin& skin)
{
    // A thumb that was never laid out (zero or negative) is computed here, before anything is
    // drawn.
    if (thumb <= 0.0f)
        Relayout();
    ScreenRect clip = Area(), r = Full(*this);
    Color c = MakeColor(kWhite);
    float offset = arrow + ThumbOffset();
    if (style == 1) {
        // Drawn back to front: the track over the whole bar, the two arrows at its ends, then the
        // thumb after the first arrow plus its offset.
        skin.DrawElement(SkinVScrollTrack, clip, r.x, r.y, r.w, r.h, c);
        skin.DrawElement(SkinVScrollUp, clip, r.x, r.y, r.w, arrow, c);
        skin.DrawElement(SkinVScrollDown, clip, r.x, r.y + r.h - arrow, r.w, arrow, c);
        skin.DrawElement(dragging ? SkinVScrollThumbDrag : SkinVScrollThumb, clip, r.x, r.y + offset, r.w, thumb, c);
    } else {
        skin.DrawElement(SkinHScrollTrack, clip, r.x, r.y, r.w, r.h, c);
        skin.DrawElement(SkinHScrollLeft, clip, r.x, r.y, arrow, r.h, c);
        skin.DrawElement(SkinHScrollRight, clip, r.x + r.w - arrow, r.y, arrow, r.h, c);
        skin.DrawElement(dragging ? SkinHScrollThumbDrag : SkinHScrollThumb, clip, r.x + offset, r.y, thumb, r.h, c);
    }
}

// ---------------------------------------------------------------- ListBox

bool GUI_ListBox::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    // Row insets come from the list background element. Relayout and Draw both subtract them.
    InsetsFrom(*this, skin, SkinListBack);
    rowHeight = 0.03f;
    // -1 means no selection. Draw never highlights it, because the top row index is never
    // negative.
    selected = -1;
    // The scroll bar is added before any other child, because Scroll() looks only at children[0].
    auto* bar = new GUI_ScrollBar;
    AddChild(bar);
    bar->Create(skin);
    bar->SetStyle(1);
    // If the skin gives the vertical arrow no width, 16 virtual pixels are used.
    bar->SetWidth(skin.FirstPart(SkinVScrollUp).width > 0.0f ? skin.FirstPart(SkinVScrollUp).width : 16.0f * kPxX);
    bar->Show();
    Relayout();
    return true;
}

GUI_ScrollBar* GUI_ListBox::Scroll() const
{
    // Returns null when there are no children or when the first child is not a scroll bar. Every
    // caller checks for this.
    return children.empty() ? nullptr : dynamic_cast<GUI_ScrollBar*>(children[0]);
}

void GUI_ListBox::Relayout()
{
    GUI_ScrollBar* bar = Scroll();
    if (!bar)
        return;
    // The bar sits at the right edge of the inset area and spans its full height.
    bar->SetPos(width - insetLeft - insetRight - bar->width, 0.0f);
    bar->SetHeight(height - insetTop - insetBottom);
    // Rows that fit, rounded from height/rowHeight minus 0.5. For example, height 0.3, zero insets
    // and rowHeight 0.03 pass 9.5 to ToInt.
    int fit = ToInt((height - insetBottom - insetRight) / rowHeight - 0.5f);
    // The scroll range is the number of rows that do not fit. When every row fits, the bar is
    // hidden and its range is 0.
    int n = int(items.size()) - fit;
    if (n < 1) {
        bar->Hide();
        bar->SetMax(0);
    } else {
        bar->Show();
        // A new maximum keeps the view where it was, as far as it still can.
        if (bar->GetMax() != n) {
            int keep = bar->GetValue();
            bar->SetMax(n);
            bar->SetValue(keep);
        }
    }
    // The bar's height was changed directly above, so its thumb must be recomputed for the new
    // track length.
    bar->Relayout();
}

// Every size change relayouts, because the bar's place and range depend on width and height.
void GUI_ListBox::SetWidth(float w)
{
    width = w;
    Relayout();
}

void GUI_ListBox::SetHeight(float h)
{
    height = h;
    Relayout();
}

void GUI_ListBox::SetSize(float w, float h)
{
    width = w;
    height = h;
    Relayout();
}

void GUI_ListBox::AddItem(const char* item)
{
    // A null item is stored as an empty string. Longer items are cut to kMaxItem characters.
    std::string s = item ? item : "";
    if (s.size() > kMaxItem)
        s.resize(kMaxItem);
    items.push_back(std::move(s));
    Relayout();
}

const char* GUI_ListBox::GetItem(int i) const
{
    // Out-of-range indices give "". Otherwise the pointer points into the stored string and is
    // valid only until the items change.
    return i >= 0 && i < int(items.size()) ? items[size_t(i)].c_str() : "";
}

void GUI_ListBox::RemoveItem(int i)
{
    if (i < 0 || i >= int(items.size()))
        return;
    items.erase(items.begin() + i);
    // If the selection now lies past the end it moves to the last item, or to -1 when the list
    // became empty.
    if (selected >= int(items.size()))
        selected = int(items.size()) - 1;
    Relayout();
}

void GUI_ListBox::SetSelected(int i)
{
    // Out-of-range indices, -1 included, are ignored. Only ClearItems and RemoveItem can clear the
    // selection.
    if (i >= 0 && i < int(items.size()))
        selected = i;
}

void GUI_ListBox::ClearItems()
{
    items.clear();
    selected = -1;
    Relayout();
}

void GUI_ListBox::OnLeftDown(float px, float py)
{
    GUI_ScrollBar* bar = Scroll();
    // A press on the visible scroll bar does not change the selection. It is left to the bar.
    bool onBar = bar && bar->visible && bar->HitTest(px, py);
    if (!onBar && !items.empty()) {
        float ax = 0.0f, ay = 0.0f;
        GetAbsolutePos(ax, ay);
        int top = bar ? bar->GetValue() : 0;
        float row = (py - ay - insetTop) / rowHeight;
        // A press above the first row picks the row before the top one. For example, with top 3 it
        // picks 2, and the clamp below keeps the pick inside the list.
        int pick = top + (row < 0.0f ? -1 : std::min(ToInt(row), int(items.size())));
        pick = std::clamp(pick, 0, int(items.size()) - 1);
        // EventSelectionChanged is raised only when a different row is picked.
        if (pick != selected) {
            selected = pick;
            Raise(EventSelectionChanged);
        }
    }
    // Capture is taken only for presses on the rows, so the bar keeps its own drag.
    if (!onBar)
        SetCapture(this);
    Base_Widget::OnLeftDown(px, py);
}

void GUI_ListBox::OnLeftUp(float px, float py)
{
    ReleaseCapture(this);
    Base_Widget::OnLeftUp(px, py);
}

void GUI_ListBox::OnMouseWheel(float delta)
{
    if (items.empty())
        return;
    int before = selected;
    // A positive wheel delta moves the selection up: from 4, delta 1 gives 3. From no selection,
    // delta -1 gives 0, the first item.
    int next = std::clamp(selected - ToInt(std::round(delta)), 0, int(items.size()) - 1);
    SetSelected(next);
    if (selected != before)
        Raise(EventSelectionChanged);
}

void GUI_ListBox::Draw(GUI_Skin& skin)
{
    ScreenRect clip = Area(), r = Full(*this);
    Color white = MakeColor(kWhite);
    Element(skin, SkinListBack, clip, r, white);
    GUI_ScrollBar* bar = Scroll();
    // A hidden bar means every row fits, so drawing starts at item 0.
    int top = bar && bar->visible ? bar->GetValue() : 0;
    float rowsX = r.x + insetLeft;
    float rowsW = r.w - insetLeft - insetRight - (bar && bar->visible ? bar->width : 0.0f);
    // Rows and the selection are clipped to the inset area cut by Area(), so they never reach the
    // border.
    ScreenRect rows = Intersect(clip, ScreenRect{r.x + insetLeft, r.y + insetTop, r.w - insetLeft - insetRight,
                                                 r.h - insetTop - insetBottom});
    // The highlight lies under the frame and the text. A selection scrolled above the top is not
    // drawn.
    if (selected >= top)
        skin.DrawElement(SkinListSelection, rows, rowsX, r.y + insetTop + float(selected - top) * rowHeight, rowsW,
                         rowHeight, white);
    Element(skin, SkinListFrame, clip, r, white);
    for (int i = top; i < int(items.size()); ++i) {
        float rowY = r.y + insetTop + float(i - top) * rowHeight;
        // Drawing stops at the first row that starts below the visible rows. A row that starts
        // inside is drawn and clipped.
        if (rowY > rows.y + rows.h)
            break;
        skin.DrawText(items[size_t(i)].c_str(), rows, rowsX + 1.0f / 256.0f, rowY, rowHeight,
                      MakeColor(i == selected ? 0x379B9B : kTextColor));
    }
}

// ---------------------------------------------------------------- ComboBox

bool GUI_ComboBox::Create(GUI_Skin& skin)
{
    // The base Create builds the scroll bar. The insets are then replaced by the combo field's, so
    // Relayout is run again with them.
    GUI_ListBox::Create(skin);
    InsetsFrom(*this, skin, SkinComboField);
    // The drop-down list is 95 virtual pixels tall. While open, it is added to height.
    listHeight = 95.0f / 768.0f;
    dropWidth = skin.FirstPart(SkinComboButton).width;
    open = pressed = false;
    Relayout();
    return true;
}

ScreenRect GUI_ComboBox::GetScreenRect(bool client) const
{
    // A closed combo behaves like any widget.
    if (!open)
        return Base_Widget::GetScreenRect(client);
    // Open, the list may reach past the parent: not clipped by it.
    ScreenRect r = Full(*this);
    if (client) {
        // The client rectangle is the full one shrunk by the insets on each side.
        r.x += insetLeft;
        r.y += insetTop;
        r.w -= insetLeft + insetRight;
        r.h -= insetTop + insetBottom;
    }
    return r;
}

void GUI_ComboBox::SetWidth(float w)
{
    width = w;
    Relayout();
}

void GUI_ComboBox::SetHeight(float h)
{
    // h is the closed height. While open, the list's height is added so height stays equal to the
    // field plus the list.
    height = open ? h + listHeight : h;
    Relayout();
}

void GUI_ComboBox::SetSize(float w, float h)
{
    width = w;
    height = open ? h + listHeight : h;
    Relayout();
}

void GUI_ComboBox::Relayout()
{
    GUI_ScrollBar* bar = Scroll();
    if (!bar)
        return;
    // The bar sits beside the list, just below the field, and spans the list's inner height.
    bar->SetPos(width - insetLeft - insetRight - bar->width, ClosedHeight());
    bar->SetHeight(listHeight - insetTop - insetBottom);
    // Rows that fit the list, rounded with +0.5 (the list box uses -0.5). For example, zero insets
    // give 95/768/0.03+0.5, about 4.62, passed to ToInt.
    int fit = ToInt((listHeight - insetBottom - insetRight) / rowHeight + 0.5f);
    int n = int(items.size()) - fit;
    if (n < 1) {
        bar->Hide();
        bar->SetMax(0);
    } else {
        bar->Show();
        if (bar->GetMax() != n) {
            int keep = bar->GetValue();
            bar->SetMax(n);
            bar->SetValue(keep);
        }
    }
    bar->Relayout();
}

void GUI_ComboBox::OnLeftDown(float px, float py)
{
    GUI_ScrollBar* bar = Scroll();
    if (!open) {
        // Opening remembers the selection so that closing can tell whether it changed.
        openSelection = selected;
        height += listHeight;
        open = true;
        pressed = true;
        Relayout();
        SetCapture(this);
    } else if (!(bar && bar->visible && bar->HitTest(px, py))) {
        open = false;
        pressed = false;
        height -= listHeight;
        Relayout();
        ReleaseCapture(this);
        // Hovering changes the selection silently, so the change event is raised once, here, and
        // only if the final selection differs from the one at opening.
        if (selected != openSelection)
            Raise(EventComboChanged);
        // The closing press does not reach the base handler.
        return;
    }
    Base_Widget::OnLeftDown(px, py);
}

void GUI_ComboBox::OnLeftUp(float px, float py)
{
    // Capture is not released here: it lasts from the opening press until the closing one.
    pressed = false;
    Base_Widget::OnLeftUp(px, py);
}

void GUI_ComboBox::OnMouseMove(float px, float py)
{
    // While open, hovering over a row inside the list's insets, and not over a visible bar,
    // selects it. No event is raised until the list closes.
    if (open && !items.empty()) {
        float ax = 0.0f, ay = 0.0f;
        GetAbsolutePos(ax, ay);
        float listTop = ay + ClosedHeight();
        GUI_ScrollBar* bar = Scroll();
        float right = ax + width - insetRight - (bar && bar->visible ? bar->width : 0.0f);
        if (px > ax + insetLeft && px < right && py > listTop + insetTop && py < ay + height - insetBottom) {
            int top = bar && bar->visible ? bar->GetValue() : 0;
            // The row under the pointer, counted from the list's inner top and offset by the bar's
            // scroll position. The result is capped at the last item.
            int row = std::min(ToInt((py - listTop - insetTop) / rowHeight), int(items.size()));
            selected = std::min(top + row, int(items.size()) - 1);
        }
    }
    Base_Widget::OnMouseMove(px, py);
}

void GUI_ComboBox::Draw(GUI_Skin& skin)
{
    ScreenRect clip = Area(), r = Full(*this);
    Color white = MakeColor(kWhite);
    // The field takes only the closed height, even while height includes the open list.
    float field = ClosedHeight();
    ScreenRect fieldRect{r.x, r.y, r.w, field};
    Element(skin, SkinComboField, clip, fieldRect, white);
    // The focus highlight leaves out the drop button's width, and is not shown while the list is
    // open.
    if (focused && !open)
        skin.DrawElement(SkinComboSelection, clip, r.x + insetLeft, r.y + insetTop, r.w - insetLeft - insetRight - dropWidth,
                         field - insetTop - insetBottom, white);
    if (selected >= 0 && selected < int(items.size())) {
        // The chosen item's text is clipped to the field, left of the drop button, so long items
        // do not run under it.
        ScreenRect textClip = Intersect(clip, ScreenRect{r.x, r.y, r.w - dropWidth, field});
        skin.DrawText(items[size_t(selected)].c_str(), textClip, r.x + insetLeft + 1.0f / 256.0f,
                      r.y + (field - rowHeight) / 2.0f, rowHeight, MakeColor(kTextColor));
    }
    skin.DrawElement(pressed ? SkinComboButtonPressed : SkinComboButton, clip, r.x + r.w - dropWidth, r.y, dropWidth,
                     field, white);
    // The open list goes over everything else in its window, drawn after its siblings.
    if (open)
        skin.DeferOverlay([this, &skin] { DrawList(skin); });
}

void GUI_ComboBox::DrawList(GUI_Skin& skin)
{
    ScreenRect clip = Area(), r = Full(*this);
    Color white = MakeColor(kWhite);
    float field = ClosedHeight();
    // The list lies directly under the field and is exactly listHeight tall.
    ScreenRect list{r.x, r.y + field, r.w, listHeight};
    Element(skin, SkinComboList, clip, list, white);
    Element(skin, SkinComboFrame1, clip, list, white);
    Element(skin, SkinComboFrame2, clip, list, white);
    GUI_ScrollBar* bar = Scroll();
    int top = bar && bar->visible ? bar->GetValue() : 0;
    float rowsW = r.w - insetLeft - insetRight - (bar && bar->visible ? bar->width : 0.0f);
    ScreenRect rows = Intersect(clip, ScreenRect{list.x + insetLeft, list.y + insetTop, rowsW,
                                                 listHeight - insetTop - insetBottom});
    // The selection highlight is drawn in the list's own selection element. A selection scrolled
    // above the top is skipped.
    if (selected >= top)
        skin.DrawElement(SkinComboSelection, rows, rows.x, rows.y + float(selected - top) * rowHeight, rowsW,
                         rowHeight, white);
    for (int i = top; i < int(items.size()); ++i) {
        float rowY = list.y + insetTop + float(i - top) * rowHeight;
        if (rowY > rows.y + rows.h)
            break;
        skin.DrawText(items[size_t(i)].c_str(), rows, rows.x + 1.0f / 256.0f, rowY, rowHeight,
                      MakeColor(i == selected ? 0x379B9B : kTextColor));
    }
    // The bar is drawn here, after the list background, so the overlay does not cover it.
    if (bar && bar->visible)
        bar->DrawTree(skin);
}

// ---------------------------------------------------------------- Panel, Window

bool GUI_Panel::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    // Child content keeps clear of the panel's border by the background element's offsets.
    InsetsFrom(*this, skin, SkinPanelBack);
    return true;
}

void GUI_Panel::Draw(GUI_Skin& skin)
{
    ScreenRect clip = Area(), r = Full(*this);
    // The element's offsets are the panel's insets; the background covers the whole panel.
    Element(skin, SkinPanelBack, clip, r, MakeColor(kWhite));
    Element(skin, SkinPanelFrame, clip, r, MakeColor(kWhite));
}

bool GUI_Window::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    // Insets come from the body element, so child controls sit inside the window's borders and
    // title area as the skin defines them.
    InsetsFrom(*this, skin, SkinWindowBody);
    return true;
}

void GUI_Window::Draw(GUI_Skin& skin)
{
    ScreenRect clip = Area(), r = Full(*this);
    Color white = MakeColor(kWhite);
    Element(skin, SkinWindowBody, clip, r, white);
    Element(skin, SkinWindowTitle, clip, r, white);
    Element(skin, SkinWindowFrame, clip, r, white);
    // The title is centred in a band 0.035 tall, 0.0025 below the window's top edge.
    skin.DrawTextCentered(text, clip, r.x, r.y + 0.0025f, r.w, 0.035f, 0.03f, MakeColor(kTextColor));
}

// ---------------------------------------------------------------- TabControl

bool GUI_TabControl::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    SkinPart arrows = skin.FirstPart(SkinTabArrows);
    // The tab row's height and the arrow block's width both come from the skin's arrow element.
    tabHeight = arrows.height;
    arrowWidth = arrows.width;
    InsetsFrom(*this, skin, SkinTabBody);
    // Pages are children laid out under the tab row, so the row's height is added to the top
    // inset.
    insetTop += tabHeight;
    firstVisible = selectedTab = 0;
    pressedArrow = 0;
    pressed = false;
    // Two tabs count as visible until a width is set and CountVisible runs.
    visibleCount = 2;
    return true;
}

// Whole tabs that fit the width, between 1 and 1000. For example, width 0.5 and tabWidth 0.1 pass
// 5.0 to ToInt.
void GUI_TabControl::CountVisible() { visibleCount = std::clamp(ToInt(width / tabWidth), 1, 1000); }

void GUI_TabControl::SetWidth(float w)
{
    width = w;
    CountVisible();
}

// Height has no effect on how many tabs fit, so nothing is recounted here.
void GUI_TabControl::SetHeight(float h) { height = h; }

void GUI_TabControl::SetSize(float w, float h)
{
    width = w;
    height = h;
    CountVisible();
}

void GUI_TabControl::AddChild(Base_Widget* w)
{
    Base_Widget::AddChild(w);
    // Each child is one page. After every addition only the selected page is shown, so new pages
    // start hidden.
    for (size_t i = 0; i < children.size(); ++i) {
        if (int(i) == selectedTab)
            children[i]->Show();
        else
            children[i]->Hide();
    }
}

void GUI_TabControl::SelectTab(int page)
{
    // Out-of-range pages are ignored, and the current page stays shown.
    if (page < 0 || page >= int(children.size()))
        return;
    selectedTab = page;
    for (size_t i = 0; i < children.size(); ++i) {
        if (int(i) == page)
            children[i]->Show();
        else
            children[i]->Hide();
    }
}

void GUI_TabControl::OnLeftDown(float px, float py)
{
    float ax = 0.0f, ay = 0.0f;
    GetAbsolutePos(ax, ay);
    float right = ax + width;
    int pages = int(children.size());
    bool inRow = py > ay && py < ay + tabHeight;
    // The arrow block sits at the right end of the tab row. Its left half scrolls back one tab and
    // its right half forward one.
    if (inRow && px > right - arrowWidth && px < right) {
        if (px < right - arrowWidth / 2.0f) {
            firstVisible = std::max(0, firstVisible - 1);
            pressedArrow = 1;
        } else {
            // Forward scrolling stops once the last page is in view. For example, 6 pages, 4
            // visible and firstVisible 2 stay at 2. With fewer pages than visible tabs, it stays
            // at 0.
            firstVisible = std::max(0, std::min(firstVisible + 1, pages - visibleCount));
            pressedArrow = 2;
        }
        pressed = true;
        SetCapture(this);
    } else if (inRow && px > ax && px < ax + float(visibleCount) * tabWidth) {
        // Column under the pointer plus the first visible tab, capped at the last page. With no
        // pages this is -1, which SelectTab ignores.
        int page = std::min(firstVisible + std::min(ToInt((px - ax) / tabWidth), pages), pages - 1);
        SelectTab(page);
        pressed = true;
        SetCapture(this);
    }
    Base_Widget::OnLeftDown(px, py);
}

void GUI_TabControl::OnLeftUp(float px, float py)
{
    pressedArrow = 0;
    pressed = false;
    ReleaseCapture(this);
    Base_Widget::OnLeftUp(px, py);
}

void GUI_TabControl::Draw(GUI_Skin& skin)
{
    ScreenRect clip = Area(), r = Full(*this);
    Color white = MakeColor(kWhite);
    // Body and frame start below the tab row.
    ScreenRect body{r.x, r.y + tabHeight, r.w, r.h - tabHeight};
    Element(skin, SkinTabBody, clip, body, white);
    Element(skin, SkinTabFrame, clip, body, white);
    int pages = int(children.size());
    for (int i = 0; i < visibleCount && firstVisible + i < pages; ++i) {
        int page = firstVisible + i;
        float tx = r.x + float(i) * tabWidth;
        // A tab that would overlap the arrow block is not drawn, even when visibleCount allows it.
        // The 1e-6 allows for float rounding at the exact edge.
        if (tx + tabWidth > r.x + r.w - arrowWidth + 1e-6f)
            break;
        skin.DrawElement(page == selectedTab ? SkinTabSelected : SkinTab, clip, tx, r.y, tabWidth, tabHeight, white);
        // A tab's caption is its page's text, clipped to the tab itself.
        skin.DrawText(children[size_t(page)]->GetText(), ScreenRect{tx, r.y, tabWidth, tabHeight}, tx + 0.0075f,
                      r.y + (tabHeight - textHeight) / 2.0f, textHeight, MakeColor(kTextColor));
    }
    // The arrow block shows the pressed half until the mouse is released.
    int arrows = pressedArrow == 1 ? SkinTabArrowsLeft : pressedArrow == 2 ? SkinTabArrowsRight : SkinTabArrows;
    skin.DrawElement(arrows, clip, r.x + r.w - arrowWidth, r.y, arrowWidth, tabHeight, white);
}

// ---------------------------------------------------------------- Rollout

bool GUI_Rollout::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    // The header's height is read from the collapsed header part and also serves as the collapsed
    // height.
    headerHeight = skin.FirstPart(SkinRolloutHeaderCollapsed).height;
    InsetsFrom(*this, skin, SkinRolloutBody);
    // Children go under the header, so it is added to the top inset.
    insetTop += headerHeight;
    expanded = true;
    pressed = false;
    titleHeight = 0.0225f;
    // The size at creation becomes the expanded height. SetHeight and SetSize change it later.
    expandedHeight = height;
    return true;
}

void GUI_Rollout::SetHeight(float h)
{
    // The requested height is always kept as the expanded height. While collapsed, the widget
    // stays header-high.
    expandedHeight = h;
    height = expanded ? h : headerHeight;
}

void GUI_Rollout::SetSize(float w, float h)
{
    width = w;
    SetHeight(h);
}

void GUI_Rollout::OnLeftDown(float px, float py)
{
    float ax = 0.0f, ay = 0.0f;
    GetAbsolutePos(ax, ay);
    // Only the header toggles, minus 5 px on the left and 10 px on the right, the same span the
    // header is drawn over.
    if (px > ax + 5.0f * kPxX && px < ax + width - 10.0f * kPxX && py > ay && py < ay + headerHeight) {
        expanded = !expanded;
        // The height follows at once, so hit tests of this frame already see the new size.
        height = expanded ? expandedHeight : headerHeight;
        pressed = true;
        SetCapture(this);
    }
    Base_Widget::OnLeftDown(px, py);
}

void GUI_Rollout::OnLeftUp(float px, float py)
{
    // Capture is released only if the press started on the header.
    if (pressed) {
        pressed = false;
        ReleaseCapture(this);
    }
    Base_Widget::OnLeftUp(px, py);
}

void GUI_Rollout::Draw(GUI_Skin& skin)
{
    // Height is re-derived from the flag every frame, so a direct change to expanded or
    // expandedHeight takes effect on the next draw.
    height = expanded ? expandedHeight : headerHeight;
    ScreenRect clip = Area(), r = Full(*this);
    Color white = MakeColor(kWhite);
    if (expanded) {
        // The body starts halfway down the header, so the header lies over the body's top edge.
        ScreenRect body{r.x, r.y + headerHeight / 2.0f, r.w, r.h - headerHeight / 2.0f};
        Element(skin, SkinRolloutBody, clip, body, white);
        Element(skin, SkinRolloutFrame, clip, body, white);
        skin.DrawElement(SkinRolloutHeaderExpanded, clip, r.x + 5.0f * kPxX, r.y, r.w - 10.0f * kPxX, headerHeight,
                         white);
    } else {
        // Collapsed, only a strip a quarter of the header's height is drawn under it.
        ScreenRect body{r.x, r.y + headerHeight / 2.0f, r.w, headerHeight / 4.0f};
        Element(skin, SkinRolloutBody, clip, body, white);
        Element(skin, SkinRolloutFrame, clip, body, white);
        skin.DrawElement(SkinRolloutHeaderCollapsed, clip, r.x + 5.0f * kPxX, r.y, r.w - 10.0f * kPxX, headerHeight,
                         white);
    }
    // The title is 25 px from the left and centred vertically in the header.
    skin.DrawText(text, clip, r.x + 25.0f * kPxX, r.y + (headerHeight - titleHeight) / 2.0f, titleHeight,
                  MakeColor(kTextColor));
}

// ---------------------------------------------------------------- RolloutCollector

bool GUI_RolloutCollector::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    InsetsFrom(*this, skin, SkinCollectorBack);
    return true;
}

void GUI_RolloutCollector::Layout()
{
    const float gap = 5.0f * kPxX; // also used vertically, as the layout always has
    float offset = gap;
    for (Base_Widget* c : children) {
        // Every child, even a hidden one, is given the full inner width less 10 px and the left
        // gap.
        c->SetWidth(width - 10.0f * kPxX - insetLeft - insetRight);
        c->SetX(gap);
        // Hidden children take no vertical space.
        if (!c->visible)
            continue;
        c->SetY(offset);
        auto* rollout = dynamic_cast<GUI_Rollout*>(c);
        // Children are stacked with a gap before and after each. For example, visible heights 0.1
        // and 0.05 give y = g and g+0.1+g, with g = 5/1024.
        offset += (rollout ? rollout->Extent() : c->height) + gap;
    }
}

void GUI_RolloutCollector::Draw(GUI_Skin& skin)
{
    // Layout runs every frame, so the stack follows rollouts that expand or collapse.
    Layout();
    ScreenRect clip = Area(), r = Full(*this);
    Element(skin, SkinCollectorBack, clip, r, MakeColor(kWhite));
    Element(skin, SkinCollectorFrame, clip, r, MakeColor(kWhite));
}

// ---------------------------------------------------------------- ColorPicker

void HslToRgb(float h, float s, float l, float& r, float& g, float& b)
{
    // Hue wraps into [0,1). For example, -0.25 becomes 0.75.
    h = h - std::floor(h);
    float sector = h * 6.0f;
    // The clamp keeps k within 0..5 even if rounding makes the sector reach 6.
    int k = std::clamp(ToInt(sector), 0, 5);
    float t = sector - float(k);
    // Fully saturated colour at mid lightness for each sixth of the hue circle. For example,
    // h=0.25 gives sector 1.5 and (0.5, 1, 0).
    switch (k) {
    case 0: r = 1; g = t; b = 0; break;
    case 1: r = 1 - t; g = 1; b = 0; break;
    case 2: r = 0; g = 1; b = t; break;
    case 3: r = 0; g = 1 - t; b = 1; break;
    case 4: r = t; g = 0; b = 1; break;
    default: r = 1; g = 0; b = 1 - t; break;
    }
    // Saturation pulls each channel toward 0.5. Lightness below 0.5 then scales toward black, and
    // above 0.5 blends toward white. At l=0.5 the channel is unchanged.
    for (float* c : {&r, &g, &b}) {
        *c = (*c - 0.5f) * s + 0.5f;
        *c = l < 0.5f ? 2.0f * l * *c : *c + (2.0f * l - 1.0f) * (1.0f - *c);
    }
}

void RgbToHsl(float r, float g, float b, float& h, float& s, float& l)
{
    float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    l = (mx + mn) / 2.0f;
    // Greys have no hue. They get saturation 0 and hue 0.5, so the palette pointer is placed at
    // its horizontal middle.
    if (mx == mn) {
        s = 0.0f;
        h = 0.5f;
        return;
    }
    float d = mx - mn;
    // Example: (1, 0.5, 0) gives l=0.5, d=1 and s=1/(2-1)=1. The hue is 60*0.5=30 degrees, or
    // h≈0.083.
    s = d / (l < 0.5f ? 2.0f * l : 2.0f - 2.0f * l);
    float deg;
    if (mx == r)
        deg = 60.0f * (g - b) / d;
    else if (mx == g)
        deg = 60.0f * (b - r) / d + 120.0f;
    else
        deg = 60.0f * (r - g) / d + 240.0f;
    // Negative angles (red largest, blue above green) wrap through the floor. The last check keeps
    // h below 1 when rounding lands on it.
    h = deg / 360.0f;
    h -= std::floor(h);
    if (h >= 1.0f)
        h = 0.0f;
}

namespace {

// Palette and lightness bar positions in virtual pixels, measured from the picker's client corner.
// The palette is 256 px square.
constexpr float kPaletteX = 10.0f, kPaletteY = 10.0f, kPaletteSize = 256.0f;
constexpr float kBarX = 280.0f, kBarY = 10.0f;

// Makes a shown static child of parent, with position and size given in virtual pixels. It is
// added to the parent before Create runs.
Base_Widget* AddStatic(Base_Widget& parent, GUI_Skin& skin, const char* name, float x, float y, float w, float h,
                       const char* text)
{
    auto* s = new GUI_Static;
    parent.AddChild(s);
    s->SetName(name);
    s->Create(skin);
    s->SetPos(x * kPxX, y * kPxY);
    s->SetSize(w * kPxX, h * kPxY);
    s->SetText(text);
    s->Show();
    return s;
}

} // namespace

bool GUI_ColorPicker::Create(GUI_Skin& skin)
{
    Base_Widget::Create(skin);
    InsetsFrom(*this, skin, SkinWindowBody);
    // The picker has a fixed size, whatever size was set before Create.
    SetSize(420.0f * kPxX, 333.0f * kPxY);
    // Earlier children are destroyed first, so a second Create does not duplicate them.
    DestroyChildren();
    Base_Widget* palette = AddStatic(*this, skin, "IDD_CPKR_PALLETE", kPaletteX, kPaletteY, 256, 256, "");
    palette->SetHasImage(true);
    palette->SetImage(skin.LoadImage("Data/GUI/Pallete.jpg"));
    // The pointer is a child of the palette, so its position in Draw is relative to the palette.
    Base_Widget* pointer = AddStatic(*palette, skin, "IDD_CPKR_POINTER", 20, 20, 16, 16, "");
    pointer->SetHasImage(true);
    pointer->SetImage(skin.LoadImage("Data/GUI/Pointer.tga"));
    Base_Widget* swatch = AddStatic(*this, skin, "IDD_CPKR_COLOR", 320, 10, 70, 70, "");
    // The swatch has no texture. Draw tints it with the current colour every frame.
    swatch->SetFramed(false);
    swatch->SetHasImage(true);
    Base_Widget* arrow = AddStatic(*this, skin, "IDD_CPKR_COLORARROW", 20, 20, 16, 16, "");
    arrow->SetHasImage(true);
    arrow->SetImage(skin.LoadImage("Data/GUI/ColorArrow.tga"));
    const char* labels[3] = {"R", "G", "B"};
    const char* values[3] = {"IDD_CPKR_R", "IDD_CPKR_G", "IDD_CPKR_B"};
    for (int i = 0; i < 3; ++i) {
        AddStatic(*this, skin, "", 320, 90.0f + 30.0f * float(i), 26, 26, labels[i]);
        // Value fields are found by name in Draw, and their text is rewritten from the colour
        // every frame.
        AddStatic(*this, skin, values[i], 340, 87.0f + 30.0f * float(i), 50, 26, "0");
    }
    const char* buttons[2] = {"IDD_CPKR_OK", "IDD_CPKR_CANCEL"};
    const char* captions[2] = {"Ok", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new GUI_Button;
        AddChild(b);
        b->SetName(buttons[i]);
        b->Create(skin);
        b->SetPos(320.0f * kPxX, (210.0f + 30.0f * float(i)) * kPxY);
        b->SetSize(70.0f * kPxX, 26.0f * kPxY);
        b->SetText(captions[i]);
        b->SetCentered(true);
        b->Show();
    }
    // 0 means no drag, 1 a palette drag and 2 a lightness drag. OnMouseMove relies on this.
    dragMode = 0;
    return true;
}

void GUI_ColorPicker::SetCommand(GUI_Command* sink)
{
    command = sink;
    // Every child (the palette's pointer included) reports to the same sink.
    std::vector<Base_Widget*> stack(children.begin(), children.end());
    while (!stack.empty()) {
        Base_Widget* w = stack.back();
        stack.pop_back();
        w->SetCommand(sink);
        // Children are pushed after their parent is handled, so the whole subtree is visited, not
        // just direct children.
        stack.insert(stack.end(), w->children.begin(), w->children.end());
    }
}

uint32_t GUI_ColorPicker::CurrentColor() const
{
    // Packed as opaque alpha, then red, green and blue bytes. For example, bytes 255, 128 and 0
    // give 0xFFFF8000.
    return 0xFF000000u + ComponentByte(red) * 65536u + ComponentByte(green) * 256u + ComponentByte(blue);
}

// The call is qualified with voxra:: to reach the free function; an unqualified call would resolve
// to this member.
void GUI_ColorPicker::HslToRgb() { voxra::HslToRgb(hue, saturation, lightness, red, green, blue); }

void GUI_ColorPicker::ApplyColor()
{
    // HSL is derived from the current RGB, then RGB is recomputed from it, so the fields and the
    // pointer positions describe one colour.
    RgbToHsl(red, green, blue, hue, saturation, lightness);
    HslToRgb();
}

void GUI_ColorPicker::PickPalette(float px, float py, bool clamp)
{
    float ax = 0.0f, ay = 0.0f;
    GetAbsolutePos(ax, ay);
    float left = ax + insetLeft + kPaletteX * kPxX, top = ay + insetTop + kPaletteY * kPxY;
    // The palette is 256/1024 = 0.25 of the screen wide and 256/768 = 1/3 tall, so these factors
    // map it to 0..1. For example, 0.125 right of its left edge gives hue 0.5.
    float u = (px - left) * 4.0f, v = (py - top) * 3.0f;
    if (clamp) {
        u = std::clamp(u, 0.0f, 1.0f);
        v = std::clamp(v, 0.0f, 1.0f);
    }
    hue = u;
    // Saturation is 1 along the palette's top edge and falls to 0 at its bottom.
    saturation = 1.0f - v;
    HslToRgb();
    dragMode = 1;
}

void GUI_ColorPicker::PickLightness(float py)
{
    float ax = 0.0f, ay = 0.0f;
    GetAbsolutePos(ax, ay);
    float top = ay + insetTop + kBarY * kPxY;
    // Lightness is 1 at the bar's top and 0 at its bottom, clamped, over the same 256 px height as
    // the palette.
    lightness = std::clamp(1.0f - (py - top) * 3.0f, 0.0f, 1.0f);
    HslToRgb();
    dragMode = 2;
}

void GUI_ColorPicker::OnLeftDown(float px, float py)
{
    float ax = 0.0f, ay = 0.0f;
    GetAbsolutePos(ax, ay);
    float cx = ax + insetLeft, cy = ay + insetTop;
    // The palette and the 32-px-wide lightness bar are the only areas that start a drag. Other
    // presses leave dragMode unchanged.
    if (px >= cx + kPaletteX * kPxX && px <= cx + (kPaletteX + kPaletteSize) * kPxX && py >= cy + kPaletteY * kPxY &&
        py <= cy + (kPaletteY + kPaletteSize) * kPxY)
        PickPalette(px, py, true);
    else if (px >= cx + kBarX * kPxX && px <= cx + (kBarX + 32.0f) * kPxX && py >= cy + kBarY * kPxY &&
             py <= cy + (kBarY + 256.0f) * kPxY)
        PickLightness(py);
    Base_Widget::OnLeftDown(px, py);
}

void GUI_ColorPicker::OnMouseMove(float px, float py)
{
    // Once started, a drag keeps following the pointer outside its area, clamped to the valid
    // range.
    if (dragMode == 1)
        PickPalette(px, py, true);
    else if (dragMode == 2)
        PickLightness(py);
    Base_Widget::OnMouseMove(px, py);
}

void GUI_ColorPicker::OnLeftUp(float px, float py)
{
    // Release ends either drag. The colour keeps its last value.
    dragMode = 0;
    Base_Widget::OnLeftUp(px, py);
}

void GUI_ColorPicker::Draw(GUI_Skin& skin)
{
    const char* values[3] = {"IDD_CPKR_R", "IDD_CPKR_G", "IDD_CPKR_B"};
    const float comps[3] = {red, green, blue};
    // Field texts are rebuilt from the components before drawing, so they follow drags without
    // separate updates.
    for (int i = 0; i < 3; ++i)
        if (Base_Widget* w = Child(values[i])) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%i", int(ComponentByte(comps[i])));
            w->SetText(buffer);
        }
    ScreenRect clip = Area(), r = Full(*this);
    Color white = MakeColor(kWhite);
    Element(skin, SkinWindowBody, clip, r, white);
    Element(skin, SkinWindowTitle, clip, r, white);
    Element(skin, SkinWindowFrame, clip, r, white);
    uint32_t current = CurrentColor();
    float bx = r.x + insetLeft + kBarX * kPxX, by = r.y + insetTop + kBarY * kPxY;
    TextureRef none;
    // The bar is two 128-px gradient halves. Their corner colours run from white through the
    // current colour to opaque black, with no texture.
    skin.DrawImageRegion(clip, bx, by, 16.0f * kPxX, 128.0f * kPxY, 0xFFFFFFFFu, 0xFFFFFFFFu, current, current, none,
                         0.0f, 0.0f, 1.0f, 1.0f);
    skin.DrawImageRegion(clip, bx, by + 128.0f * kPxY, 16.0f * kPxX, 128.0f * kPxY, current, current, 0xFF000000u,
                         0xFF000000u, none, 0.0f, 0.0f, 1.0f, 1.0f);
    skin.DrawTextCentered("Select Color", clip, r.x, r.y + 0.0025f, r.w, 0.035f, 0.03f, MakeColor(kTextColor));
    if (Base_Widget* arrow = Child("IDD_CPKR_COLORARROW"))
        arrow->SetPos(296.0f * kPxX, ((1.0f - lightness) * 256.0f + 2.0f) * kPxY);
    if (Base_Widget* pointer = Child("IDD_CPKR_POINTER"))
        pointer->SetPos(hue * 0.25f - pointer->width / 2.0f, (1.0f - saturation) / 3.0f - pointer->height / 2.0f);
    if (Base_Widget* swatch = Child("IDD_CPKR_COLOR"))
        swatch->SetColor(current);
}

} // namespace voxra
