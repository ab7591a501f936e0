// Keyboard and mouse as the editors read them once per frame: key states and buffered key
// events under DirectInput key codes (DIK), mouse movement and buttons. The data comes from an
// InputSource: the display's own feed (SDL events gathered while messages are pumped, nothing
// at all headless) or a fake one a test fills.
#pragma once
#include <cstdint>
#include <deque>

namespace voxra::platform {

class Window;

// DirectInput key codes: the keyboard's scan codes, extended keys with bit 7 set.
enum DikCode : uint8_t {
    DIK_ESCAPE = 0x01, DIK_1 = 0x02, DIK_2 = 0x03, DIK_3 = 0x04, DIK_4 = 0x05, DIK_5 = 0x06, DIK_6 = 0x07,
    DIK_7 = 0x08, DIK_8 = 0x09, DIK_9 = 0x0A, DIK_0 = 0x0B, DIK_MINUS = 0x0C, DIK_EQUALS = 0x0D, DIK_BACK = 0x0E,
    DIK_TAB = 0x0F, DIK_Q = 0x10, DIK_W = 0x11, DIK_E = 0x12, DIK_R = 0x13, DIK_T = 0x14, DIK_Y = 0x15,
    DIK_U = 0x16, DIK_I = 0x17, DIK_O = 0x18, DIK_P = 0x19, DIK_LBRACKET = 0x1A, DIK_RBRACKET = 0x1B,
    DIK_RETURN = 0x1C, DIK_LCONTROL = 0x1D, DIK_A = 0x1E, DIK_S = 0x1F, DIK_D = 0x20, DIK_F = 0x21, DIK_G = 0x22,
    DIK_H = 0x23, DIK_J = 0x24, DIK_K = 0x25, DIK_L = 0x26, DIK_SEMICOLON = 0x27, DIK_APOSTROPHE = 0x28,
    DIK_GRAVE = 0x29, DIK_LSHIFT = 0x2A, DIK_BACKSLASH = 0x2B, DIK_Z = 0x2C, DIK_X = 0x2D, DIK_C = 0x2E,
    DIK_V = 0x2F, DIK_B = 0x30, DIK_N = 0x31, DIK_M = 0x32, DIK_COMMA = 0x33, DIK_PERIOD = 0x34, DIK_SLASH = 0x35,
    DIK_RSHIFT = 0x36, DIK_MULTIPLY = 0x37, DIK_LMENU = 0x38, DIK_SPACE = 0x39, DIK_CAPITAL = 0x3A,
    DIK_F1 = 0x3B, DIK_F2 = 0x3C, DIK_F3 = 0x3D, DIK_F4 = 0x3E, DIK_F5 = 0x3F, DIK_F6 = 0x40, DIK_F7 = 0x41,
    DIK_F8 = 0x42, DIK_F9 = 0x43, DIK_F10 = 0x44, DIK_NUMLOCK = 0x45, DIK_SCROLL = 0x46, DIK_NUMPAD7 = 0x47,
    DIK_NUMPAD8 = 0x48, DIK_NUMPAD9 = 0x49, DIK_SUBTRACT = 0x4A, DIK_NUMPAD4 = 0x4B, DIK_NUMPAD5 = 0x4C,
    DIK_NUMPAD6 = 0x4D, DIK_ADD = 0x4E, DIK_NUMPAD1 = 0x4F, DIK_NUMPAD2 = 0x50, DIK_NUMPAD3 = 0x51,
    DIK_NUMPAD0 = 0x52, DIK_DECIMAL = 0x53, DIK_OEM_102 = 0x56, DIK_F11 = 0x57, DIK_F12 = 0x58,
    DIK_NUMPADENTER = 0x9C, DIK_RCONTROL = 0x9D, DIK_DIVIDE = 0xB5, DIK_SYSRQ = 0xB7, DIK_RMENU = 0xB8,
    DIK_PAUSE = 0xC5, DIK_HOME = 0xC7, DIK_UP = 0xC8, DIK_PRIOR = 0xC9, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD,
    DIK_END = 0xCF, DIK_DOWN = 0xD0, DIK_NEXT = 0xD1, DIK_INSERT = 0xD2, DIK_DELETE = 0xD3, DIK_LWIN = 0xDB,
    DIK_RWIN = 0xDC, DIK_APPS = 0xDD,
};

// The DIK code of a USB HID keyboard usage (what SDL calls a scancode); 0 for keys a 105-key
// keyboard does not have.
uint8_t DikFromScancode(int scancode);

// One buffered keyboard event. Bit 7 of data's low byte: pressed.
struct KeyEvent {
    uint8_t key = 0;
    uint32_t data = 0;
    uint32_t time = 0;
    uint32_t sequence = 0;
};

constexpr int kKeyEventBuffer = 16;

// Movement since the last read in device units (the wheel in 120ths of a notch); bit 7 of a
// button byte: held. Buttons: 0 left, 1 right, 2 middle, 3 the first side button.
struct MouseReading {
    int32_t x = 0;
    int32_t y = 0;
    int32_t wheel = 0;
    uint8_t buttons[4] = {};
};

enum class InputDeviceKind { Keyboard, Mouse };

// What the input device reads from. Reads fail while their device is not acquired (lost to
// another window); acquiring fails while our window is not in front.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual bool HasDevice(InputDeviceKind kind) const = 0;
    virtual bool Acquire(InputDeviceKind kind) = 0;
    virtual void Unacquire(InputDeviceKind kind) = 0;
    // Takes up to count buffered events, oldest first; count becomes the number taken.
    virtual bool ReadKeyEvents(KeyEvent* events, int& count) = 0;
    virtual bool ReadKeyStates(uint8_t (&states)[256]) = 0;
    // Takes the movement gathered since the last read.
    virtual bool ReadMouse(MouseReading& reading) = 0;
    virtual bool CapsLockOn() const = 0;
};

