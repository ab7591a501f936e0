// What the platform layer's own pieces share about windows: the window record, the display a
// window is shown on, and the queue the displays post input to.
#pragma once
#include "platform/GfxTypes.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace voxra::platform {

class GlDrawable;

class Window {
public:
    std::string className;
    std::string title;
    WindowProc proc = nullptr;
    SDL_Window* sdl = nullptr; // set by the SDL display only
    int x = 0, y = 0, width = 0, height = 0;
    int mouseWidth = 0, mouseHeight = 0;
    bool fullscreen = false;
    bool paintPending = false;
    // Made by another program (an X window id we were given): never moved, sized, raised or
    // made full screen by us, and not destroyed with our record.
    bool foreign = false;
};

// How windows appear: an SDL display with real windows and input, or the headless one, which
// has no screen and no input, so its windows live only in the message queue. InitDisplay picks
// one for the whole run.
class Display {
public:
    virtual ~Display() = default;
    // False, with the reason, when the display cannot run here.
    virtual bool Open(std::string& error) = 0;
    virtual void Close() = 0;
    virtual bool HasScreen() const = 0;
    // Gives a new window its on-screen part (hidden until Show); defaultX/Y ask the display to
    // place it. False when that fails.
    virtual bool CreateNative(Window& window, uint32_t style, bool defaultX, bool defaultY) = 0;
    virtual void DestroyNative(Window& window) = 0;
    virtual void Show(Window& window) = 0;
    virtual void SetTitle(Window& window) = 0;
    // Brings window.width and height up to date with the screen.
    virtual void ReadClientSize(Window& window) = 0;
    // Moves and sizes the window to its record, leaving full screen.
    virtual void Place(Window& window, bool topmost) = 0;
    virtual void ApplyFullscreen(Window& window) = 0;
    // Posts whatever input is waiting.
    virtual void Pump() = 0;
    // Waits at most timeoutMs (UINT32_MAX: no limit) for input and posts it. False when nothing
    // can ever arrive within that, so the caller must not wait.
    virtual bool Wait(uint32_t timeoutMs) = 0;
    virtual void ShowCursor(bool visible) = 0;
    // The display modes of the first monitor and its desktop mode.
    virtual void ListModes(std::vector<DisplayMode>& modes, DisplayMode& desktop) = 0;
    // The adapter's driver name as the device reports it.
    virtual const char* DriverName() const = 0;
    // Where a GL context draws: the window's own surface, or none (offscreen, surfaceless) for a
    // null window or a display without a screen. Null, with the reason, when none can be made.
    virtual std::unique_ptr<GlDrawable> CreateGlDrawable(Window* window, std::string& error) = 0;
};

// The display InitDisplay chose.
Display& CurrentDisplay();

std::unique_ptr<Display> MakeSdlDisplay();
std::unique_ptr<Display> MakeHeadlessDisplay();

void PostToQueue(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Takes a window whose native part the caller made (a foreign one) into the list and sends it
// WM_CREATE; null when its class is unknown.
Window* AddWindow(std::unique_ptr<Window> window);
const std::vector<std::unique_ptr<Window>>& AllWindows();

// Client pixels to the window's mouse space (see SetMouseSpace).
LPARAM MousePosition(Window* window, int clientX, int clientY);

SDL_Window* GetSdlWindow(Window* window);

// Where the back buffer is shown inside the client area: the largest rectangle with the mouse
// space's aspect ratio, centred (the whole client when no mouse space is set). Window units.
void GetContentRect(Window* window, int& x, int& y, int& width, int& height);

} // namespace voxra::platform
