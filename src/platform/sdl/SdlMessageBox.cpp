// The SDL display's way of showing a message box.
#include "platform/MessageBox.h"

#include "platform/WindowInternal.h"

#include <SDL.h>

namespace voxra::platform {

// The low nibble of flags picks the buttons: OK/Cancel, Yes/No, or a lone OK for any other value.
// The next nibble picks the icon kind. The result is the pressed button's ID, or 0 when the box
// could not be shown or no positive ID came back.
int ShowSdlMessageBox(Window* owner, const std::string& text, const std::string& caption, uint32_t flags)
{
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
        count = 2;
        break;
    case MB_YESNO:
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
        count = 2;
        break;
    default:
        // The lone OK answers both Return and Escape.
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
        count = 1;
        break;
    }
    uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
    if ((flags & 0xF0) == MB_ICONERROR)
        kind = SDL_MESSAGEBOX_ERROR;
    else if ((flags & 0xF0) == MB_ICONWARNING)
        kind = SDL_MESSAGEBOX_WARNING;
    // When owner is null or not a listed window, GetSdlWindow gives null and the box has no parent
    // window.
    SDL_MessageBoxData data{kind, GetSdlWindow(owner), caption.c_str(), text.c_str(), count, buttons, nullptr};
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed <= 0)
        return 0;
    return pressed;
}

} // namespace voxra::platform
