// Shared set-up for the toolkit's tests: a manager without a device, a skin of known sizes
// (every element a plain quad except those whose first part sizes a widget), and a skin that
// records which elements were drawn where.
#pragma once
#include "gui/GUI_Manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace guitest {

using namespace voxra;

constexpr float kPxX = 1.0f / 1024.0f;
constexpr float kPxY = 1.0f / 768.0f;

// Skin.txt text: 49 elements. Element 9 (slider thumb) is 16 x 16 px, 15 and 20 (arrows) 16 x
// 16, 40 (tab arrows) 32 x 20, 45 (rollout header) 20 high; 1, 22, 25, 27 and 43 have offsets.
inline std::string TestSkinText()
{
    std::string s = "49\n";
    for (int i = 0; i < 49; ++i) {
        int w = 8, h = 8;
        if (i == 9 || i == 15 || i == 20)
            w = h = 16;
        if (i == 40) {
            w = 32;
            h = 20;
        }
        if (i == 45 || i == 46) {
            w = 100;
            h = 20;
        }
        const char* offsets = (i == 1 || i == 22 || i == 25 || i == 27 || i == 43 || i == 36 || i == 47)
                                  ? "4 6 4 6"
                                  : "0 0 0 0";
        s += "0 " + std::string(offsets) + " 0 0 " + std::to_string(w) + " " + std::to_string(h) + "\n";
    }
    return s;
}

struct DrawnElement {
    int index;
    float x, y, w, h;
    uint32_t color;
};

class RecordingSkin : public GUI_Skin {
public:
    void DrawElement(int index, const ScreenRect& clip, float x, float y, float w, float h, Color c) override
    {
        drawn.push_back({index, x, y, w, h, c});
        GUI_Skin::DrawElement(index, clip, x, y, w, h, c);
    }
    const DrawnElement* Find(int index) const
    {
        for (const DrawnElement& d : drawn)
            if (d.index == index)
                return &d;
        return nullptr;
    }
    std::vector<DrawnElement> drawn;
};

// Counts quads and barriers, keeps the quads' textures.
class RecordingSink : public GuiQuadSink {
public:
    void AddQuad(int texture, const GuiQuad& q) override
    {
        quads.push_back(q);
        textures.push_back(texture);
    }
    void Barrier() override { ++barriers; }
    std::vector<GuiQuad> quads;
    std::vector<int> textures;
    int barriers = 0;
};

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui.skin = &skin;
        gui.Init(false);
        std::string error;
        ASSERT_TRUE(ParseSkin(TestSkinText(), skin.elements, error)) << error;
        skin.sink = &sink;
        gui.SetClock([this] { return clock; });
        gui.SetDoubleClickTime(500);
    }
    void TearDown() override { gui.Clear(); }

    // A top-level window at px (0, 0) of 1024 x 768 px, shown, with no insets, so children's
    // positions are screen positions.
    Base_Widget* Window()
    {
        if (!window) {
            window = gui.CreateWidget(WidgetKind::Window, &gui.root, "W", 0, 0, 1, 1);
            window->insetLeft = window->insetTop = window->insetRight = window->insetBottom = 0.0f;
            window->Show();
        }
        return window;
    }
    Base_Widget* Make(WidgetKind kind, const char* name, float x, float y, float w, float h)
    {
        return gui.CreateWidget(kind, Window(), name, x, y, w, h);
    }

    // One frame with the left button as given and the mouse at (x, y).
    void Frame(float x, float y, bool left, int presses = 0, bool right = false)
    {
        input = GuiInput{};
        input.mouseX = x;
        input.mouseY = y;
        input.buttons[0] = left;
        input.buttons[1] = right;
        input.presses[0] = presses;
        gui.ProcessInput(input, true);
        gui.DispatchKeyDown(input);
        clock += 16;
    }
    void Click(float x, float y)
    {
        Frame(x, y, true);
        Frame(x, y, false);
    }
    void Key(int dik, int character = GuiInput::kNoCharacter)
    {
        GuiInput in;
        in.PressKey(dik);
        in.typedCharacter = character;
        gui.ProcessInput(in, false);
        gui.DispatchKeyDown(in);
    }
    void Type(int character)
    {
        GuiInput in;
        in.typedCharacter = character;
        in.PressKey(1000); // some key went down; the character is what counts
        gui.DispatchKeyDown(in);
    }

    GUI_Manager gui;
    RecordingSkin skin;
    RecordingSink sink;
    GuiInput input;
    uint32_t clock = 1000;
    Base_Widget* window = nullptr;
};

} // namespace guitest
