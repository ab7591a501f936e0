// The GUI's per-frame record filled from the input device over a fed source: pointer from the
// frame's mouse record, movement and buttons from the device, and only the keys pressed.
#include "gui/GuiInput.h"

#include <gtest/gtest.h>

using namespace voxra;

TEST(GuiInputTest, ReadsOneFrameOfTheInputDevice)
{
    platform::InputFeed feed;
    platform::InputDevice device;
    ASSERT_TRUE(device.Init(nullptr, false, &feed));

    feed.PressKey(platform::DIK_A);
    feed.PressKey(platform::DIK_LEFT);
    feed.ReleaseKey(platform::DIK_RETURN);
    feed.MoveMouse(5, -3);
    feed.TurnWheel(120);
    feed.SetButton(1, true);
    device.ReadMouse();
    device.ReadKeyboard();

    MouseState mouse;
    mouse.x = 0.25f;
    mouse.y = 0.75f;
    GuiInput in;
    in.keyCount = 7; // stale values from an earlier frame must not survive
    ReadGuiInput(device, mouse, in);

    EXPECT_FLOAT_EQ(in.mouseX, 0.25f);
    EXPECT_FLOAT_EQ(in.mouseY, 0.75f);
    EXPECT_FLOAT_EQ(in.mouseDX, 5.0f);
    EXPECT_FLOAT_EQ(in.mouseDY, -3.0f);
    EXPECT_FLOAT_EQ(in.wheel, 120.0f);
    EXPECT_FALSE(in.buttons[0]);
    EXPECT_TRUE(in.buttons[1]);
    EXPECT_EQ(in.typedCharacter, 'a');
    ASSERT_EQ(in.keyCount, 2);
    EXPECT_TRUE(in.KeyPressed(DIK_LEFT));
    EXPECT_FALSE(in.KeyPressed(DIK_RETURN));

    // A frame with nothing pressed types nothing.
    device.ReadMouse();
    device.ReadKeyboard();
    ReadGuiInput(device, mouse, in);
    EXPECT_EQ(in.typedCharacter, GuiInput::kNoCharacter);
    EXPECT_EQ(in.keyCount, 0);
    device.Release();
}
