// libFuzzer target over the GUI's text formats. The first byte picks the reader: a windows
// file, a rollouts file, Skin.txt or FontWidth.ini; the rest is the text. Whatever loads is then
// laid out, drawn into a counting sink and given a few frames of mouse and keys, so damaged
// sizes and skins reach the widgets as well as the parsers.
#include "gui/GUI_Manager.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace voxra;

class CountingSink : public GuiQuadSink {
public:
    void AddQuad(int, const GuiQuad& q) override
    {
        // Clipped quads are never empty or inside out.
        if (!(q.w > 0.0f) || !(q.h > 0.0f))
            __builtin_trap();
        ++quads;
    }
    void Barrier() override {}
    size_t quads = 0;
};

GUI_Manager& Gui()
{
    static GUI_Manager gui;
    static bool made = false;
    if (!made) {
        gui.Init(false);
        made = true;
    }
    return gui;
}

void Exercise(GUI_Manager& gui)
{
    CountingSink sink;
    gui.skin->sink = &sink;
    for (Base_Widget* w : gui.root.children)
        w->Show();
    gui.DrawTree();
    GuiInput in;
    const float points[][2] = {{0.1f, 0.1f}, {0.5f, 0.5f}, {0.3f, 0.7f}, {0.9f, 0.2f}};
    int frame = 0;
    for (auto& p : points) {
        in.mouseX = p[0];
        in.mouseY = p[1];
        in.buttons[0] = frame % 2 == 0;
        in.presses[0] = frame == 3 ? 2 : 0;
        in.wheel = frame == 1 ? -240.0f : 0.0f;
        in.keyCount = 0;
        in.PressKey(frame % 2 ? DIK_DOWN : DIK_RETURN);
        in.typedCharacter = '5';
        gui.ProcessInput(in, true);
        gui.DispatchKeyDown(in);
        ++frame;
    }
    gui.DrawTree();
    gui.skin->sink = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    GUI_Manager& gui = Gui();
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0:
        gui.ParseWindows(text);
        Exercise(gui);
        break;
    case 1: {
        Base_Widget* host = gui.CreateWidget(WidgetKind::Panel, &gui.root, "Host", 0.0f, 0.0f, 0.5f, 1.0f);
        gui.ParseRollouts(text, host);
        Exercise(gui);
        break;
    }
    case 2: {
        std::string error;
        std::vector<SkinElement> elements;
        ParseSkin(text, elements, error);
        gui.skin->elements = elements;
        // Every widget kind, made with the damaged skin.
        Base_Widget* w = gui.CreateWidget(WidgetKind::Window, &gui.root, "W", 0.1f, 0.1f, 0.8f, 0.8f);
        const WidgetKind kinds[] = {WidgetKind::Static,   WidgetKind::Button,  WidgetKind::WinButton,
                                    WidgetKind::Slider,   WidgetKind::ScrollBar, WidgetKind::ListBox,
                                    WidgetKind::ComboBox, WidgetKind::EditBox, WidgetKind::TabControl,
                                    WidgetKind::Panel,    WidgetKind::Rollout, WidgetKind::RolloutCollector};
        float y = 0.0f;
        for (WidgetKind k : kinds) {
            Base_Widget* c = gui.CreateWidget(k, w, "C", 0.0f, y, 0.3f, 0.06f);
            c->AddItem("item");
            c->SetText("text");
            y += 0.065f;
        }
        Exercise(gui);
        gui.skin->elements.clear();
        break;
    }
    default: {
        int widths[128];
        for (int& v : widths)
            v = 32;
        ParseFontWidths(text, widths, 32);
        for (int v : widths)
            if (v < 0 || v > 32)
                __builtin_trap();
        break;
    }
    }
    // Back to an empty tree with the colour picker, as Init leaves it.
    gui.Init(false);
    return 0;
}
