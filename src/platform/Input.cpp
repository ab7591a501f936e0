// The input device and the event feed behind it, with the scan-code table the SDL display uses
// and the key-to-character table text entry uses.
#include "platform/Input.h"
#include "core/MessageBox.h"

#include <cstring>

namespace voxra::platform {
namespace {

// One key's characters: plain without shift, shifted with shift or with caps lock on a letter.
struct CharacterRow {
    uint8_t key;
    char plain;
    char shifted;
};

// Searched in this order, first match wins.
constexpr CharacterRow kCharacters[] = {
    {DIK_NUMPAD0, '0', '0'}, {DIK_NUMPAD1, '1', '1'}, {DIK_NUMPAD2, '2', '2'}, {DIK_NUMPAD3, '3', '3'},
    {DIK_NUMPAD4, '4', '4'}, {DIK_NUMPAD5, '5', '5'}, {DIK_NUMPAD6, '6', '6'}, {DIK_NUMPAD7, '7', '7'},
    {DIK_NUMPAD8, '8', '8'}, {DIK_NUMPAD9, '9', '9'},
    {DIK_SUBTRACT, '-', '-'}, {DIK_ADD, '+', '+'}, {DIK_MULTIPLY, '*', '*'}, {DIK_DIVIDE, '/', '/'},
    {DIK_DECIMAL, '.', '.'},
    {DIK_0, '0', ')'}, {DIK_1, '1', '!'}, {DIK_2, '2', '"'}, {DIK_3, '3', '#'}, {DIK_4, '4', '$'},
    {DIK_5, '5', '%'}, {DIK_6, '6', '^'}, {DIK_7, '7', '&'}, {DIK_8, '8', '*'}, {DIK_9, '9', '('},
    {DIK_MINUS, '-', '_'}, {DIK_EQUALS, '=', '+'},
    {DIK_Q, 'q', 'Q'}, {DIK_W, 'w', 'W'}, {DIK_E, 'e', 'E'}, {DIK_R, 'r', 'R'}, {DIK_T, 't', 'T'},
    {DIK_Y, 'y', 'Y'}, {DIK_U, 'u', 'U'}, {DIK_I, 'i', 'I'}, {DIK_O, 'o', 'O'}, {DIK_P, 'p', 'P'},
    {DIK_A, 'a', 'A'}, {DIK_S, 's', 'S'}, {DIK_D, 'd', 'D'}, {DIK_F, 'f', 'F'}, {DIK_G, 'g', 'G'},
    {DIK_H, 'h', 'H'}, {DIK_J, 'j', 'J'}, {DIK_K, 'k', 'K'}, {DIK_L, 'l', 'L'},
    {DIK_Z, 'z', 'Z'}, {DIK_X, 'x', 'X'}, {DIK_C, 'c', 'C'}, {DIK_V, 'v', 'V'}, {DIK_B, 'b', 'B'},
    {DIK_N, 'n', 'N'}, {DIK_M, 'm', 'M'},
    {DIK_SEMICOLON, ';', ':'}, {DIK_APOSTROPHE, '\'', '"'}, {DIK_BACKSLASH, '\\', '|'}, {DIK_SLASH, '/', '?'},
    {DIK_SPACE, ' ', ' '},
    {DIK_LBRACKET, '[', '{'}, {DIK_RBRACKET, ']', '}'}, {DIK_COMMA, ',', '<'}, {DIK_PERIOD, '.', '>'},
    {DIK_GRAVE, '`', '~'},
};
// Pins the table size so a row added or lost shows up at compile time.
static_assert(sizeof kCharacters / sizeof kCharacters[0] == 63);

// Only lowercase ASCII counts, so caps lock flips shift for the letter rows alone and never for
// digits or punctuation.
bool IsLetter(char c) { return c >= 'a' && c <= 'z'; }

// USB HID keyboard usages 4 (A) .. 101 (Application), in order.
constexpr uint8_t kHidToDik[] = {
    DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I, DIK_J, DIK_K, DIK_L, DIK_M,
    DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R, DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z,
    DIK_1, DIK_2, DIK_3, DIK_4, DIK_5, DIK_6, DIK_7, DIK_8, DIK_9, DIK_0,
    DIK_RETURN, DIK_ESCAPE, DIK_BACK, DIK_TAB, DIK_SPACE, DIK_MINUS, DIK_EQUALS, DIK_LBRACKET, DIK_RBRACKET,
    DIK_BACKSLASH,
    DIK_BACKSLASH, // the ISO keyboard's key beside Enter sends the same scan code as the US backslash
    DIK_SEMICOLON, DIK_APOSTROPHE, DIK_GRAVE, DIK_COMMA, DIK_PERIOD, DIK_SLASH, DIK_CAPITAL,
    DIK_F1, DIK_F2, DIK_F3, DIK_F4, DIK_F5, DIK_F6, DIK_F7, DIK_F8, DIK_F9, DIK_F10, DIK_F11, DIK_F12,
    DIK_SYSRQ, DIK_SCROLL, DIK_PAUSE, DIK_INSERT, DIK_HOME, DIK_PRIOR, DIK_DELETE, DIK_END, DIK_NEXT,
    DIK_RIGHT, DIK_LEFT, DIK_DOWN, DIK_UP, DIK_NUMLOCK, DIK_DIVIDE, DIK_MULTIPLY, DIK_SUBTRACT, DIK_ADD,
    DIK_NUMPADENTER, DIK_NUMPAD1, DIK_NUMPAD2, DIK_NUMPAD3, DIK_NUMPAD4, DIK_NUMPAD5, DIK_NUMPAD6,
    DIK_NUMPAD7, DIK_NUMPAD8, DIK_NUMPAD9, DIK_NUMPAD0, DIK_DECIMAL, DIK_OEM_102, DIK_APPS,
};
// One entry per usage from 4 to 101, 98 in all, so kHidToDik[scancode - 4] is always in range for
// that span.
static_assert(sizeof kHidToDik == 101 - 4 + 1);

// Usages 224 .. 231: the modifier keys.
constexpr uint8_t kHidModifiersToDik[] = {DIK_LCONTROL, DIK_LSHIFT, DIK_LMENU, DIK_LWIN,
                                          DIK_RCONTROL, DIK_RSHIFT, DIK_RMENU, DIK_RWIN};

void ReportSetupError(Window* window, const char* step) { MessageBox(window, "DirectInput Error", step, MB_OK); }

} // namespace

// Maps a HID usage to its DIK code: 4 gives kHidToDik[0], DIK_A, and 225 gives
// kHidModifiersToDik[1], DIK_LSHIFT. Usages outside 4..101 and 224..231 give 0, which KeyChange
// ignores.
uint8_t DikFromScancode(int scancode)
{
    if (scancode >= 4 && scancode <= 101)
        return kHidToDik[scancode - 4];
    if (scancode >= 224 && scancode <= 231)
        return kHidModifiersToDik[scancode - 224];
    return 0;
}

// ---- InputFeed --------------------------------------------------------------------------------

bool InputFeed::HasDevice(InputDeviceKind kind) const { return Of(kind).present; }

// Acquisition needs both a present device and window focus; without focus it fails and the device
// stays unacquired.
bool InputFeed::Acquire(InputDeviceKind kind)
{
    Device& d = Of(kind);
    if (!d.present || !focused)
        return false;
    d.acquired = true;
    return true;
}

void InputFeed::Unacquire(InputDeviceKind kind) { Of(kind).acquired = false; }

// count is both the capacity of out on entry and the number written on return. Events leave the
// queue oldest first. When the keyboard is not acquired, it writes none and returns false.
bool InputFeed::ReadKeyEvents(KeyEvent* out, int& count)
{
    if (!keyboard.acquired) {
        count = 0;
        return false;
    }
    int taken = 0;
    while (taken < count && !events.empty()) {
        out[taken++] = events.front();
        events.pop_front();
    }
    count = taken;
    return true;
}

bool InputFeed::ReadKeyStates(uint8_t (&states)[256])
{
    if (!keyboard.acquired)
        return false;
    std::memcpy(states, keyStates, sizeof keyStates);
    return true;
}

bool InputFeed::ReadMouse(MouseReading& reading)
{
    if (!mouse.acquired)
        return false;
    reading = pendingMouse;
    // Motion and wheel are deltas since the last read, so they are zeroed here. The buttons are
    // kept, because they are a held state.
    pendingMouse.x = pendingMouse.y = pendingMouse.wheel = 0;
    return true;
}

void InputFeed::SetDevicePresent(InputDeviceKind kind, bool present)
{
    Of(kind).present = present;
    // A device that goes away cannot stay acquired.
    if (!present)
        Of(kind).acquired = false;
}

void InputFeed::KeyChange(uint8_t key, bool pressed, uint32_t time)
{
    if (key == 0 || !keyboard.present)
        return;
    // The key-state table is updated whenever a keyboard is present, acquired or not; only the
    // event queue needs acquisition.
    keyStates[key] = pressed ? 0x80 : 0x00;
    // Events are buffered only while someone holds the device, as DirectInput's buffer is.
    if (keyboard.acquired && events.size() < size_t(kKeyEventBuffer))
        events.push_back(KeyEvent{key, pressed ? 0x80u : 0x00u, time, sequence++});
}

void InputFeed::PressKey(uint8_t key, uint32_t time) { KeyChange(key, true, time); }
void InputFeed::ReleaseKey(uint8_t key, uint32_t time) { KeyChange(key, false, time); }

// Motion arriving while the mouse is not acquired is dropped rather than saved for later.
void InputFeed::MoveMouse(int32_t dx, int32_t dy)
{
    if (!mouse.acquired)
        return;
    pendingMouse.x += dx;
    pendingMouse.y += dy;
}

void InputFeed::TurnWheel(int32_t amount)
{
    if (mouse.acquired)
        pendingMouse.wheel += amount;
}

// Buttons 0..3 need only a present mouse, not an acquired one, unlike motion and wheel.
void InputFeed::SetButton(int button, bool held)
{
    if (button >= 0 && button < 4 && mouse.present)
        pendingMouse.buttons[button] = held ? 0x80 : 0x00;
}

// Losing focus unacquires both devices and clears queued events, key states and the mouse reading.
// Gaining focus acquires nothing; the next Acquire call does that.
void InputFeed::SetFocus(bool nowFocused)
{
    focused = nowFocused;
    if (focused)
        return;
    keyboard.acquired = mouse.acquired = false;
    events.clear();
    // Keys and buttons released while another window has the focus never reach us.
    std::memset(keyStates, 0, sizeof keyStates);
    pendingMouse = MouseReading{};
}

// Unacquires one device. For the keyboard, it also drops the queued events; key states are kept.
void InputFeed::Lose(InputDeviceKind kind)
{
    Of(kind).acquired = false;
    if (kind == InputDeviceKind::Keyboard)
        events.clear();
}

// Replaces every field with a default-built feed, including devices, focus, queue and sequence.
void InputFeed::Reset() { *this = InputFeed{}; }

// A single process-wide feed, built on its first call, used when InputDevice::Init gets no source.
InputFeed& SystemInputFeed()
{
    static InputFeed feed;
    return feed;
}

// ---- InputDevice ------------------------------------------------------------------------------

bool InputDevice::Init(Window* window, bool /*exclusive*/, InputSource* from)
{
    // Dropping earlier acquisitions first makes a second Init start from a clean state.
    Release();
    source = from ? from : &SystemInputFeed();
    if (!source->HasDevice(InputDeviceKind::Keyboard)) {
        ReportSetupError(window, "CreateDevice error");
        return false;
    }
    hasKeyboard = true;
    // Acquire's result is ignored here; without focus it fails, and ReadMouse and ReadKeyboard try
    // again on each read.
    source->Acquire(InputDeviceKind::Keyboard);
    // When the mouse is missing, Init fails, but the keyboard already set up stays acquired and
    // hasKeyboard stays true.
    if (!source->HasDevice(InputDeviceKind::Mouse)) {
        ReportSetupError(window, "CreateDevice error");
        return false;
    }
    hasMouse = true;
    source->Acquire(InputDeviceKind::Mouse);
    return true;
}

void InputDevice::SetKeyboardActive(bool activeNow)
{
    if (!hasKeyboard)
        return;
    if (activeNow)
        source->Acquire(InputDeviceKind::Keyboard);
    else
        source->Unacquire(InputDeviceKind::Keyboard);
}

void InputDevice::SetMouseActive(bool activeNow)
{
    if (!hasMouse)
        return;
    if (activeNow)
        source->Acquire(InputDeviceKind::Mouse);
    else
        source->Unacquire(InputDeviceKind::Mouse);
}

// One failed read triggers a single reacquire and retry. If that also fails, the state becomes an
// all-zero reading rather than keeping stale values.
void InputDevice::ReadMouse()
{
    if (!hasMouse)
        return;
    MouseReading reading;
    if (!source->ReadMouse(reading)) {
        source->Acquire(InputDeviceKind::Mouse);
        if (!source->ReadMouse(reading))
            reading = MouseReading{};
    }
    mouseState = reading;
}

void InputDevice::ReadKeyboard()
{
    if (!hasKeyboard)
        return;
    // Reset to the buffer capacity before each call, because ReadKeyEvents reads count as the room
    // available and overwrites it with the number taken.
    eventCount = kKeyEventBuffer;
    if (!source->ReadKeyEvents(events, eventCount)) {
        source->Acquire(InputDeviceKind::Keyboard);
        eventCount = kKeyEventBuffer;
        if (!source->ReadKeyEvents(events, eventCount))
            eventCount = 0;
    }
    // Key states follow the same retry-then-clear rule as the events, so a lost keyboard reads as
    // no keys held.
    if (!source->ReadKeyStates(keyStates)) {
        source->Acquire(InputDeviceKind::Keyboard);
        if (!source->ReadKeyStates(keyStates))
            std::memset(keyStates, 0, sizeof keyStates);
    }
}

float InputDevice::MouseX() const { return hasMouse ? float(mouseState.x) : 0.0f; }
float InputDevice::MouseY() const { return hasMouse ? float(mouseState.y) : 0.0f; }
float InputDevice::MouseWheel() const { return hasMouse ? float(mouseState.wheel) : 0.0f; }

bool InputDevice::MouseButton(int button) const
{
    return hasMouse && button >= 0 && button < 4 && (mouseState.buttons[button] & 0x80) != 0;
}

// Mode 1 asks whether a press of the key arrived among this frame's events. Mode 2 asks whether
// the key is held in the state table. Any other mode gives false.
bool InputDevice::KeyDown(uint8_t key, int mode) const
{
    if (!hasKeyboard)
        return false;
    if (mode == 1) {
        for (int i = 0; i < eventCount; ++i)
            if (events[i].key == key && (events[i].data & 0x80))
                return true;
        return false;
    }
    if (mode == 2)
        return (keyStates[key] & 0x80) != 0;
    return false;
}

// Looks only at the first event of the frame, and only if it is a press. With DIK_A pressed, a
// shift key held and caps lock on, shift flips to false and the result is 'a'. Keys with no row
// give -1.
int InputDevice::TypedCharacter() const
{
    if (!hasKeyboard || eventCount == 0 || !(events[0].data & 0x80))
        return -1;
    for (const CharacterRow& row : kCharacters) {
        if (row.key != events[0].key)
            continue;
        bool shift = (keyStates[DIK_LSHIFT] & 0x80) || (keyStates[DIK_RSHIFT] & 0x80);
        if (IsLetter(row.plain) && source->CapsLockOn())
            shift = !shift;
        // The cast keeps the result non-negative, so -1 stays distinct from any character.
        return static_cast<unsigned char>(shift ? row.shifted : row.plain);
    }
    return -1;
}

// Unacquires only the devices this object set up, then clears its source and every reading. A
// later read does nothing until Init runs again.
void InputDevice::Release()
{
    if (source) {
        if (hasKeyboard)
            source->Unacquire(InputDeviceKind::Keyboard);
        if (hasMouse)
            source->Unacquire(InputDeviceKind::Mouse);
    }
    source = nullptr;
    hasKeyboard = hasMouse = false;
    eventCount = 0;
    std::memset(keyStates, 0, sizeof keyStates);
    mouseState = MouseReading{};
}

// The process-wide device, built on first use; it holds no source until Init is called.
InputDevice& GetInputDevice()
{
    static InputDevice device;
    return device;
}

} // namespace voxra::platform
