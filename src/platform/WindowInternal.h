// What the rest of the platform layer (the GL device) needs to know about a window.
#pragma once
#include "platform/Window.h"

struct SDL_Window;

namespace voxra::platform {

SDL_Window* GetSdlWindow(Window* window);

// Where the back buffer is shown inside the client area: the largest rectangle with the mouse
// space's aspect ratio, centred (the whole client when no mouse space is set). Window units.
void GetContentRect(Window* window, int& x, int& y, int& width, int& height);

} // namespace voxra::platform
