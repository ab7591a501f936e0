// The GUI manager: the frame's mouse state machine, events, rendering, the description-file
// parser, by-name operations and the colour picker.
#include "gui/GUI_Manager.h"
#include "gui/GuiText.h"
#include "core/Log.h"
#include "core/Text.h"
#include "platform/Clock.h"
#include "render/RenderDevice.h"
#include "render/ResourcePath.h"

#include <algorithm>
#include <cstring>

namespace voxra {

namespace {

// Description files give positions in pixels of a 1024 by 768 layout. These scales turn them into
// 0 to 1 fractions; for example, 512 times kPxX gives 0.5.
constexpr float kPxX = 1.0f / 1024.0f;
constexpr float kPxY = 1.0f / 768.0f;
// Deeper nesting than any real panel: blocks below it are read but create nothing, so a
// damaged file cannot exhaust the stack.
constexpr int kMaxDepth = 32;
// Caps both the stored and the logged messages. Problems past 100 are dropped without a trace.
constexpr size_t kMaxProblems = 100;

// The new widget belongs to whoever adds it to a parent's child list. From then on, that parent's
// DestroyChildren deletes it.
Base_Widget* Construct(WidgetKind kind)
{
    switch (kind) {
    case WidgetKind::Static: return new GUI_Static;
    case WidgetKind::Button: return new GUI_Button;
    case WidgetKind::WinButton: return new GUI_WinButton;
    case WidgetKind::Slider: return new GUI_Slider;
    case WidgetKind::ScrollBar: return new GUI_ScrollBar;
    case WidgetKind::ListBox: return new GUI_ListBox;
    case WidgetKind::ComboBox: return new GUI_ComboBox;
    case WidgetKind::EditBox: return new GUI_EditBox;
    case WidgetKind::TabControl: return new GUI_TabControl;
    case WidgetKind::TabSheet: return new GUI_TabSheet;
    case WidgetKind::Panel: return new GUI_Panel;
    case WidgetKind::Rollout: return new GUI_Rollout;
    case WidgetKind::RolloutCollector: return new GUI_RolloutCollector;
    case WidgetKind::Window: return new GUI_Window;
    }
    return nullptr;
}

struct KindWord {
    const char* word;
    WidgetKind kind;
};
// Words a block may contain, matched ignoring case. Window and TabSheet have no word here, so a
// Window can only come in as a top-level entry through TopLevel.
const KindWord kKinds[] = {
    {"Static", WidgetKind::Static},         {"Button", WidgetKind::Button},
    {"WinButton", WidgetKind::WinButton},   {"Slider", WidgetKind::Slider},
    {"ScrollBar", WidgetKind::ScrollBar},   {"ListBox", WidgetKind::ListBox},
    {"ComboBox", WidgetKind::ComboBox},     {"EditBox", WidgetKind::EditBox},
    {"TabControl", WidgetKind::TabControl}, {"Panel", WidgetKind::Panel},
    {"Rollout", WidgetKind::Rollout},       {"RolloutCollector", WidgetKind::RolloutCollector},
};

bool KindOf(const std::string& word, WidgetKind& kind)
{
    for (const KindWord& k : kKinds)
        if (EqualsNoCase(word.c_str(), k.word)) {
            kind = k.kind;
            return true;
        }
    return false;
}

// These kinds are followed by a begin, end block of child entries.
bool HasBlock(WidgetKind kind)
{
    return kind == WidgetKind::Panel || kind == WidgetKind::Rollout || kind == WidgetKind::RolloutCollector ||
           kind == WidgetKind::Window;
}

// One description file. A widget that cannot be made (missing parent, missing "begin", a
// number that is not one) is skipped with a log line; an unknown word skips its whole entry;
// loading goes on with what follows.
class DescriptionParser {
public:
    DescriptionParser(GUI_Manager& gui, const std::string& text, const char* source, std::vector<std::string>& problems)
        : gui(gui), tokens(text), source(source ? source : "GUI file"), problems(problems)
    {
    }

