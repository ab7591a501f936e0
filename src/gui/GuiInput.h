// The per-frame input record the toolkit reads: the application fills it from its input layer
// once a frame; tests fill it directly. Nothing here depends on how the input was gathered.
#pragma once
#include <cstdint>

#include "core/MouseState.h"
#include "platform/Input.h"

namespace voxra {

// The widgets react to the input layer's DirectInput key codes.
using platform::DIK_BACK;
using platform::DIK_DOWN;
using platform::DIK_LEFT;
using platform::DIK_NUMPADENTER;
using platform::DIK_RETURN;
using platform::DIK_RIGHT;
using platform::DIK_UP;

struct GuiInput {
    static constexpr int kMaxKeys = 16;
    static constexpr int kNoCharacter = 255;

    float mouseX = 0.0f, mouseY = 0.0f;   // normalised 0..1 of the client area
    float mouseDX = 0.0f, mouseDY = 0.0f; // device movement this frame
    float wheel = 0.0f;                   // wheel delta this frame (device units, 120 a notch)
    // Held at the end of the frame: [0] left, [1] right.
    bool buttons[2] = {false, false};
    // Presses seen during the frame. A press and release between two frames leaves the button
    // up but a count of 1, so a click within one frame still clicks. An input layer that only
    // knows held states leaves these 0; presses are then taken from the held states.
    int presses[2] = {0, 0};
    int typedCharacter = kNoCharacter;     // the character typed this frame, 255 = none
    int keyCount = 0;                      // keys that went down this frame
    int keys[kMaxKeys] = {};               // their DIK codes

    bool KeyPressed(int dik) const
    {
        for (int i = 0; i < keyCount && i < kMaxKeys; ++i)
            if (keys[i] == dik)
                return true;
        return false;
    }
    void PressKey(int dik)
    {
        if (keyCount < kMaxKeys)
            keys[keyCount++] = dik;
    }
};

// Fills the record from the frame's input: the pointer from the mouse record the frame keeps,
// movement, wheel and buttons from the input device, and the keys its buffered events pressed.
// The device keeps held states only, so `presses` stays 0 and the manager takes presses from
// them.
void ReadGuiInput(const platform::InputDevice& device, const MouseState& mouse, GuiInput& out);

} // namespace voxra
