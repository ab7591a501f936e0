// The SDL display: real windows, input events turned into window messages, the cursor, and
// message boxes on screen.
#include "platform/Input.h"
#include "platform/MessageBox.h"
#include "platform/WindowInternal.h"
#include "platform/gl/GlContext.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace voxra::platform {
namespace {

// The DIK table is written against the USB usages SDL's scancodes are.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_APPLICATION == 101 && SDL_SCANCODE_LCTRL == 224 &&
              SDL_SCANCODE_RGUI == 231);

// Compares each window's SDL id with the event's, skipping windows that have no SDL window, so the
// cost grows with the number of windows.
Window* FindBySdlId(uint32_t id)
{
    // Events of windows that are not ours (or of none) are dropped.
    for (auto& w : AllWindows())
        if (w->sdl && SDL_GetWindowID(w->sdl) == id)
            return w.get();
    return nullptr;
}

// Letters map to uppercase ASCII and digits to '0'..'9'. F1 to F12 form a run starting at VK_F1,
// and a fixed list goes through the switch. Anything else gives 0, which callers treat as "no key
// message". Example: SDLK_c is two past SDLK_a, giving 'A' + 2 = 'C'.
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
    // Left and right modifiers collapse into one virtual key each, so a key message cannot tell
    // which side was pressed.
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