    // Top-level entries introduced by `word` ("Window" or "RolloutCollector").
    void TopLevel(WidgetKind kind, const char* word, Base_Widget* parent)
    {
        std::string t;
        // Even without a parent the entry is read through to its end, so the tokens after it stay
        // in step.
        while (tokens.Next(t)) {
            if (EqualsNoCase(t.c_str(), word)) {
                if (!parent)
                    Problem("\"" + t + "\" entry has no parent; its widgets are skipped");
                Entry(kind, parent, 0);
                continue;
            }
            Problem("\"" + Cut(t) + "\" where \"" + word + "\" was expected; skipped up to the next one");
            Skip(word);
        }
    }

private:
    void Problem(const std::string& message)
    {
        if (problems.size() < kMaxProblems) {
            problems.push_back(std::string(source) + ": " + message);
            GetLog().Write("%s", problems.back().c_str());
        }
    }
    // Example: a 50-character token becomes its first 40 characters plus "...".
    static std::string Cut(const std::string& s) { return s.size() > 40 ? s.substr(0, 40) + "..." : s; }

    // Consumes an unknown entry: up to the next widget word or "end" of this level (or `word`
    // at the top), stepping over quoted captions and nested blocks as wholes.
    void Skip(const char* stopWord)
    {
        std::string t;
        int depth = 0;
        WidgetKind ignored;
        while (tokens.Next(t)) {
            // Stop words count only at depth 0, so words inside a nested block never end the skip.
            // The stop token is pushed back for the caller to read.
            if (depth == 0 && ((stopWord && EqualsNoCase(t.c_str(), stopWord)) ||
                               (!stopWord && (KindOf(t, ignored) || EqualsNoCase(t.c_str(), "end"))))) {
                tokens.PushBack(t);
                return;
            }
            // A token that opens a quote without closing it is a caption with spaces in it. It is
            // pushed back and read as one quoted piece, so its words are not taken for keywords. A
            // lone quote mark also counts as an opening quote.
            if (!t.empty() && t[0] == '"' && !(t.size() >= 2 && t.back() == '"')) {
                tokens.PushBack(t);
                tokens.ReadQuoted();
            } else if (EqualsNoCase(t.c_str(), "begin")) {
                ++depth;
            } else if (EqualsNoCase(t.c_str(), "end") && depth > 0) {
                --depth;
            }
        }
    }

    // A block too deep to build, read without recursing: nesting is counted, not followed.
    bool SkipBlock()
    {
        std::string t;
        if (!tokens.Next(t))
            return false;
        if (!EqualsNoCase(t.c_str(), "begin")) {
            tokens.PushBack(t);
            return false;
        }
        int depth = 1;
        // If the file ends inside the block, this still reports that a begin was found.
        while (depth > 0 && tokens.Next(t)) {
            if (!t.empty() && t[0] == '"' && !(t.size() >= 2 && t.back() == '"')) {
                tokens.PushBack(t);
                tokens.ReadQuoted();
            } else if (EqualsNoCase(t.c_str(), "begin")) {
                ++depth;
            } else if (EqualsNoCase(t.c_str(), "end")) {
                --depth;
            }
        }
        return true;
    }

    // "begin", entries, "end". False when "begin" is missing; the token is left for the caller.
    bool Block(Base_Widget* parent, int depth)
    {
        std::string t;
        if (!tokens.Next(t))
            return false;
        if (!EqualsNoCase(t.c_str(), "begin")) {
            tokens.PushBack(t);
            return false;
        }
        // If the file ends before "end", the block is still accepted with whatever entries were
        // read.
        while (tokens.Next(t)) {
            if (EqualsNoCase(t.c_str(), "end"))
                return true;
            WidgetKind kind;
            if (KindOf(t, kind)) {
                Entry(kind, parent, depth + 1);
                continue;
            }
            Problem("unknown widget kind \"" + Cut(t) + "\"; its entry is skipped");
            Skip(nullptr);
        }
        return true;
    }

