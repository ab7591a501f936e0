// Monitors, foreign windows and painted pixels through SDL; headless answers for the rest.
#include "platform/SaverDisplay.h"
#include "platform/WindowInternal.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace voxra::platform {

namespace {

// The X window id behind each foreign window of ours.
std::map<Window*, uint64_t>& ForeignIds()
{
    // An entry is added when a foreign window is adopted, and erased by NativeWindowAlive once the
    // Window is no longer valid.
    static std::map<Window*, uint64_t> ids;
    return ids;
}

// Native windows whose owner destroyed them while we drew: drawing into them fails
// asynchronously, and Xlib's default handler would end the process over it.
std::set<uint64_t>& GoneIds()
{
    // Filled only by ForeignWindowErrors; ids are not removed once added.
    static std::set<uint64_t> ids;
    return ids;
}

// The handler that was installed before ForeignWindowErrors. Errors about other resources are
// passed on to it.
XErrorHandler previousHandler = nullptr;

// Swallows any X error whose resource is one of our foreign windows' ids and records that id as
// gone. Any other error goes to the previous handler, or is ignored when there was none.
int ForeignWindowErrors(::Display* display, XErrorEvent* e)
{
    for (const auto& [window, id] : ForeignIds())
        if (e->resourceid == id) {
            GoneIds().insert(id);
            return 0;
        }
    return previousHandler ? previousHandler(display, e) : 0;
}

// True only when SDL is the current backend and a display is open.
bool UsingSdl() { return CurrentDisplayBackend() == DisplayBackend::Sdl && HasDisplay(); }

// Xlib's default error handler ends the process; a window id that names nothing must be an
// answer, so it is asked about under a handler that only notes the failure.
int xErrors = 0;
int NoteXError(::Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

// Opens its own X connection for each check. The first XSync delivers pending errors before the
// handler is swapped; the second forces the reply, and any error, to arrive while NoteXError is
// still installed.
bool NativeWindowExists(uint64_t id)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XSync(display, False);
    auto previous = XSetErrorHandler(NoteXError);
    xErrors = 0;
    XWindowAttributes attributes;
    Status ok = XGetWindowAttributes(display, ::Window(id), &attributes);
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    // Example: for an id that names no window, XGetWindowAttributes returns 0 and the error raises
    // xErrors, so the answer is false.
    return ok && xErrors == 0;
}

} // namespace

std::vector<MonitorRect> ListMonitors()
{
    std::vector<MonitorRect> monitors;
    if (UsingSdl()) {
        int count = SDL_GetNumVideoDisplays();
        // At most 9 monitors are listed, and monitors with empty bounds are skipped.
        for (int i = 0; i < count && i < 9; ++i) {
            SDL_Rect r;
            if (SDL_GetDisplayBounds(i, &r) == 0 && r.w > 0 && r.h > 0)
                monitors.push_back({r.x, r.y, r.w, r.h});
        }
    }
    if (monitors.empty())
        monitors.push_back({0, 0, 1024, 768});
    return monitors;
}

Window* CreateWindowFromNative(const std::string& className, uint64_t nativeId, bool forGl, std::string& error)
{
    if (!UsingSdl()) {
        error = "drawing into another program's window needs a display";
        return nullptr;
    }
    // Native ids are X window ids, so only the x11 driver can adopt them.
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) {
        error = "window ids are X window ids, and the display is not X11";
        return nullptr;
    }
    if (!NativeWindowExists(nativeId)) {
        error = "there is no X window " + std::to_string(nativeId);
        return nullptr;
    }
    // SDL_CreateWindowFrom reads the hint, which is reset to "0" right after so that later
    // adoptions without forGl do not inherit it.
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, forGl ? "1" : "0");
    SDL_Window* sdl = SDL_CreateWindowFrom(reinterpret_cast<void*>(uintptr_t(nativeId)));
    SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "0");
    if (!sdl) {
        error = std::string("cannot use X window ") + std::to_string(nativeId) + ": " + SDL_GetError();
        return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->className = className;
    w->title = className;
    w->sdl = sdl;
    w->foreign = true;
    SDL_GetWindowPosition(sdl, &w->x, &w->y);
    SDL_GetWindowSize(sdl, &w->width, &w->height);
    Window* raw = AddWindow(std::move(w));
    if (raw) {
        ForeignIds()[raw] = nativeId;
        // The X error handler is installed once per process, on the first successful adoption.
        static bool handlerSet = false;
        if (!handlerSet) {
            previousHandler = XSetErrorHandler(ForeignWindowErrors);
            handlerSet = true;
        }
    }
    if (!raw) {
        SDL_DestroyWindow(sdl);
        error = "unknown window class " + className;
    }
    return raw;
}

// A window that is not foreign counts as alive while IsWindow holds. A foreign one must also have
// raised no X error and still exist on the X server. Windows no longer valid are dropped from
// ForeignIds here.
bool NativeWindowAlive(Window* window)
{
    if (!IsWindow(window)) {
        ForeignIds().erase(window);
        return false;
    }
    auto it = ForeignIds().find(window);
    if (it == ForeignIds().end())
        return true;
    return !GoneIds().count(it->second) && NativeWindowExists(it->second);
}

bool PaintPixels(Window* window, int x, int y, const uint32_t* argb, int width, int height)
{
    SDL_Window* sdl = GetSdlWindow(window);
    if (!sdl || !argb || width <= 0 || height <= 0)
        return false;
    SDL_Surface* target = SDL_GetWindowSurface(sdl);
    if (!target)
        return false;
    // Wraps the caller's pixels in place with a row pitch of width * 4, so the rows must be
    // tightly packed 32-bit ARGB.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32,
                                                             width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!source)
        return false;
    // The whole window surface is cleared to black first, so everything outside the painted
    // rectangle is black.
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_Rect to{x, y, width, height};
    // True only if both the blit and the window update succeed; the blit clips to the window
    // surface.
    bool ok = SDL_BlitSurface(source, nullptr, target, &to) == 0 && SDL_UpdateWindowSurface(sdl) == 0;
    SDL_FreeSurface(source);
    return ok;
}

} // namespace voxra::platform