// Turns one SDL event into updates of the shared input feed and messages posted to the matching
// window's queue. Window events for windows not found here end without any effect.
void TranslateSdlEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: {
        Window* w = FindBySdlId(e.window.windowID);
        if (!w)
            return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SystemInputFeed().SetFocus(true);
            // The input feed learns the focus change before the activate message is queued.
            PostToQueue(w, WM_ACTIVATE, WA_ACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SystemInputFeed().SetFocus(false);
            PostToQueue(w, WM_ACTIVATE, WA_INACTIVE, 0);
            break;
        case SDL_WINDOWEVENT_CLOSE: PostToQueue(w, WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_EXPOSED:
            // paintPending keeps repeated expose events from piling up paint messages: only one
            // WM_PAINT is queued until the flag is cleared again.
            if (!w->paintPending) {
                w->paintPending = true;
                PostToQueue(w, WM_PAINT, 0, 0);
            }
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The new size is stored on the window before WM_SIZE is posted, so handlers reading
            // w->width and w->height see the same values that MakeLParam packs.
            SDL_GetWindowSize(w->sdl, &w->width, &w->height);
            PostToQueue(w, WM_SIZE, 0, MakeLParam(w->width, w->height));
            break;
        default: break;
        }
        break;
    }
    case SDL_QUIT:
        // Ctrl+C or the session ending: close like the user would.
        if (!AllWindows().empty())
            PostToQueue(AllWindows().front().get(), WM_CLOSE, 0, 0);
        break;
    case SDL_MOUSEMOTION: {
        Window* w = FindBySdlId(e.motion.windowID);
        if (!w)
            return;
        // The input feed gets relative motion, while the window message carries the absolute
        // position converted by MousePosition.
        SystemInputFeed().MoveMouse(e.motion.xrel, e.motion.yrel);
        PostToQueue(w, WM_SETCURSOR, 0, 0);
        PostToQueue(w, WM_MOUSEMOVE, 0, MousePosition(w, e.motion.x, e.motion.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        Window* w = FindBySdlId(e.button.windowID);
        if (!w)
            return;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Input feed button index: left 0, right 1, middle 2, X1 3. Any other button, X2 included,
        // gives -1, which is passed to SetButton as it is.
        int inputButton = e.button.button == SDL_BUTTON_LEFT     ? 0
                          : e.button.button == SDL_BUTTON_RIGHT  ? 1
                          : e.button.button == SDL_BUTTON_MIDDLE ? 2
                          : e.button.button == SDL_BUTTON_X1     ? 3
                                                                 : -1;
        SystemInputFeed().SetButton(inputButton, down);
        // X1 and any other extra button reach only the input feed; no window message is posted for
        // them.
        uint32_t message = 0;
        if (e.button.button == SDL_BUTTON_LEFT)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (e.button.button == SDL_BUTTON_RIGHT)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else if (e.button.button == SDL_BUTTON_MIDDLE)
            message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        if (message)
            PostToQueue(w, message, 0, MousePosition(w, e.button.x, e.button.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        Window* w = FindBySdlId(e.wheel.windowID);
        if (w)
            SystemInputFeed().TurnWheel(e.wheel.y * 120);
        if (w)
            PostToQueue(w, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint32_t>(e.wheel.y * 120) << 16), 0);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        Window* w = FindBySdlId(e.key.windowID);
        if (!w)
            return;
        // The DIK code feeds both the input feed and, below, the scan code packed into lParam.
        uint8_t dik = DikFromScancode(e.key.keysym.scancode);
        InputFeed& feed = SystemInputFeed();
        // Caps Lock is refreshed from the modifier mask on every key event, whether or not the key
        // itself is mapped.
        feed.SetCapsLock((e.key.keysym.mod & KMOD_CAPS) != 0);
        // The keyboard device reports changes, not the typematic repeats.
        if (!e.key.repeat) {
            if (e.type == SDL_KEYDOWN)
                feed.PressKey(dik, e.key.timestamp);
            else
                feed.ReleaseKey(dik, e.key.timestamp);
        }
        uint32_t vk = VirtualKeyFromSdl(e.key.keysym.sym);
        // Keys without a virtual-key mapping still reached the input feed above, but no window
        // message is posted for them.
        if (vk == 0)
            return;
        // As Windows packs it: the scan code in bits 16-23, the extended-key flag in bit 24.
        LPARAM l = static_cast<LPARAM>((uint32_t(dik & 0x7F) << 16) | (uint32_t(dik & 0x80) << 17));
        // Bit 30 is the previous-key-state flag. It is set for SDL's repeat events, so handlers
        // can tell a held key from a fresh press.
        if (e.key.repeat)
            l |= static_cast<LPARAM>(1) << 30;
        PostToQueue(w, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, l);
        break;
    }
    case SDL_TEXTINPUT: {
        Window* w = FindBySdlId(e.text.windowID);
        if (!w)
            return;
        // Only single-byte characters reach the widgets; their fonts hold nothing else.
        for (const char* p = e.text.text; *p; ++p)
            if (static_cast<unsigned char>(*p) < 0x80)
                PostToQueue(w, WM_CHAR, static_cast<unsigned char>(*p), 1);
        break;
    }
    default: break;
    }
}

// SDL falls back to drivers that draw nowhere when no display is reachable; a user who did not
// ask for one of them would otherwise get an invisible window that runs until killed.
bool IsScreenlessDriver(const char* driver)
{
    // Only the exact names "offscreen" and "dummy" count; a null driver name is not screenless.
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Renders through an SDL GL context tied to a Window. Each call looks the SDL window up again
// through GetSdlWindow, so once the window is removed these calls do nothing. The destructor
// deletes the context either way.
class SdlDrawable final : public GlDrawable {
public:
    SdlDrawable(Window* window, SDL_GLContext context) : window(window), context(context) {}
    ~SdlDrawable() override { SDL_GL_DeleteContext(context); }
    void MakeCurrent() override
    {
        if (SDL_Window* sdl = GetSdlWindow(window))
            SDL_GL_MakeCurrent(sdl, context);
    }
    void Swap() override
    {
        if (SDL_Window* sdl = GetSdlWindow(window))
            SDL_GL_SwapWindow(sdl);
    }
    void DrawableSize(int& width, int& height) const override
    {
        // Stays 0 x 0 when the window is no longer listed.
        width = height = 0;
        if (SDL_Window* sdl = GetSdlWindow(window))
            SDL_GL_GetDrawableSize(sdl, &width, &height);
    }
    bool ShowsWindow() const override { return true; }

    bool MayTakeGammaRamp() const override
    {
        // SDL keeps the ramp of a window without input focus for later and reports success
        // without asking the display, which may refuse it then: only a focused window's answer
        // is believed.
        SDL_Window* sdl = GetSdlWindow(window);
        // displayRefusesRamps is never cleared for this drawable, so a display that refused once
        // is not asked again.
        return sdl && !displayRefusesRamps && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS);
    }

    bool SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) override
    {
        if (!MayTakeGammaRamp())
            return false;
        SDL_Window* sdl = GetSdlWindow(window);
        // The display's own ramp is read once, before the first ramp of ours replaces it, so
        // RestoreGammaRamp can put it back. A failing read marks the display as refusing.
        if (!displayRampSaved) {
            if (SDL_GetWindowGammaRamp(sdl, savedDisplayRamp[0], savedDisplayRamp[1], savedDisplayRamp[2]) != 0) {
                displayRefusesRamps = true;
                return false;
            }
            displayRampSaved = true;
        }
        if (SDL_SetWindowGammaRamp(sdl, red, green, blue) == 0)
            return true;
        // X11 takes ramps only on DirectColor visuals, Wayland not at all. SDL has kept the
        // refused ramp to try again at the next focus: give it the display's own back.
        displayRefusesRamps = true;
        RestoreGammaRamp();
        return false;
    }

    void RestoreGammaRamp() override
    {
        // Only a saved ramp is put back. displayRampSaved is cleared even when the window is gone,
        // so the next SetGammaRamp reads the display's ramp afresh.
        if (!displayRampSaved)
            return;
        if (SDL_Window* sdl = GetSdlWindow(window))
            SDL_SetWindowGammaRamp(sdl, savedDisplayRamp[0], savedDisplayRamp[1], savedDisplayRamp[2]);
        displayRampSaved = false;
    }

private:
    Window* window;
    SDL_GLContext context;
    bool displayRampSaved = false;
    bool displayRefusesRamps = false;
    // Three channels of 256 entries each, the size SDL's window gamma ramp calls read and write.
    uint16_t savedDisplayRamp[3][256] = {};
};

std::unique_ptr<GlDrawable> MakeSdlDrawable(Window* window, std::string& error)
{
    // The attributes are read by SDL_GL_CreateContext, so they are set before it: a 3.3 core,
    // double-buffered context.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window->sdl);
    if (!context) {
        error = SDL_GetError();
        return nullptr;
    }
    // Made current at once so that the swap interval set next applies to this context.
    SDL_GL_MakeCurrent(window->sdl, context);
    // The original presentation interval "default" waits for the vertical blank.
    SDL_GL_SetSwapInterval(1);
    return std::make_unique<SdlDrawable>(window, context);
}

// open records whether Open succeeded. Close and the destructor check it, so the video subsystem
// is quit at most once per successful Open.
class SdlDisplay final : public Display {
public:
    bool Open(std::string& error) override
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        // A screenless driver is accepted only when SDL_VIDEODRIVER names it. strstr finds the
        // name anywhere in the variable, so a value listing several drivers that includes it also
        // counts.
        if (IsScreenlessDriver(driver) && !(asked && std::strstr(asked, driver))) {
            error = std::string("no display is reachable (SDL fell back to its \"") + driver + "\" driver)";
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        open = true;
        // While the display is open, message boxes are shown through SDL; Close removes the
        // presenter again.
        SetMessageBoxPresenter(&ShowSdlMessageBox);
        return true;
    }

    void Close() override
    {
        if (!open)
            return;
        SetMessageBoxPresenter(nullptr);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        open = false;
    }

    ~SdlDisplay() override { Close(); }

    bool HasScreen() const override { return open; }

    bool CreateNative(Window& w, uint32_t style, bool defaultX, bool defaultY) override
    {
        // Windows start hidden, and Show or Place makes them visible. A style without WS_CAPTION
        // gives a borderless window.
        uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
        if (!(style & WS_CAPTION))
            flags |= SDL_WINDOW_BORDERLESS;
        // SDL_WINDOWPOS_UNDEFINED leaves that coordinate to the window manager.
        int sx = defaultX ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : w.x;
        int sy = defaultY ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : w.y;
        w.sdl = SDL_CreateWindow(w.title.c_str(), sx, sy, w.width, w.height, flags);
        return w.sdl != nullptr;
    }

    void DestroyNative(Window& w) override
    {
        if (w.sdl)
            SDL_DestroyWindow(w.sdl);
        w.sdl = nullptr;
    }

    void Show(Window& w) override
    {
        // Foreign windows belong to another program and are never shown or raised here.
        if (!w.sdl || w.foreign)
            return;
        SDL_ShowWindow(w.sdl);
        SDL_RaiseWindow(w.sdl);
    }

    void SetTitle(Window& w) override
    {
        if (w.sdl)
            SDL_SetWindowTitle(w.sdl, w.title.c_str());
    }

    void ReadClientSize(Window& w) override
    {
        if (w.sdl)
            SDL_GetWindowSize(w.sdl, &w.width, &w.height);
    }

    void Place(Window& w, bool topmost) override
    {
        if (!w.sdl || w.foreign)
            return;
        if (w.fullscreen) {
            // Full screen is left first so the size and position below apply to a normal window;
            // w.fullscreen is cleared to match.
            SDL_SetWindowFullscreen(w.sdl, 0);
            w.fullscreen = false;
        }
        SDL_SetWindowSize(w.sdl, w.width, w.height);
        SDL_SetWindowPosition(w.sdl, w.x, w.y);
        SDL_SetWindowAlwaysOnTop(w.sdl, topmost ? SDL_TRUE : SDL_FALSE);
        SDL_ShowWindow(w.sdl);
    }

    void ApplyFullscreen(Window& w) override
    {
        // For a foreign window only the size is read back; its full-screen state is left alone.
        if (!w.sdl || w.foreign) {
            if (w.sdl)
                SDL_GetWindowSize(w.sdl, &w.width, &w.height);
            return;
        }
        // SDL_WINDOW_FULLSCREEN_DESKTOP keeps the desktop's display mode, so in full screen the
        // size read back is the desktop's.
        SDL_SetWindowFullscreen(w.sdl, w.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        SDL_GetWindowSize(w.sdl, &w.width, &w.height);
    }

    void Pump() override
    {
        SDL_Event e;
        // open is tested on every round, so no events are polled after Close.
        while (open && SDL_PollEvent(&e))
            TranslateSdlEvent(e);
    }

    bool Wait(uint32_t timeoutMs) override
    {
        SDL_Event e;
        // UINT32_MAX means wait without limit (-1 to SDL); other waits are capped at 1000 ms. The
        // result is true even when the wait ended with no event.
        int timeout = timeoutMs == UINT32_MAX ? -1 : static_cast<int>(std::min<uint32_t>(timeoutMs, 1000));
        if (SDL_WaitEventTimeout(&e, timeout))
            TranslateSdlEvent(e);
        return true;
    }

    void ShowCursor(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    void ListModes(std::vector<DisplayMode>& modes, DisplayMode& desktop) override
    {
        modes.clear();
        // Only display 0 is listed. Modes whose query fails or whose size is not positive are
        // skipped.
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) != 0 || m.w <= 0 || m.h <= 0)
                continue;
            // We render into our own images, so every size is offered in both depths, as
            // the old drivers did.
            for (Format f : {FMT_X8R8G8B8, FMT_R5G6B5})
                modes.push_back(DisplayMode{uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate), f});
        }
        SDL_DisplayMode d;
        if (SDL_GetDesktopDisplayMode(0, &d) == 0)
            desktop = DisplayMode{uint32_t(d.w), uint32_t(d.h), uint32_t(d.refresh_rate), FMT_X8R8G8B8};
        else
            desktop = DisplayMode{1024, 768, 60, FMT_X8R8G8B8};
        // Full screen is the desktop with our back buffer scaled onto it, so every classic
        // size that fits the desktop is a real choice, as with a driver's scaled modes.
        // Monitors that list only wide modes then still offer 4:3 ones.
        const uint32_t classic[][2] = {{640, 480},  {800, 600},   {1024, 768},  {1152, 864},
                                       {1280, 960}, {1280, 1024}, {1400, 1050}, {1600, 1200}};
        // Example: a 1920 x 1080 desktop admits 640 x 480 through 1400 x 1050, while 1600 x 1200
        // is 120 rows too tall. Each admitted size is added in both formats at the desktop's
        // refresh rate, so a size SDL already listed can appear again.
        for (auto& c : classic)
            if (c[0] <= desktop.width && c[1] <= desktop.height)
                for (Format f : {FMT_X8R8G8B8, FMT_R5G6B5})
                    modes.push_back(DisplayMode{c[0], c[1], desktop.refreshRate, f});
    }

    const char* DriverName() const override { return "OpenGL (SDL)"; }

    std::unique_ptr<GlDrawable> CreateGlDrawable(Window* window, std::string& error) override
    {
        // A call with a null window, or one that has no SDL window, gets a surfaceless EGL
        // drawable instead.
        if (!window || !window->sdl)
            return MakeEglDrawable(error);
        return MakeSdlDrawable(window, error);
    }

private:
    bool open = false;
};

} // namespace

std::unique_ptr<Display> MakeSdlDisplay() { return std::make_unique<SdlDisplay>(); }

// Gives the SDL window only for a Window still in AllWindows, so a pointer to a removed window
// yields null without being dereferenced.
SDL_Window* GetSdlWindow(Window* window)
{
    for (auto& w : AllWindows())
        if (w.get() == window)
            return w->sdl;
    return nullptr;
}

} // namespace voxra::platform
