// Windows and the message queue over SDL2, or over nothing at all in headless runs.
#include "platform/WindowInternal.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <SDL.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace voxra::platform {

class Window {
public:
    std::string className;
    std::string title;
    WindowProc proc = nullptr;
    SDL_Window* sdl = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    int mouseWidth = 0, mouseHeight = 0;
    bool fullscreen = false;
    bool paintPending = false;
};

namespace {

struct Timer {
    Window* window;
    uintptr_t id;
    uint32_t period;
    uint32_t lastFired;
};

struct State {
    DisplayBackend backend = DisplayBackend::Headless;
    bool sdlVideo = false;
    std::map<std::string, WindowProc> classes;
    std::vector<std::unique_ptr<Window>> windows;
    std::deque<Msg> queue;
    std::vector<Timer> timers;
    bool quitPosted = false;
    int quitCode = 0;
    bool cursorVisible = true;
};

State& S()
{
    static State state;
    return state;
}

Window* FindBySdlId(uint32_t id)
{
    // Events of windows that are not ours (or of none) are dropped.
    for (auto& w : S().windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == id)
            return w.get();
    return nullptr;
}

uint32_t VirtualKeyFromSdl(SDL_Keycode key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + static_cast<uint32_t>(key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + static_cast<uint32_t>(key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return VK_F1 + static_cast<uint32_t>(key - SDLK_F1);
    switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    default: return 0;
    }
}

// Client pixels to the window's mouse space.
LPARAM MousePosition(Window* w, int cx, int cy)
{
    if (w->mouseWidth > 0 && w->mouseHeight > 0) {
        int rx, ry, rw, rh;
        GetContentRect(w, rx, ry, rw, rh);
        if (rw > 0 && rh > 0) {
            cx = static_cast<int>(static_cast<int64_t>(cx - rx) * w->mouseWidth / rw);
            cy = static_cast<int>(static_cast<int64_t>(cy - ry) * w->mouseHeight / rh);
        }
    }
    return MakeLParam(cx, cy);
}

void Post(Window* w, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    S().queue.push_back(Msg{w, message, wParam, lParam, timeGetTime()});
}

void TranslateSdlEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: {
        Window* w = FindBySdlId(e.window.windowID);
        if (!w)
            return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Post(w, WM_ACTIVATE, WA_ACTIVE, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Post(w, WM_ACTIVATE, WA_INACTIVE, 0); break;
        case SDL_WINDOWEVENT_CLOSE: Post(w, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED:
            if (!w->paintPending) {
                w->paintPending = true;
                Post(w, WM_PAINT, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            SDL_GetWindowSize(w->sdl, &w->width, &w->height);
            Post(w, WM_SIZE, 0, MakeLParam(w->width, w->height));
            break;
        default: break;
        }
        break;
    }
    case SDL_QUIT:
        // Ctrl+C or the session ending: close like the user would.
        if (!S().windows.empty())
            Post(S().windows.front().get(), WM_CLOSE, 0, 0);
        break;
    case SDL_MOUSEMOTION: {
        Window* w = FindBySdlId(e.motion.windowID);
        if (!w)
            return;
        Post(w, WM_SETCURSOR, 0, 0);
        Post(w, WM_MOUSEMOVE, 0, MousePosition(w, e.motion.x, e.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        Window* w = FindBySdlId(e.button.windowID);
        if (!w)
            return;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        uint32_t message = 0;
        if (e.button.button == SDL_BUTTON_LEFT)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (message)
            Post(w, message, 0, MousePosition(w, e.button.x, e.button.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        Window* w = FindBySdlId(e.wheel.windowID);
        if (w)
            Post(w, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint32_t>(e.wheel.y * 120) << 16), 0);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Window* w = FindBySdlId(e.key.windowID);
        uint32_t vk = VirtualKeyFromSdl(e.key.keysym.sym);
        if (!w || vk == 0)
            return;
        LPARAM l = static_cast<LPARAM>((e.key.keysym.scancode & 0xFF) << 16);
        if (e.key.repeat)
            l |= static_cast<LPARAM>(1) << 30;
        Post(w, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, l);
        break;
    }
    case SDL_TEXTINPUT: {
        Window* w = FindBySdlId(e.text.windowID);
        if (!w)
            return;
        // Only single-byte characters reach the widgets; their fonts hold nothing else.
        for (const char* p = e.text.text; *p; ++p)
            if (static_cast<unsigned char>(*p) < 0x80)
                Post(w, WM_CHAR, static_cast<unsigned char>(*p), 1);
        break;
    }
    default: break;
    }
}

void PumpSdl()
{
    if (!S().sdlVideo)
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        TranslateSdlEvent(e);
}

// Timers are low-priority: they only fire when nothing else is queued.
bool FireDueTimer(Msg& out)
{
    uint32_t now = timeGetTime();
    for (auto& t : S().timers) {
        if (ElapsedMs(now, t.lastFired) >= t.period) {
            t.lastFired = now;
            out = Msg{t.window, WM_TIMER, t.id, 0, now};
            return true;
        }
    }
    return false;
}

bool TakeMessage(Msg& msg, bool remove)
{
    PumpSdl();
    State& s = S();
    if (!s.queue.empty()) {
        msg = s.queue.front();
        if (remove) {
            s.queue.pop_front();
            if (msg.message == WM_PAINT && msg.window)
                msg.window->paintPending = false;
        }
        return true;
    }
    if (s.quitPosted) {
        msg = Msg{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, timeGetTime()};
        if (remove)
            s.quitPosted = false;
        return true;
    }
    Msg timer;
    if (FireDueTimer(timer)) {
        msg = timer;
        if (!remove) {
            // Peeking must not consume the period: undo it and keep the timer due.
            for (auto& t : s.timers)
                if (t.window == timer.window && t.id == timer.wParam)
                    t.lastFired = timer.time - t.period;
        }
        return true;
    }
    return false;
}

uint32_t MsUntilNextTimer()
{
    uint32_t now = timeGetTime();
    uint32_t best = UINT32_MAX;
    for (auto& t : S().timers) {
        uint32_t elapsed = ElapsedMs(now, t.lastFired);
        best = std::min(best, elapsed >= t.period ? 0 : t.period - elapsed);
    }
    return best;
}

} // namespace

bool InitDisplay(DisplayBackend backend)
{
    State& s = S();
    s.backend = backend;
    if (backend == DisplayBackend::Headless)
        return true;
    if (!s.sdlVideo) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        s.sdlVideo = true;
    }
    SetMessageBoxPresenter(&ShowSdlMessageBox);
    return true;
}

DisplayBackend CurrentDisplayBackend() { return S().backend; }

bool HasDisplay() { return S().backend == DisplayBackend::Sdl && S().sdlVideo; }

void ShutdownDisplay()
{
    ResetWindowingForTests();
    State& s = S();
    if (s.sdlVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s.sdlVideo = false;
    }
    SetMessageBoxPresenter(nullptr);
    s.backend = DisplayBackend::Headless;
}

bool RegisterWindowClass(const WindowClass& windowClass)
{
    if (windowClass.name.empty() || !windowClass.proc)
        return false;
    S().classes[windowClass.name] = windowClass.proc;
    return true;
}

Window* CreateWindow(const std::string& className, const std::string& title, uint32_t style, int x, int y,
                     int width, int height)
{
    State& s = S();
    auto cls = s.classes.find(className);
    if (cls == s.classes.end())
        return nullptr;
    auto w = std::make_unique<Window>();
    w->className = className;
    w->title = title;
    w->proc = cls->second;
    w->x = x == CW_USEDEFAULT ? 0 : x;
    w->y = y == CW_USEDEFAULT ? 0 : y;
    w->width = std::max(1, width);
    w->height = std::max(1, height);
    if (HasDisplay()) {
        uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (!(style & WS_CAPTION))
            flags |= SDL_WINDOW_BORDERLESS;
        int sx = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
        int sy = y == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
        w->sdl = SDL_CreateWindow(title.c_str(), sx, sy, w->width, w->height, flags);
        if (!w->sdl)
            return nullptr;
    }
    Window* raw = w.get();
    s.windows.push_back(std::move(w));
    raw->proc(raw, WM_CREATE, 0, 0);
    if (style & WS_VISIBLE)
        ShowWindow(raw);
    return raw;
}

bool IsWindow(Window* window)
{
    for (auto& w : S().windows)
        if (w.get() == window)
            return true;
    return false;
}

bool DestroyWindow(Window* window)
{
    if (!IsWindow(window))
        return false;
    window->proc(window, WM_DESTROY, 0, 0);
    State& s = S();
    std::erase_if(s.timers, [&](const Timer& t) { return t.window == window; });
    std::erase_if(s.queue, [&](const Msg& m) { return m.window == window; });
    auto it = std::find_if(s.windows.begin(), s.windows.end(), [&](auto& w) { return w.get() == window; });
    if (it != s.windows.end()) {
        if ((*it)->sdl)
            SDL_DestroyWindow((*it)->sdl);
        s.windows.erase(it);
    }
    return true;
}

void ShowWindow(Window* window)
{
    if (!IsWindow(window))
        return;
    if (window->sdl) {
        SDL_ShowWindow(window->sdl);
        SDL_RaiseWindow(window->sdl);
    }
    Post(window, WM_ACTIVATE, WA_ACTIVE, 0);
    if (!window->paintPending) {
        window->paintPending = true;
        Post(window, WM_PAINT, 0, 0);
    }
}

void UpdateWindow(Window* window)
{
    // A pending paint is delivered at once, as a sent message.
    if (!IsWindow(window) || !window->paintPending)
        return;
    std::erase_if(S().queue, [&](const Msg& m) { return m.window == window && m.message == WM_PAINT; });
    window->paintPending = false;
    window->proc(window, WM_PAINT, 0, 0);
}

void SetWindowTitle(Window* window, const std::string& title)
{
    if (!IsWindow(window))
        return;
    window->title = title;
    if (window->sdl)
        SDL_SetWindowTitle(window->sdl, title.c_str());
}

std::string GetWindowTitle(Window* window) { return IsWindow(window) ? window->title : std::string(); }

std::string GetWindowClassName(Window* window) { return IsWindow(window) ? window->className : std::string(); }

void GetClientSize(Window* window, int& width, int& height)
{
    width = height = 0;
    if (!IsWindow(window))
        return;
    if (window->sdl)
        SDL_GetWindowSize(window->sdl, &window->width, &window->height);
    width = window->width;
    height = window->height;
}

void SetWindowPos(Window* window, int x, int y, int width, int height, bool topmost)
{
    if (!IsWindow(window))
        return;
    window->x = x;
    window->y = y;
    window->width = std::max(1, width);
    window->height = std::max(1, height);
    if (window->sdl) {
        if (window->fullscreen) {
            SDL_SetWindowFullscreen(window->sdl, 0);
            window->fullscreen = false;
        }
        SDL_SetWindowSize(window->sdl, window->width, window->height);
        SDL_SetWindowPosition(window->sdl, x, y);
        SDL_SetWindowAlwaysOnTop(window->sdl, topmost ? SDL_TRUE : SDL_FALSE);
        SDL_ShowWindow(window->sdl);
    }
}

void SetWindowFullscreen(Window* window, bool fullscreen)
{
    if (!IsWindow(window) || window->fullscreen == fullscreen)
        return;
    window->fullscreen = fullscreen;
    if (window->sdl) {
        SDL_SetWindowFullscreen(window->sdl, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_GetWindowSize(window->sdl, &window->width, &window->height);
    }
}

void SetMouseSpace(Window* window, int width, int height)
{
    if (!IsWindow(window))
        return;
    window->mouseWidth = std::max(0, width);
    window->mouseHeight = std::max(0, height);
}

SDL_Window* GetSdlWindow(Window* window) { return IsWindow(window) ? window->sdl : nullptr; }

void GetContentRect(Window* window, int& x, int& y, int& width, int& height)
{
    int cw = 0, ch = 0;
    GetClientSize(window, cw, ch);
    x = y = 0;
    width = cw;
    height = ch;
    if (!IsWindow(window) || window->mouseWidth <= 0 || window->mouseHeight <= 0 || cw <= 0 || ch <= 0)
        return;
    // Letterbox: keep the back buffer's aspect ratio inside the client area.
    int64_t scaledW = static_cast<int64_t>(ch) * window->mouseWidth / window->mouseHeight;
    if (scaledW <= cw) {
        width = static_cast<int>(scaledW);
        x = (cw - width) / 2;
    } else {
        height = static_cast<int>(static_cast<int64_t>(cw) * window->mouseHeight / window->mouseWidth);
        y = (ch - height) / 2;
    }
}

bool PeekMessage(Msg& msg, bool remove) { return TakeMessage(msg, remove); }

bool GetMessage(Msg& msg)
{
    for (;;) {
        if (TakeMessage(msg, true))
            return msg.message != WM_QUIT;
        uint32_t wait = MsUntilNextTimer();
        if (S().sdlVideo) {
            SDL_Event e;
            int timeout = wait == UINT32_MAX ? -1 : static_cast<int>(std::min<uint32_t>(wait, 1000));
            if (SDL_WaitEventTimeout(&e, timeout))
                TranslateSdlEvent(e);
        } else if (wait == UINT32_MAX) {
            // Nothing can ever arrive in a headless run with no timer: hand back a null message
            // instead of blocking forever.
            msg = Msg{nullptr, WM_NULL, 0, 0, timeGetTime()};
            return true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint32_t>(wait, 50)));
        }
    }
}

void TranslateMessage(const Msg&) {}

LRESULT DispatchMessage(const Msg& msg)
{
    if (!msg.window || !IsWindow(msg.window))
        return 0;
    return msg.window->proc(msg.window, msg.message, msg.wParam, msg.lParam);
}

bool PostMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (window && !IsWindow(window))
        return false;
    Post(window, message, wParam, lParam);
    return true;
}

LRESULT SendMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(window))
        return 0;
    return window->proc(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    S().quitPosted = true;
    S().quitCode = exitCode;
}

LRESULT DefWindowProc(Window* window, uint32_t message, WPARAM, LPARAM)
{
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

uintptr_t SetTimer(Window* window, uintptr_t id, uint32_t periodMs)
{
    if (window && !IsWindow(window))
        return 0;
    uint32_t now = timeGetTime();
    for (auto& t : S().timers) {
        if (t.window == window && t.id == id) {
            t.period = periodMs;
            t.lastFired = now;
            return id;
        }
    }
    S().timers.push_back(Timer{window, id, periodMs, now});
    return id;
}

bool KillTimer(Window* window, uintptr_t id)
{
    auto before = S().timers.size();
    std::erase_if(S().timers, [&](const Timer& t) { return t.window == window && t.id == id; });
    std::erase_if(S().queue, [&](const Msg& m) { return m.window == window && m.message == WM_TIMER && m.wParam == id; });
    return S().timers.size() != before;
}

void SetCursorVisible(bool visible)
{
    S().cursorVisible = visible;
    if (S().sdlVideo)
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool IsCursorVisible() { return S().cursorVisible; }

void ResetWindowingForTests()
{
    State& s = S();
    for (auto& w : s.windows)
        if (w->sdl)
            SDL_DestroyWindow(w->sdl);
    s.windows.clear();
    s.classes.clear();
    s.queue.clear();
    s.timers.clear();
    s.quitPosted = false;
    s.quitCode = 0;
}

} // namespace voxra::platform
