// The input device over a fed source: what one frame's read reports for key presses, held keys,
// typed characters, the mouse, lost devices and a source without devices.
#include "core/MessageBox.h"
#include "platform/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace voxra::platform;

namespace {

// Each test gets a fresh feed and device, so nothing pressed or lost in one test carries into the
// next. SetUp routes message boxes into the boxes vector and then opens the device over the feed.
// The device reads only the feed, and the tests change the feed before calling Frame.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler records each box as "text / caption" and answers 1, so a test can compare
        // whole strings such as the CreateDevice error in NoDevicePressesNothing.
        voxra::SetMessageBoxHandler([this](const std::string& text, const std::string& caption, uint32_t) {
            boxes.push_back(text + " / " + caption);
            return 1;
        });
        // Init gets no window and the fed source. If it fails, the test stops here, because every
        // check after it needs an opened device.
        ASSERT_TRUE(input.Init(nullptr, false, &feed));
    }
    void TearDown() override
    {
        // The device is released before the handler is cleared, so any box shown while releasing
        // still reaches this fixture.
        input.Release();
        // The handler captures this fixture, so it is reset to empty before the fixture and its
        // boxes vector are destroyed.
        voxra::SetMessageBoxHandler({});
    }
    // One frame's read takes the mouse first and then the keyboard. Every query after it reports
    // only what this read collected.
    void Frame()
    {
        input.ReadMouse();
        input.ReadKeyboard();
    }

    InputFeed feed;
    InputDevice input;
    std::vector<std::string> boxes;
};

// Mode 1 of KeyDown means the key was pressed in this frame. Both buffered presses count, but
// TypedCharacter comes only from the first event, so Q gives 'q' and W types nothing.
TEST_F(InputTest, TwoKeysInOneFramePressBothAndTypeOnlyTheFirst)
{
    feed.PressKey(DIK_Q);
    feed.PressKey(DIK_W);
    Frame();
    EXPECT_TRUE(input.KeyDown(DIK_Q, 1));
    EXPECT_TRUE(input.KeyDown(DIK_W, 1));
    EXPECT_EQ(input.TypedCharacter(), 'q');
    EXPECT_FALSE(input.KeyDown(DIK_E, 1));
}

// Caps Lock acts like Shift for letters and leaves digits and punctuation alone. For example, A
// with caps and RSHIFT gives 'a', and 2 with caps alone gives '2'. Keys with no character, such as
// F1 and Return, type -1.
TEST_F(InputTest, CapsLockInvertsShiftForLettersOnly)
{
    struct Case {
        uint8_t key;
        bool caps;
        uint8_t shiftKey; // 0: none
        int typed;
    } cases[] = {
        {DIK_A, false, 0, 'a'},           {DIK_A, false, DIK_LSHIFT, 'A'}, {DIK_A, true, 0, 'A'},
        {DIK_A, true, DIK_RSHIFT, 'a'},   {DIK_2, false, 0, '2'},          {DIK_2, false, DIK_LSHIFT, '"'},
        {DIK_2, true, 0, '2'},            {DIK_2, true, DIK_LSHIFT, '"'},  {DIK_SLASH, true, DIK_RSHIFT, '?'},
        {DIK_NUMPAD7, true, DIK_LSHIFT, '7'}, {DIK_GRAVE, false, DIK_LSHIFT, '~'}, {DIK_APOSTROPHE, false, DIK_LSHIFT, '"'},
        {DIK_F1, false, 0, -1},           {DIK_RETURN, false, 0, -1},
    };
    for (const Case& c : cases) {
        feed.SetCapsLock(c.caps);
        if (c.shiftKey) {
            feed.PressKey(c.shiftKey);
            Frame(); // the shift press is this frame's first event; the key comes next frame
        }
        feed.PressKey(c.key);
        Frame();
        EXPECT_EQ(input.TypedCharacter(), c.typed) << "key " << int(c.key) << " caps " << c.caps << " shift "
                                                   << int(c.shiftKey);
        // Both keys are released before the next case starts. A shift still held would change that
        // case's result, and the release frame must type nothing.
        feed.ReleaseKey(c.key);
        if (c.shiftKey)
            feed.ReleaseKey(c.shiftKey);
        Frame();
        EXPECT_EQ(input.TypedCharacter(), -1) << "a release types nothing";
    }
}

