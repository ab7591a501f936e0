// Windows and the message queue. What a window looks like on screen is the display's part: the
// SDL display shows real windows, the headless one none, chosen once by InitDisplay; the queue,
// timers and window procedures here are the same for both.
#include "platform/WindowInternal.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"


#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace voxra::platform {


namespace {

// Set only when InitDisplay fails to open the requested display, and never cleared by a later
// success, so DisplayError keeps reporting the last failure.
std::string lastDisplayError;

// One entry per (window, id) pair, and the window may be null. lastFired is a timeGetTime reading
// that is compared with ElapsedMs.
struct Timer {
    Window* window;
    uintptr_t id;
    uint32_t period;
    uint32_t lastFired;
};

// The whole windowing state for the process. The display object starts as a headless one, so calls
// made before any InitDisplay still have a display to talk to.
struct State {
    DisplayBackend backend = DisplayBackend::Headless;
    std::unique_ptr<Display> display = MakeHeadlessDisplay();
    std::map<std::string, WindowProc> classes;
    std::vector<std::unique_ptr<Window>> windows;
    std::deque<Msg> queue;
    std::vector<Timer> timers;
    bool quitPosted = false;
    int quitCode = 0;
    bool cursorVisible = true;
};

// A function-local static, built on first use, so no call depends on the order in which globals
// are initialised.
State& S()
{
    static State state;
    return state;
}


void Post(Window* w, uint32_t message, WPARAM wParam, LPARAM lParam) { PostToQueue(w, message, wParam, lParam); }

// Timers are low-priority: they only fire when nothing else is queued.
bool FireDueTimer(Msg& out)
{
    // Only the first due timer in insertion order fires per call. lastFired becomes now rather
    // than lastFired + period, so a late timer does not fire a burst to catch up: with period 100,
    // last 0 and now 250, it fires once and is next due at 350.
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

// Priority is queued messages first, then WM_QUIT, then timers. Pump runs first, so input waiting
// at the display joins the queue before the checks.
bool TakeMessage(Msg& msg, bool remove)
{
    State& s = S();
    s.display->Pump();
    if (!s.queue.empty()) {
        msg = s.queue.front();
        if (remove) {
            s.queue.pop_front();
            // Clearing the flag only when the paint leaves the queue lets a later ShowWindow post
            // a fresh WM_PAINT, while repeated shows before that queue just one.
            if (msg.message == WM_PAINT && msg.window)
                msg.window->paintPending = false;
        }
        return true;
    }
    // A quit is delivered only after the queue has drained. It carries no window and the code
    // given to PostQuitMessage.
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

// Gives UINT32_MAX when there is no timer, which asks Wait for no limit, and 0 when a timer is
// overdue. With period 100 and 30 ms elapsed, it gives 70.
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

// Already done when the backend matches and the screen state agrees. A first Headless call returns
// here without Open. An Sdl display left without a screen by an earlier failure is retried.
bool InitDisplay(DisplayBackend backend)
{
    State& s = S();
    if (s.backend == backend && s.display->HasScreen() == (backend == DisplayBackend::Sdl))
        return true;
    // The old display is closed before it is replaced.
    s.display->Close();
    s.display = backend == DisplayBackend::Sdl ? MakeSdlDisplay() : MakeHeadlessDisplay();
    s.backend = backend;
    std::string error;
    if (s.display->Open(error))
        return true;
    // On failure an opened headless display takes over, but s.backend keeps the requested value,
    // so CurrentDisplayBackend reports that backend.
    lastDisplayError = error;
    s.display = MakeHeadlessDisplay();
    s.display->Open(error);
    return false;
}

const std::string& DisplayError() { return lastDisplayError; }

DisplayBackend CurrentDisplayBackend() { return S().backend; }

bool HasDisplay() { return S().display->HasScreen(); }

Display& CurrentDisplay() { return *S().display; }

void ShutdownDisplay()
{
    // The windows' native parts are destroyed through the old display before it is closed and
    // swapped.
    ResetWindowingForTests();
    State& s = S();
    s.display->Close();
    s.display = MakeHeadlessDisplay();
    s.backend = DisplayBackend::Headless;
}

void PostToQueue(Window* w, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    S().queue.push_back(Msg{w, message, wParam, lParam, timeGetTime()});
}

const std::vector<std::unique_ptr<Window>>& AllWindows() { return S().windows; }

bool RegisterWindowClass(const WindowClass& windowClass)
{
    // A second registration of the same name replaces the procedure for windows created later.
    // Existing windows keep the procedure they copied.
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
    // CW_USEDEFAULT stores 0 in the record, but the display is told to choose the position itself.
    w->x = x == CW_USEDEFAULT ? 0 : x;
    w->y = y == CW_USEDEFAULT ? 0 : y;
    w->width = std::max(1, width);
    w->height = std::max(1, height);
    // If the native part cannot be made, the unique_ptr frees the record and WM_CREATE is never
    // sent.
    if (!s.display->CreateNative(*w, style, x == CW_USEDEFAULT, y == CW_USEDEFAULT))
        return nullptr;
    Window* raw = w.get();
    // The window is listed before WM_CREATE, so IsWindow is already true inside the procedure, and
    // calls such as SetTimer made there succeed.
    s.windows.push_back(std::move(w));
    raw->proc(raw, WM_CREATE, 0, 0);
    if (style & WS_VISIBLE)
        ShowWindow(raw);
    return raw;
}

// Unlike CreateWindow, this makes no native part and does not show the window. The caller supplies
// the size and position in the record.
Window* AddWindow(std::unique_ptr<Window> window)
{
    State& s = S();
    auto cls = s.classes.find(window->className);
    if (cls == s.classes.end())
        return nullptr;
    window->proc = cls->second;
    Window* raw = window.get();
    s.windows.push_back(std::move(window));
    raw->proc(raw, WM_CREATE, 0, 0);
    return raw;
}

// A linear search by address, so a pointer to a destroyed window is rejected.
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
    // WM_DESTROY is sent while the window is still listed, so the procedure can still use it. Its
    // timers and queued messages are dropped afterwards, so nothing is later dispatched to the
    // freed record.
    window->proc(window, WM_DESTROY, 0, 0);
    State& s = S();
    std::erase_if(s.timers, [&](const Timer& t) { return t.window == window; });
    std::erase_if(s.queue, [&](const Msg& m) { return m.window == window; });
    auto it = std::find_if(s.windows.begin(), s.windows.end(), [&](auto& w) { return w.get() == window; });
    // The window is searched for again because its procedure ran in between.
    if (it != s.windows.end()) {
        s.display->DestroyNative(**it);
        s.windows.erase(it);
    }
    return true;
}

void ShowWindow(Window* window)
{
    if (!IsWindow(window))
        return;
    S().display->Show(*window);
    // WM_ACTIVATE is posted on every show. The paint is posted only when none is pending.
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
    // The queued WM_PAINT is removed so the paint is not delivered a second time when the queue
    // reaches it.
    std::erase_if(S().queue, [&](const Msg& m) { return m.window == window && m.message == WM_PAINT; });
    window->paintPending = false;
    window->proc(window, WM_PAINT, 0, 0);
}

void SetWindowTitle(Window* window, const std::string& title)
{
    if (!IsWindow(window))
        return;
    window->title = title;
    S().display->SetTitle(*window);
}

std::string GetWindowTitle(Window* window) { return IsWindow(window) ? window->title : std::string(); }

std::string GetWindowClassName(Window* window) { return IsWindow(window) ? window->className : std::string(); }

// An invalid window gives 0 x 0. Otherwise the record is refreshed from the screen before it is
// read.
void GetClientSize(Window* window, int& width, int& height)
{
    width = height = 0;
    if (!IsWindow(window))
        return;
    S().display->ReadClientSize(*window);
    width = window->width;
    height = window->height;
}

void SetWindowPos(Window* window, int x, int y, int width, int height, bool topmost)
{
    if (!IsWindow(window))
        return;
    // The record is updated first, and Place then applies it. Sizes are clamped to at least 1.
    window->x = x;
    window->y = y;
    window->width = std::max(1, width);
    window->height = std::max(1, height);
    S().display->Place(*window, topmost);
}

void SetWindowFullscreen(Window* window, bool fullscreen)
{
    // Nothing is sent to the display when the state does not change.
    if (!IsWindow(window) || window->fullscreen == fullscreen)
        return;
    window->fullscreen = fullscreen;
    S().display->ApplyFullscreen(*window);
}

void SetMouseSpace(Window* window, int width, int height)
{
    if (!IsWindow(window))
        return;
    // Negative sizes become 0, which means client pixels.
    window->mouseWidth = std::max(0, width);
    window->mouseHeight = std::max(0, height);
}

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

// w must be non-null, since it is read before any check. Example: content x 100, width 800 and
// mouse width 800 map client x 500 to 400, and client x 50 to -50. Points in the bars fall outside
// the space, and MakeLParam keeps them as signed 16-bit words.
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

bool PeekMessage(Msg& msg, bool remove) { return TakeMessage(msg, remove); }

// Returns false only for WM_QUIT. Each pass waits no longer than the nearest timer, so a due timer
// is taken on the next pass.
bool GetMessage(Msg& msg)
{
    for (;;) {
        if (TakeMessage(msg, true))
            return msg.message != WM_QUIT;
        if (!S().display->Wait(MsUntilNextTimer())) {
            // Nothing can ever arrive (headless, no timer): hand back a null message instead of
            // blocking for ever.
            msg = Msg{nullptr, WM_NULL, 0, 0, timeGetTime()};
            return true;
        }
    }
}

void TranslateMessage(const Msg&) {}

LRESULT DispatchMessage(const Msg& msg)
{
    // Messages without a window, or for a window already destroyed, are not dispatched and give 0.
    if (!msg.window || !IsWindow(msg.window))
        return 0;
    return msg.window->proc(msg.window, msg.message, msg.wParam, msg.lParam);
}

bool PostMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed. Such a message reaches the loop, but DispatchMessage ignores it.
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
    // Only a flag is set, not a queue entry. A second call replaces the exit code.
    S().quitPosted = true;
    S().quitCode = exitCode;
}

LRESULT DefWindowProc(Window* window, uint32_t message, WPARAM, LPARAM)
{
    // WM_CLOSE destroys the window. Every other message is ignored and gives 0.
    if (message == WM_CLOSE)
        DestroyWindow(window);
    return 0;
}

uintptr_t SetTimer(Window* window, uintptr_t id, uint32_t periodMs)
{
    // A null window makes a timer that belongs to no window. A period of 0 makes the timer due on
    // every call that finds the queue empty.
    if (window && !IsWindow(window))
        return 0;
    uint32_t now = timeGetTime();
    for (auto& t : S().timers) {
        if (t.window == window && t.id == id) {
            t.period = periodMs;
            // Restarting resets lastFired, so the next tick comes a full period after this call.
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
    // Also drops any WM_TIMER for this id already in the queue, such as one posted with
    // PostMessage. Returns whether a timer existed.
    std::erase_if(S().queue, [&](const Msg& m) { return m.window == window && m.message == WM_TIMER && m.wParam == id; });
    return S().timers.size() != before;
}

void SetCursorVisible(bool visible)
{
    // The value is kept here so IsCursorVisible answers without asking the display.
    S().cursorVisible = visible;
    S().display->ShowCursor(visible);
}

bool IsCursorVisible() { return S().cursorVisible; }

void ResetWindowingForTests()
{
    State& s = S();
    // Native parts are destroyed without sending WM_DESTROY. The display itself stays open.
    for (auto& w : s.windows)
        s.display->DestroyNative(*w);
    s.windows.clear();
    s.classes.clear();
    s.queue.clear();
    s.timers.clear();
    s.quitPosted = false;
    s.quitCode = 0;
}

} // namespace voxra::platform