    void Entry(WidgetKind kind, Base_Widget* parent, int depth)
    {
        // An entry is its name, x y w h in pixels, the kind's extra integers, an optional quoted
        // image name, then the quoted caption.
        std::string name;
        if (!tokens.Next(name)) {
            Problem("entry cut short by the end of the file");
            return;
        }
        float v[4] = {};
        bool numbers = true;
        for (float& f : v)
            numbers = tokens.ReadFloat(f) && numbers;
        int centered = 0, framed = 0, hasImage = 0, style = 0;
        std::string image;
        if (kind == WidgetKind::Static) {
            numbers = tokens.ReadInt(centered) && numbers;
            numbers = tokens.ReadInt(framed) && numbers;
            numbers = tokens.ReadInt(hasImage) && numbers;
            // The image name is present only for these values, so any other flag value must not
            // consume a quoted token.
            if (hasImage == 1)
                image = tokens.ReadQuoted();
        } else if (kind == WidgetKind::Button) {
            numbers = tokens.ReadInt(centered) && numbers;
            numbers = tokens.ReadInt(style) && numbers;
            if (style == 1 || style == 3)
                image = tokens.ReadQuoted();
        } else if (kind == WidgetKind::ScrollBar) {
            numbers = tokens.ReadInt(style) && numbers;
        }
        std::string caption = tokens.ReadQuoted();

        Base_Widget* made = nullptr;
        // Children still have to be read when nothing is made, so made stays null and Block below
        // reads them without a parent. Each of them is then skipped in turn.
        if (!numbers)
            Problem("\"" + Cut(name) + "\": a field is not a number; the widget is skipped");
        else if (parent && depth > kMaxDepth)
            Problem("\"" + Cut(name) + "\": nested too deeply; the widget is skipped");
        else if (parent) {
            made = gui.CreateWidget(kind, parent, name.c_str(), v[0] * kPxX, v[1] * kPxY, v[2] * kPxX, v[3] * kPxY);
            if (made) {
                Configure(*made, kind, centered, framed, hasImage, style, image, caption);
                // The entries of a file's top level start hidden; the application shows them.
                if (depth == 0)
                    made->Hide();
            }
        }
        if (!HasBlock(kind))
            return;
        // Past kMaxDepth the block is only counted, which bounds recursion at about kMaxDepth + 1
        // levels.
        bool hadBegin = depth > kMaxDepth ? SkipBlock() : Block(made, depth);
        // The token that was not "begin" stays in the stream for the enclosing level to read.
        if (!hadBegin) {
            Problem("\"" + Cut(name) + "\": no \"begin\" after it; the widget is skipped");
            if (made && made->parent) {
                made->parent->RemoveChild(made);
                delete made;
            }
        }
    }

    void Configure(Base_Widget& w, WidgetKind kind, int centered, int framed, int hasImage, int style,
                   const std::string& image, const std::string& caption)
    {
        // Flags are compared with 1, so any other number turns the option off.
        w.SetText(caption.c_str());
        if (kind == WidgetKind::Static) {
            w.SetCentered(centered == 1);
            w.SetFramed(framed == 1);
            w.SetHasImage(hasImage == 1);
            if (hasImage == 1)
                w.SetImage(gui.LoadImage(image.c_str()));
        } else if (kind == WidgetKind::Button) {
            w.SetCentered(centered == 1);
            w.SetStyle(style);
            if (style == 1 || style == 3)
                w.SetImage(gui.LoadImage(image.c_str()));
        } else if (kind == WidgetKind::ScrollBar) {
            w.SetStyle(style);
        }
    }