// Mode 1 is true only in the frame where the press arrives, while mode 2 stays true for as long as
// the key is down. Any other mode answers false.
TEST_F(InputTest, HeldKeyIsPressedOnceAndHeldEveryFrame)
{
    feed.PressKey(DIK_SPACE);
    std::vector<bool> pressed, held;
    for (int frame = 0; frame < 4; ++frame) {
        Frame();
        pressed.push_back(input.KeyDown(DIK_SPACE, 1));
        held.push_back(input.KeyDown(DIK_SPACE, 2));
    }
    feed.ReleaseKey(DIK_SPACE);
    Frame();
    pressed.push_back(input.KeyDown(DIK_SPACE, 1));
    held.push_back(input.KeyDown(DIK_SPACE, 2));
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, false, false, false}));
    EXPECT_EQ(held, (std::vector<bool>{true, true, true, true, false}));
    EXPECT_FALSE(input.KeyDown(DIK_SPACE, 3)) << "no other mode answers";
}

// Only 16 events fit one frame's buffer, and the extra event is dropped rather than the oldest
// one. The buffer starts empty again in the next frame.
TEST_F(InputTest, SeventeenEventsKeepTheFirstSixteen)
{
    const uint8_t keys[17] = {DIK_Q, DIK_W, DIK_E, DIK_R, DIK_T, DIK_Y, DIK_U, DIK_I, DIK_O,
                              DIK_P, DIK_A, DIK_S, DIK_D, DIK_F, DIK_G, DIK_H, DIK_J};
    for (uint8_t key : keys)
        feed.PressKey(key);
    Frame();
    ASSERT_EQ(input.EventCount(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(input.Events()[i].key, keys[i]);
    EXPECT_FALSE(input.KeyDown(DIK_J, 1)) << "the seventeenth press did not fit the buffer";
    EXPECT_TRUE(input.KeyDown(DIK_J, 2)) << "but the key state still follows it";
    Frame();
    EXPECT_EQ(input.EventCount(), 0);
}

// Movements inside one frame add up: x is 3 + 4 = 7 and y is -2 + 1 = -1. They reset to zero in
// the next frame, while buttons keep their state. Button 4 reads false here.
TEST_F(InputTest, MouseMovementIsPerFrameAndButtonsAreHeld)
{
    feed.MoveMouse(3, -2);
    feed.MoveMouse(4, 1);
    feed.TurnWheel(120);
    feed.SetButton(1, true);
    Frame();
    EXPECT_EQ(input.MouseX(), 7.0f);
    EXPECT_EQ(input.MouseY(), -1.0f);
    EXPECT_EQ(input.MouseWheel(), 120.0f);
    EXPECT_TRUE(input.MouseButton(1));
    EXPECT_FALSE(input.MouseButton(0));
    EXPECT_FALSE(input.MouseButton(4));
    Frame();
    EXPECT_EQ(input.MouseX(), 0.0f);
    EXPECT_TRUE(input.MouseButton(1)) << "still held";
}

// A lost device is acquired again by the next read, and that read returns the device's current
// state. No events are buffered from the time it was lost.
TEST_F(InputTest, LostDevicesAreAcquiredAgainOnTheNextRead)
{
    feed.Lose(InputDeviceKind::Mouse);
    feed.SetButton(0, true);
    feed.Lose(InputDeviceKind::Keyboard);
    feed.PressKey(DIK_A);
    Frame();
    EXPECT_TRUE(input.MouseButton(0)) << "the read re-acquired the mouse and returned its state";
    EXPECT_TRUE(input.KeyDown(DIK_A, 2));
    EXPECT_FALSE(input.KeyDown(DIK_A, 1)) << "nothing was buffered while the keyboard was lost";
    feed.MoveMouse(5, 5);
    Frame();
    EXPECT_EQ(input.MouseX(), 5.0f);
}

// Losing focus clears the held keys, because the release would never arrive. Pressing keys only
// resumes after SetKeyboardActive(true). After SetKeyboardActive(false), the read acquires the
// device again: the state comes back, but no event is buffered.
TEST_F(InputTest, FocusLossForgetsKeysUntilTheWindowIsInFrontAgain)
{
    feed.PressKey(DIK_LSHIFT);
    Frame();
    feed.SetFocus(false);
    feed.PressKey(DIK_B);
    Frame();
    EXPECT_FALSE(input.KeyDown(DIK_LSHIFT, 2)) << "a release we will never see must not leave shift held";
    EXPECT_FALSE(input.KeyDown(DIK_B, 1));
    feed.SetFocus(true);
    input.SetKeyboardActive(true);
    feed.PressKey(DIK_C);
    Frame();
    EXPECT_TRUE(input.KeyDown(DIK_C, 1));
    input.SetKeyboardActive(false);
    feed.PressKey(DIK_D);
    Frame();
    EXPECT_FALSE(input.KeyDown(DIK_D, 1)) << "nothing is buffered for a released device";
    EXPECT_TRUE(input.KeyDown(DIK_D, 2)) << "the read took it back";
}

// When no device is present, Init fails with a single box. Reads after that report nothing,
// whatever the feed holds.
TEST_F(InputTest, NoDevicePressesNothing)
{
    InputFeed empty;
    empty.SetDevicePresent(InputDeviceKind::Keyboard, false);
    empty.SetDevicePresent(InputDeviceKind::Mouse, false);
    InputDevice none;
    EXPECT_FALSE(none.Init(nullptr, false, &empty));
    EXPECT_EQ(boxes, std::vector<std::string>{"DirectInput Error / CreateDevice error"});
    empty.PressKey(DIK_A);
    empty.MoveMouse(10, 10);
    empty.SetButton(0, true);
    none.ReadMouse();
    none.ReadKeyboard();
    EXPECT_FALSE(none.KeyDown(DIK_A, 1));
    EXPECT_FALSE(none.KeyDown(DIK_A, 2));
    EXPECT_EQ(none.TypedCharacter(), -1);
    EXPECT_EQ(none.MouseX(), 0.0f);
    EXPECT_FALSE(none.MouseButton(0));

    InputDevice never; // never set up at all
    // Reading a device that was never opened does not fail, and every query returns its empty
    // value.
    never.ReadKeyboard();
    EXPECT_FALSE(never.KeyDown(DIK_A, 2));
    EXPECT_EQ(never.MouseWheel(), 0.0f);
}

// Each usage maps to one key code, and 0 means no key: usages 0, 102 and 232 give 0.
TEST(InputScancodeTest, EveryKeyOfA105KeyKeyboardHasItsCode)
{
    struct Case {
        int usage;
        uint8_t dik;
    } cases[] = {{4, DIK_A},        {29, DIK_Z},         {30, DIK_1},          {39, DIK_0},
                 {41, DIK_ESCAPE},  {50, DIK_BACKSLASH}, {57, DIK_CAPITAL},    {69, DIK_F12},
                 {70, DIK_SYSRQ},   {72, DIK_PAUSE},     {82, DIK_UP},         {84, DIK_DIVIDE},
                 {88, DIK_NUMPADENTER}, {98, DIK_NUMPAD0}, {99, DIK_DECIMAL},  {100, DIK_OEM_102},
                 {101, DIK_APPS},   {224, DIK_LCONTROL}, {228, DIK_RCONTROL},  {230, DIK_RMENU},
                 {231, DIK_RWIN},   {0, 0},              {102, 0},             {232, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DikFromScancode(c.usage), c.dik) << "usage " << c.usage;
    // 105 keys: every usage of the main block, the function, editing and keypad keys and the
    // modifiers maps to a distinct code.
    std::vector<bool> seen(256, false);
    int distinct = 0;
    for (int usage = 0; usage < 256; ++usage) {
        uint8_t dik = DikFromScancode(usage);
        // Code 0 is skipped, and seen makes a code count once even if two usages share it. So
        // distinct counts different keys, not usages.
        if (dik && !seen[dik]) {
            seen[dik] = true;
            ++distinct;
        }
    }
    EXPECT_EQ(distinct, 105);
}

} // namespace
