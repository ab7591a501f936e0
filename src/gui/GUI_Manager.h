// The one GUI of an editor: the widget tree under a full-screen root, the event of the frame,
// the mouse state machine with double and triple clicks, the skin, the description-file
// loaders, the by-name operations panels use and the modal colour picker.
#pragma once
#include "gui/GUI_Widgets.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace voxra {

class GUI_Manager;

// The one sink every widget the toolkit creates reports to: it records the frame's event.
class CCommand : public GUI_Command {
public:
    explicit CCommand(GUI_Manager& manager) : manager(manager) {}
    void Execute(Base_Widget* widget, int code) override;

private:
    GUI_Manager& manager;
};

// Mouse states as the frame leaves them (left button first, then right).
enum GuiMouseState : int {
    MouseIdle = 0,
    MouseLeftPressed = 1,
    MouseLeftHeld = 2,
    MouseLeftReleased = 3,
    MouseRightPressed = 4,
    MouseRightHeld = 5,
    MouseRightReleased = 6,
    MouseDoubleClick = 7,
    MouseTripleClick = 8,
};

enum class WidgetKind {
    Static, Button, WinButton, Slider, ScrollBar, ListBox, ComboBox, EditBox, TabControl, TabSheet, Panel, Rollout,
    RolloutCollector, Window,
};

class GUI_Manager {
public:
    GUI_Manager();
    ~GUI_Manager();
    GUI_Manager(const GUI_Manager&) = delete;
    GUI_Manager& operator=(const GUI_Manager&) = delete;

    // Root, skin, skin texture, font and colour picker. With `device` false nothing is drawn
    // (no batcher, no textures): tests and tools that only lay out.
    void Init(bool device = true);
    // Clears the tree, the focus and the frame's state.
    void Clear();

    // Description files. Bad entries are skipped with a log line; the rest loads.
    bool LoadWindows(const char* path);
    bool LoadRollouts(const char* path, const char* parentName);
    void ParseWindows(const std::string& text, const char* source = "windows file");
    void ParseRollouts(const std::string& text, Base_Widget* parent, const char* source = "rollouts file");

    void ProcessInput(const GuiInput& input, bool dispatch = true);
    void DispatchKeyDown(const GuiInput& input);
    // Draws the GUI over whatever the frame drew; returns the draw calls it issued.
    int Render();
    // Lays out and emits every quad to the skin's sink, without render states or drawing.
    void DrawTree();

    bool WasEvent(const char* name, int code) const;
    bool IsMouseOverGui(float x, float y) const;
    void OpenColorPicker(float* r, float* g, float* b);
    void UpdateColorPicker();
    void CaptureByName(const char* name, bool on);

    // Creates a widget under `parent` (none: nothing is created) the way description files
    // do: named, set up from the skin, placed, shown, reporting to the shared sink.
    Base_Widget* CreateWidget(WidgetKind kind, Base_Widget* parent, const char* name, float x, float y, float w,
                              float h);
    Base_Widget* CreateWidget(WidgetKind kind, const char* parentName, const char* name, float x, float y, float w,
                              float h);

    // By-name operations: a name no widget has does nothing and returns the neutral value.
    void SetTextByName(const char* name, const char* text);
    const char* GetTextByName(const char* name);
    void SetXByName(const char* name, float v);
    void SetYByName(const char* name, float v);
    float GetWidthByName(const char* name);
    float GetHeightByName(const char* name);
    void SetImageByName(const char* name, const TextureRef& image);
    void SetTopmostByName(const char* name, bool b);
    void ShowByName(const char* name, bool b);
    bool IsVisibleByName(const char* name);
    void SetStyleByName(const char* name, int s);
    void SetCheckByName(const char* name, int c);
    int GetCheckByName(const char* name);
    void SetMaxByName(const char* name, int m);
    void SetValueByName(const char* name, int v);
    int GetValueByName(const char* name);
    void AddItemByName(const char* name, const char* item);
    const char* GetItemByName(const char* name, int i);
    int GetItemCountByName(const char* name);
    int GetSelectedByName(const char* name);
    void SetSelectedByName(const char* name, int i);
    void ClearItemsByName(const char* name);
    void SetColorByName(const char* name, uint32_t c);
    void SetFocusByName(const char* name, bool b);
    int CountChildrenByName(const char* name);
    void FocusFirstChildByName(const char* name);

    Base_Widget* Find(const char* name) { return root.FindByName(name); }
    int MouseState() const { return mouseState; }
    int ClickCount() const { return clickCount; }

    // Injectable time: the clock (milliseconds) and the double-click time.
    void SetClock(std::function<uint32_t()> clock) { now = std::move(clock); }
    void SetDoubleClickTime(uint32_t ms) { doubleClickTime = ms; }
    // Loads the images named by description files (tests and fuzzing load none).
    void SetImageLoader(std::function<TextureRef(const char*)> loader) { skin->imageLoader = std::move(loader); }
    TextureRef LoadImage(const char* name) { return skin->LoadImage(name); }
    // What the last description file load skipped and why (also written to the log).
    const std::vector<std::string>& LoadProblems() const { return loadProblems; }

    Base_Widget root;
    char lastEventName[128] = "";
    int lastEventCode = 0;
    int mouseState = MouseIdle;
    GUI_Skin* skin = &ownSkin;
    bool colorPickerOpen = false;
    float savedColor[3] = {};
    float* editedColor[3] = {};
    GUI_ColorPicker* colorPicker = nullptr;
    CCommand commandSink{*this};

private:
    void Press(float x, float y);
    void Release(float x, float y);
    void HandleButton(int button, const GuiInput& input);

    GUI_Skin ownSkin;
    std::vector<std::string> loadProblems;
    std::function<uint32_t()> now;
    uint32_t doubleClickTime = 500;
    uint32_t lastPressTime = 0;
    bool pressedBefore = false;
    int clickCount = 0;
    bool down[2] = {false, false};
};

// The editors' GUI.
GUI_Manager& GetGUI();

} // namespace voxra
