// Windows and the message queue, with the message semantics the application frame relies on:
// posted messages are taken with PeekMessage/GetMessage and dispatched to the window's
// procedure; DestroyWindow sends WM_DESTROY directly; timers arrive as WM_TIMER. Two backends
// exist: SDL2 windows, and headless windows that only live in the queue (tests inject messages
// into either with PostMessage).
#pragma once
#include <cstdint>
#include <string>

namespace voxra::platform {

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

enum MessageId : uint32_t {
    WM_NULL = 0x0000,
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_CHAR = 0x0102,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
};

// wParam of WM_ACTIVATE.
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

// Virtual-key codes carried by WM_KEYDOWN / WM_KEYUP.
enum VirtualKey : uint32_t {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
    VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70,
};

constexpr LPARAM MakeLParam(int lo, int hi)
{
    return static_cast<LPARAM>((static_cast<uint32_t>(lo) & 0xFFFFu) | ((static_cast<uint32_t>(hi) & 0xFFFFu) << 16));
}
// Signed low and high words, as mouse coordinates are read.
constexpr int LParamX(LPARAM l) { return static_cast<int16_t>(static_cast<uint32_t>(l) & 0xFFFFu); }
constexpr int LParamY(LPARAM l) { return static_cast<int16_t>((static_cast<uint32_t>(l) >> 16) & 0xFFFFu); }

class Window;
using WindowProc = LRESULT (*)(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);

struct Msg {
    Window* window = nullptr;
    uint32_t message = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;
};

enum class DisplayBackend { Headless, Sdl };

// Chooses the backend for every window created afterwards. Sdl fails (returns false) when no
// display can be opened. Headless needs nothing.
bool InitDisplay(DisplayBackend backend);
DisplayBackend CurrentDisplayBackend();
// Why the last InitDisplay failed: one line for the user.
const std::string& DisplayError();
bool HasDisplay();
void ShutdownDisplay();

struct WindowClass {
    std::string name;
    WindowProc proc = nullptr;
};

bool RegisterWindowClass(const WindowClass& windowClass);

enum WindowStyle : uint32_t {
    WS_POPUP = 0x80000000u,
    WS_CAPTION = 0x00C00000u,
    WS_VISIBLE = 0x10000000u,
};
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// Returns null when the class is unknown or the window cannot be made. Sends WM_CREATE.
Window* CreateWindow(const std::string& className, const std::string& title, uint32_t style, int x, int y,
                     int width, int height);
// Sends WM_DESTROY to the procedure, then removes the window and its timers and messages.
bool DestroyWindow(Window* window);
bool IsWindow(Window* window);

// Showing a window activates it (a WM_ACTIVATE with WA_ACTIVE is posted) and asks for a paint.
void ShowWindow(Window* window);
void UpdateWindow(Window* window);
void SetWindowTitle(Window* window, const std::string& title);
std::string GetWindowTitle(Window* window);
std::string GetWindowClassName(Window* window);
void GetClientSize(Window* window, int& width, int& height);
// Moves and sizes the client area.
void SetWindowPos(Window* window, int x, int y, int width, int height, bool topmost);
// Full screen covers the desktop (no mode switch); the back buffer is scaled onto it.
void SetWindowFullscreen(Window* window, bool fullscreen);
// Mouse coordinates are reported in this logical space (the back-buffer size) whatever the
// window's real size; 0 x 0 means client pixels.
void SetMouseSpace(Window* window, int width, int height);

bool PeekMessage(Msg& msg, bool remove);
// Waits for a message; returns false when it took WM_QUIT.
bool GetMessage(Msg& msg);
void TranslateMessage(const Msg& msg);
LRESULT DispatchMessage(const Msg& msg);
bool PostMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
LRESULT DefWindowProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);

// A window timer posts WM_TIMER (wParam = id) every periodMs of timeGetTime. Setting an
// existing id restarts it.
uintptr_t SetTimer(Window* window, uintptr_t id, uint32_t periodMs);
bool KillTimer(Window* window, uintptr_t id);

// SetCursor(false) hides the pointer over our windows.
void SetCursorVisible(bool visible);
bool IsCursorVisible();

// Drops every window, class, timer and queued message (tests start from nothing).
void ResetWindowingForTests();

} // namespace voxra::platform