    GUI_Manager& gui;
    GuiTokens tokens;
    const char* source;
    std::vector<std::string>& problems;
};

} // namespace

void CCommand::Execute(Base_Widget* widget, int code)
{
    // Only the last event of a frame survives, since each report overwrites the one before. A null
    // widget records an empty name.
    CopyName(manager.lastEventName, widget ? widget->GetName() : "");
    manager.lastEventCode = code;
}

// The clock is a replaceable callable, and Press reads time 0 when it is empty. The default gives
// milliseconds from the platform timer.
GUI_Manager::GUI_Manager() : now([] { return platform::timeGetTime(); }) {}

GUI_Manager::~GUI_Manager() { Clear(); }

GUI_Manager& GetGUI()
{
    // Built on the first call and kept for the life of the process.
    static GUI_Manager gui;
    return gui;
}

void GUI_Manager::Clear()
{
    // The picker pointer and root's capture are dropped before root's children, the picker among
    // them, are deleted. Mouse and click state go back to the start, so the next press counts as a
    // first click.
    colorPickerOpen = false;
    colorPicker = nullptr;
    root.captured = nullptr;
    root.DestroyChildren();
    if (Base_Widget*& f = FocusedWidget())
        f = nullptr;
    lastEventName[0] = '\0';
    lastEventCode = 0;
    mouseState = MouseIdle;
    down[0] = down[1] = false;
    pressedBefore = false;
    clickCount = 0;
}

void GUI_Manager::Init(bool device)
{
    // Clearing first means a repeated Init does not leave a second colour picker under root.
    Clear();
    root.Create(*skin);
    root.Show();
    // Without a device there is no quad, no skin texture and no image loader, and the font is
    // loaded by the name "none". The skin description file is still read.
    if (device) {
        skin->CreateQuad();
        skin->imageLoader = [](const char* name) { return GetTextureManager().LoadTexture(name, "", true); };
    }
    skin->Load("Data/GUI/Skin.txt");
    if (device)
        skin->LoadTexture("gui_skin.tga", "Data/GUI/");
    skin->LoadFont(device ? "Font.tga" : "none", "Data/GUI/", "Data//GUI//FontWidth.ini");

    // The picker gets the command sink, so clicks on its buttons come through as named events that
    // UpdateColorPicker polls.
    auto* picker = new GUI_ColorPicker;
    root.AddChild(picker);
    picker->SetName("IDD_ColorPicker");
    picker->Create(*skin);
    picker->SetPos(250.0f * kPxX, 150.0f * kPxY);
    picker->SetText("");
    picker->Hide();
    picker->SetCommand(&commandSink);
    colorPicker = picker;
}

bool GUI_Manager::LoadWindows(const char* path)
{
    std::vector<uint8_t> bytes;
    // False only when the file cannot be read. Parse problems still return true and are left in
    // loadProblems.
    if (!ReadDataFile("", path, GetTextureManager().UseArchive, bytes))
        return false;
    ParseWindows(std::string(bytes.begin(), bytes.end()), path);
    return true;
}

bool GUI_Manager::LoadRollouts(const char* path, const char* parentName)
{
    std::vector<uint8_t> bytes;
    if (!ReadDataFile("", path, GetTextureManager().UseArchive, bytes))
        return false;
    // An unknown parent name gives a null parent. The file is then read and reported, but nothing
    // is created.
    ParseRollouts(std::string(bytes.begin(), bytes.end()), root.FindByName(parentName), path);
    return true;
}

void GUI_Manager::ParseWindows(const std::string& text, const char* source)
{
    // Cleared on each parse, so loadProblems holds only the last file's messages.
    loadProblems.clear();
    DescriptionParser(*this, text, source, loadProblems).TopLevel(WidgetKind::Window, "Window", &root);
}

void GUI_Manager::ParseRollouts(const std::string& text, Base_Widget* parent, const char* source)
{
    loadProblems.clear();
    DescriptionParser(*this, text, source, loadProblems)
        .TopLevel(WidgetKind::RolloutCollector, "RolloutCollector", parent);
}

Base_Widget* GUI_Manager::CreateWidget(WidgetKind kind, Base_Widget* parent, const char* name, float x, float y,
                                       float w, float h)
{
    // No parent means no widget; nothing is allocated.
    if (!parent)
        return nullptr;
    Base_Widget* widget = Construct(kind);
    // SetPos and SetSize come after Create, so they replace whatever defaults Create sets, such as
    // the base class's unit size.
    parent->AddChild(widget);
    widget->SetName(name);
    widget->Create(*skin);
    widget->SetPos(x, y);
    widget->SetSize(w, h);
    widget->SetText("");
    widget->Show();
    // A page shows only while its tab is selected.
    if (auto* tabs = dynamic_cast<GUI_TabControl*>(parent))
        tabs->SelectTab(tabs->selectedTab);
    // Panels, tab controls and windows get no command sink, so they never report events.
    if (kind != WidgetKind::Panel && kind != WidgetKind::TabControl && kind != WidgetKind::Window)
        widget->SetCommand(&commandSink);
    return widget;
}

Base_Widget* GUI_Manager::CreateWidget(WidgetKind kind, const char* parentName, const char* name, float x, float y,
                                       float w, float h)
{
    // An unknown parent name reaches the overload above as null and yields nullptr.
    return CreateWidget(kind, root.FindByName(parentName), name, x, y, w, h);
}

// ---------------------------------------------------------------- the frame

void GUI_Manager::Press(float x, float y)
{
    uint32_t t = now ? now() : 0;
    // A press within doubleClickTime of the previous one raises the count, and a fourth wraps back
    // to 1. Example: with doubleClickTime 300, presses at 0, 200, 400 and 600 count 1, 2, 3, 1.
    if (!pressedBefore || platform::ElapsedMs(t, lastPressTime) > doubleClickTime)
        clickCount = 1;
    else if (++clickCount > 3)
        clickCount = 1;
    pressedBefore = true;
    lastPressTime = t;
    // Every press reaches the widgets as a LeftDown, so every press can be paired with its
    // LeftUp; a double click is announced first and a triple click is itself the LeftDown.
    if (clickCount == 2) {
        mouseState = MouseDoubleClick;
        root.OnDoubleClick(x, y);
        root.OnLeftDown(x, y);
    } else if (clickCount == 3) {
        mouseState = MouseTripleClick;
        // The base OnTripleClick calls OnLeftDown, so a widget that does not override it sees an
        // ordinary press.
        root.OnTripleClick(x, y);
    } else {
        mouseState = MouseLeftPressed;
        root.OnLeftDown(x, y);
    }
}

void GUI_Manager::HandleButton(int button, const GuiInput& input)
{
    const bool held = input.buttons[button];
    // Presses counted since the last frame, clamped to 0 to 3. A button that is held now but was
    // not down with no press counted still gets one press.
    int presses = std::clamp(input.presses[button], 0, 3);
    if (!down[button] && held && presses == 0)
        presses = 1;
    const float x = input.mouseX, y = input.mouseY;
    auto release = [&] {
        if (button == 0) {
            mouseState = MouseLeftReleased;
            root.OnLeftUp(x, y);
        } else {
            // The left button is handled first, so the right button sets mouseState only when the
            // left one left it idle.
            if (mouseState == MouseIdle)
                mouseState = MouseRightReleased;
            root.OnRightUp(x, y);
        }
    };
    auto press = [&] {
        if (button == 0) {
            Press(x, y);
        } else {
            if (mouseState == MouseIdle || mouseState == MouseRightHeld)
                mouseState = MouseRightPressed;
            root.OnRightDown(x, y);
        }
    };
    // A press left down from an earlier frame is released when a new press arrives or the button
    // is up.
    if (down[button] && (presses > 0 || !held)) {
        release();
        down[button] = false;
    }
    for (int k = 0; k < presses; ++k) {
        press();
        down[button] = true;
        // Every press but the last is released at once. The last stays down only while the button
        // is held. Example: two presses, still held, and not down before gives press, release,
        // press, with the button left down. One press and not held gives a click within the single
        // frame.
        if (k + 1 < presses || !held) {
            release();
            down[button] = false;
        }
    }
    if (down[button] && held && presses == 0) {
        // A press from an earlier frame that is still held reports a held state. The left button
        // always overrides; the right only when the state is still idle.
        if (button == 0)
            mouseState = MouseLeftHeld;
        else if (mouseState == MouseIdle)
            mouseState = MouseRightHeld;
    }
}

void GUI_Manager::ProcessInput(const GuiInput& input, bool dispatch)
{
    // Event and mouse state are reset each frame, so WasEvent sees only this frame's report.
    lastEventName[0] = '\0';
    lastEventCode = 0;
    mouseState = MouseIdle;
    // With dispatch off, buttons still held keep their down state and get their release in a later
    // frame.
    if (!dispatch) {
        // Nothing new reaches the widgets, but a press they saw still gets its release.
        for (int b = 0; b < 2; ++b)
            if (down[b] && !input.buttons[b]) {
                if (b == 0)
                    root.OnLeftUp(input.mouseX, input.mouseY);
                else
                    root.OnRightUp(input.mouseX, input.mouseY);
                down[b] = false;
            }
        return;
    }
    // The move goes first, so hover flags are current before the button calls.
    root.OnMouseMove(input.mouseX, input.mouseY);
    HandleButton(0, input);
    HandleButton(1, input);
    if (Base_Widget* f = FocusedWidget(); f && input.wheel != 0.0f)
        f->OnMouseWheel(input.wheel * 0.01f);
    // This runs after the buttons, so an OK or Cancel clicked this frame is seen now.
    if (colorPickerOpen)
        UpdateColorPicker();
}

void GUI_Manager::DispatchKeyDown(const GuiInput& input)
{
    if (Base_Widget* f = FocusedWidget())
        f->OnKeyDown(input);
}

void GUI_Manager::DrawTree()
{
    root.Draw(*skin);
    // Only root's direct children are separated: each one's overlays are run before the next child
    // draws.
    for (size_t i = 0; i < root.children.size(); ++i)
        if (root.children[i]->visible) {
            root.children[i]->DrawTree(*skin);
            skin->RunOverlays();
            // Windows overlap as wholes: one window's text never shows through the next.
            skin->Barrier();
        }
}

int GUI_Manager::Render()
{
    using namespace platform;
    RenderDevice& d = GetRenderDevice();
    // Alpha blending and alpha test are on and depth is off while the tree is batched. Afterwards
    // depth is back on, blending and alpha test are off, and the destination blend is ONE. The
    // return value is the batcher's count from End.
    d.SetRenderState(RS_ALPHAREF, 0);
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    d.SetRenderState(RS_ZENABLE, 0);
    d.SetRenderState(RS_ALPHABLENDENABLE, 1);
    d.SetRenderState(RS_ALPHATESTENABLE, 1);
    skin->batcher.Begin();
    DrawTree();
    int draws = skin->batcher.End();
    d.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    d.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    d.SetRenderState(RS_ZENABLE, 1);
    d.SetRenderState(RS_ALPHABLENDENABLE, 0);
    d.SetRenderState(RS_ALPHATESTENABLE, 0);
    return draws;
}

bool GUI_Manager::WasEvent(const char* name, int code) const
{
    // A null name never matches, and the code must match as well as the name.
    return lastEventCode == code && name && std::strcmp(lastEventName, name) == 0;
}

bool GUI_Manager::IsMouseOverGui(float x, float y) const
{
    // An open picker counts as covering the whole screen. Otherwise only visible top-level widgets
    // are hit-tested, with their unclipped rectangles.
    if (colorPickerOpen)
        return true;
    for (const Base_Widget* w : root.children)
        if (w->visible && w->HitTest(x, y))
            return true;
    return false;
}

void GUI_Manager::OpenColorPicker(float* r, float* g, float* b)
{
    if (!colorPicker || !r || !g || !b)
        return;
    // The pointers are kept while the picker is open and written every frame, so the caller's
    // floats must stay valid until OK or Cancel.
    editedColor[0] = r;
    editedColor[1] = g;
    editedColor[2] = b;
    for (int i = 0; i < 3; ++i)
        savedColor[i] = *editedColor[i];
    colorPickerOpen = true;
    // Last among the windows, so it is drawn over them.
    auto& list = root.children;
    list.erase(std::remove(list.begin(), list.end(), colorPicker), list.end());
    list.push_back(colorPicker);
    colorPicker->Show();
    colorPicker->red = *r;
    colorPicker->green = *g;
    colorPicker->blue = *b;
    colorPicker->ApplyColor();
    // The root has no parent, so it stores the capture itself, and every mouse call from the root
    // then goes to the picker.
    root.SetCapture(colorPicker);
}

// The live values are written through every frame, so the edited colour updates while the picker
// is open. Cancel puts back the values saved on opening, and Enter on either button counts like a
// click.
void GUI_Manager::UpdateColorPicker()
{
    if (!colorPickerOpen || !colorPicker)
        return;
    *editedColor[0] = colorPicker->red;
    *editedColor[1] = colorPicker->green;
    *editedColor[2] = colorPicker->blue;
    bool ok = WasEvent("IDD_CPKR_OK", EventClick) || WasEvent("IDD_CPKR_OK", EventEnter);
    bool cancel = WasEvent("IDD_CPKR_CANCEL", EventClick) || WasEvent("IDD_CPKR_CANCEL", EventEnter);
    if (cancel)
        for (int i = 0; i < 3; ++i)
            *editedColor[i] = savedColor[i];
    if (ok || cancel) {
        colorPicker->Hide();
        colorPickerOpen = false;
        root.ReleaseCapture(colorPicker);
    }
}

void GUI_Manager::CaptureByName(const char* name, bool on)
{
    Base_Widget* w = root.FindByName(name);
    if (!w)
        return;
    // On the root, SetCapture replaces whatever capture the root holds, the open colour picker's
    // included.
    if (on)
        root.SetCapture(w);
    else
        root.ReleaseCapture(w);
}

// ---------------------------------------------------------------- by name

#define VOXRA_BY_NAME(call)                                                                                           \
    if (Base_Widget* w = root.FindByName(name))                                                                        \
    w->call

// Each setter acts only when the name is found; an unknown name does nothing. The getters below
// return "", 0 or -1 instead, matching the base widget's defaults for a count or a selection.
void GUI_Manager::SetTextByName(const char* name, const char* text) { VOXRA_BY_NAME(SetText(text)); }
const char* GUI_Manager::GetTextByName(const char* name)
{
    Base_Widget* w = root.FindByName(name);
    return w ? w->GetText() : "";
}
void GUI_Manager::SetXByName(const char* name, float v) { VOXRA_BY_NAME(SetX(v)); }
void GUI_Manager::SetYByName(const char* name, float v) { VOXRA_BY_NAME(SetY(v)); }
float GUI_Manager::GetWidthByName(const char* name)
{
    Base_Widget* w = root.FindByName(name);
    return w ? w->GetWidth() : 0.0f;
}
float GUI_Manager::GetHeightByName(const char* name)
{
    Base_Widget* w = root.FindByName(name);
    return w ? w->GetHeight() : 0.0f;
}
void GUI_Manager::SetImageByName(const char* name, const TextureRef& image) { VOXRA_BY_NAME(SetImage(image)); }
void GUI_Manager::SetTopmostByName(const char* name, bool b) { VOXRA_BY_NAME(SetTopmost(b)); }
void GUI_Manager::ShowByName(const char* name, bool b)
{
    if (Base_Widget* w = root.FindByName(name)) {
        if (b)
            w->Show();
        else
            w->Hide();
    }
}
bool GUI_Manager::IsVisibleByName(const char* name)
{
    Base_Widget* w = root.FindByName(name);
    return w && w->IsVisible();
}
void GUI_Manager::SetStyleByName(const char* name, int s) { VOXRA_BY_NAME(SetStyle(s)); }
void GUI_Manager::SetCheckByName(const char* name, int c) { VOXRA_BY_NAME(SetCheck(c)); }
int GUI_Manager::GetCheckByName(const char* name)
{
    Base_Widget* w = root.FindByName(name);
    return w ? w->GetCheck() : 0;
}
void GUI_Manager::SetMaxByName(const char* name, int m) { VOXRA_BY_NAME(SetMax(m)); }
void GUI_Manager::SetValueByName(const char* name, int v) { VOXRA_BY_NAME(SetValue(v)); }
int GUI_Manager::GetValueByName(const char* name)
{
    Base_Widget* w = root.FindByName(name);
    return w ? w->GetValue() : 0;
}
void GUI_Manager::AddItemByName(const char* name, const char* item) { VOXRA_BY_NAME(AddItem(item)); }
const char* GUI_Manager::GetItemByName(const char* name, int i)
{
    Base_Widget* w = root.FindByName(name);
    return w ? w->GetItem(i) : "";
}
int GUI_Manager::GetItemCountByName(const char* name)
{
    Base_Widget* w = root.FindByName(name);
    return w ? w->GetItemCount() : -1;
}
int GUI_Manager::GetSelectedByName(const char* name)
{
    Base_Widget* w = root.FindByName(name);
    return w ? w->GetSelected() : -1;
}
void GUI_Manager::SetSelectedByName(const char* name, int i) { VOXRA_BY_NAME(SetSelected(i)); }
void GUI_Manager::ClearItemsByName(const char* name) { VOXRA_BY_NAME(ClearItems()); }
void GUI_Manager::SetColorByName(const char* name, uint32_t c) { VOXRA_BY_NAME(SetColor(c)); }
void GUI_Manager::SetFocusByName(const char* name, bool b) { VOXRA_BY_NAME(SetFocus(b)); }
int GUI_Manager::CountChildrenByName(const char* name)
{
    Base_Widget* w = root.FindByName(name);
    return w ? w->CountChildren() : 0;
}
void GUI_Manager::FocusFirstChildByName(const char* name) { VOXRA_BY_NAME(FocusFirstChild()); }

#undef VOXRA_BY_NAME

} // namespace voxra
