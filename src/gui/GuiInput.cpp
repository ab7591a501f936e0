// Filling the GUI's per-frame record from the input layer.
#include "gui/GuiInput.h"

namespace voxra {

void ReadGuiInput(const platform::InputDevice& device, const MouseState& mouse, GuiInput& out)
{
    // The whole record is reset first, so keys and characters from the last frame never carry
    // over.
    out = GuiInput{};
    out.mouseX = mouse.x;
    out.mouseY = mouse.y;
    out.mouseDX = device.MouseX();
    out.mouseDY = device.MouseY();
    out.wheel = device.MouseWheel();
    out.buttons[0] = device.MouseButton(0);
    out.buttons[1] = device.MouseButton(1);
    const int typed = device.TypedCharacter();
    // A negative character from the device means none and maps to kNoCharacter.
    out.typedCharacter = typed < 0 ? GuiInput::kNoCharacter : typed;
    const platform::KeyEvent* events = device.Events();
    for (int i = 0; i < device.EventCount(); ++i)
        if (events[i].data & 0x80)
            out.PressKey(events[i].key);
}

} // namespace voxra
