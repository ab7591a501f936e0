// Message boxes: always on standard error, shown with SDL when a display exists.
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

#include <SDL.h>
#include <cstdio>

namespace voxra::platform {
namespace {

// Constructed on first use, so a handler can be installed before any other static in the program
// has run.
MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

// The low four bits choose the button set: a yes/no box answers IDYES, and every other set answers
// IDOK. For example, MB_OKCANCEL with no display returns IDOK.
int DefaultAnswer(uint32_t flags) { return (flags & 0xF) == MB_YESNO ? IDYES : IDOK; }

} // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) { Handler() = std::move(handler); }

int MessageBox(Window* owner, const std::string& text, const std::string& caption, uint32_t flags)
{
    // The text goes to standard error and is flushed before any other step, so it is recorded even
    // when a handler or a default answers.
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    // An installed handler replaces both the display box and the headless default.
    if (Handler())
        return Handler()(text, caption, flags);
    if (!HasDisplay())
        return DefaultAnswer(flags);

    // Two entries hold the largest button set used below.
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
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
        count = 1;
        break;
    }
    uint32_t kind = SDL_MESSAGEBOX_INFORMATION;
    // Bits 4 to 7 choose the icon; any value other than error or warning shows an information box.
    if ((flags & 0xF0) == MB_ICONERROR)
        kind = SDL_MESSAGEBOX_ERROR;
    else if ((flags & 0xF0) == MB_ICONWARNING)
        kind = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData data{kind, GetSdlWindow(owner), caption.c_str(), text.c_str(), count, buttons, nullptr};
    int pressed = 0;
    // A failed call, or a button id that is not positive, falls back to the same answer a headless
    // run gives.
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed <= 0)
        return DefaultAnswer(flags);
    return pressed;
}

} // namespace voxra::platform