// A source fed event by event: by the SDL display for the real keyboard and mouse, by tests
// directly. Like a DirectInput device with a buffer of 16, it keeps the first 16 key events
// between reads and drops later ones (the key states still follow them), and it loses both
// devices with the focus.
class InputFeed final : public InputSource {
public:
    bool HasDevice(InputDeviceKind kind) const override;
    bool Acquire(InputDeviceKind kind) override;
    void Unacquire(InputDeviceKind kind) override;
    bool ReadKeyEvents(KeyEvent* events, int& count) override;
    bool ReadKeyStates(uint8_t (&states)[256]) override;
    bool ReadMouse(MouseReading& reading) override;
    bool CapsLockOn() const override { return capsLock; }

    // The producer's side.
    void SetDevicePresent(InputDeviceKind kind, bool present);
    void PressKey(uint8_t key, uint32_t time = 0);
    void ReleaseKey(uint8_t key, uint32_t time = 0);
    void MoveMouse(int32_t dx, int32_t dy);
    void TurnWheel(int32_t amount);
    void SetButton(int button, bool held);
    void SetCapsLock(bool on) { capsLock = on; }
    // Losing the focus unacquires both devices (foreground access) and forgets what they held.
    void SetFocus(bool focused);
    // Another program took the device: the next read fails until it is acquired again.
    void Lose(InputDeviceKind kind);
    // Back to a keyboard and mouse that are present, focused, unacquired and idle.
    void Reset();

private:
    struct Device {
        bool present = true;
        bool acquired = false;
    };
    Device& Of(InputDeviceKind kind) { return kind == InputDeviceKind::Keyboard ? keyboard : mouse; }
    const Device& Of(InputDeviceKind kind) const { return kind == InputDeviceKind::Keyboard ? keyboard : mouse; }
    void KeyChange(uint8_t key, bool pressed, uint32_t time);

    Device keyboard;
    Device mouse;
    bool focused = true;
    bool capsLock = false;
    std::deque<KeyEvent> events;
    uint32_t sequence = 0;
    uint8_t keyStates[256] = {};
    MouseReading pendingMouse;
};

// The display's feed: the SDL display fills it while messages are pumped; headless nothing does.
InputFeed& SystemInputFeed();

class InputDevice {
public:
    // Opens keyboard and mouse on the source (the system feed when null) and acquires them. A
    // missing device fails set-up with a "DirectInput Error" message box; the devices that
    // were not opened then answer every query with nothing. `exclusive` would take the mouse
    // from the rest of the desktop; the editors pass false and the feed has no such mode.
    bool Init(Window* window, bool exclusive, InputSource* source = nullptr);
    void SetKeyboardActive(bool active);
    void SetMouseActive(bool active);
    // Each re-acquires a lost device and reads once more.
    void ReadMouse();
    void ReadKeyboard();
    float MouseX() const;
    float MouseY() const;
    float MouseWheel() const;
    bool MouseButton(int button) const;
    // mode 1: pressed this frame (a buffered press of that key); mode 2: held now.
    bool KeyDown(uint8_t key, int mode) const;
    // The character the frame's first buffered event types, or -1.
    int TypedCharacter() const;
    void Release();

    int EventCount() const { return eventCount; }
    const KeyEvent* Events() const { return events; }
    const uint8_t* KeyStates() const { return keyStates; }
    bool HasKeyboard() const { return hasKeyboard; }
    bool HasMouse() const { return hasMouse; }

private:
    InputSource* source = nullptr;
    bool hasKeyboard = false;
    bool hasMouse = false;
    uint8_t keyStates[256] = {};
    int eventCount = 0;
    KeyEvent events[kKeyEventBuffer] = {};
    MouseReading mouseState;
};

// The process's input device.
InputDevice& GetInputDevice();

} // namespace voxra::platform
