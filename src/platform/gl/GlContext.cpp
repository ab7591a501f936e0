// Context creation. Headless runs use EGL's surfaceless platform so that rendering works with
// no X server and no GPU (Mesa's llvmpipe); windows get their context from SDL.
#include "platform/gl/GlContext.h"
#include "platform/WindowInternal.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL.h>

#include <optional>

namespace voxra::platform {

namespace {

// The context made current last through MakeCurrent or creation (null: unknown).
const GlContext* currentContext = nullptr;
std::optional<bool> s3tcSupport;
bool s3tcHidden = false;

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

bool CreateEgl(EGLDisplay& display, EGLContext& context, std::string& error)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    display = getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                 : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY)
        display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) {
        error = "no EGL display";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        error = "eglInitialize failed";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL has no desktop OpenGL";
        eglTerminate(display);
        return false;
    }
    const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    eglChooseConfig(display, configAttribs, &config, 1, &configs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    context = eglCreateContext(display, configs > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        error = "eglCreateContext failed";
        eglTerminate(display);
        return false;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = "surfaceless eglMakeCurrent failed";
        eglDestroyContext(display, context);
        eglTerminate(display);
        return false;
    }
    return true;
}

} // namespace

std::shared_ptr<GlContext> GlContext::Create(Window* window, std::string& error)
{
    std::shared_ptr<GlContext> ctx(new GlContext());
    SDL_Window* sdl = window ? GetSdlWindow(window) : nullptr;
    if (sdl) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GLContext c = SDL_GL_CreateContext(sdl);
        if (!c) {
            error = SDL_GetError();
            return nullptr;
        }
        ctx->window = window;
        ctx->sdlContext = c;
        SDL_GL_MakeCurrent(sdl, c);
        // The original presentation interval "default" waits for the vertical blank.
        SDL_GL_SetSwapInterval(1);
    } else {
        EGLDisplay display;
        EGLContext context;
        if (!CreateEgl(display, context, error))
            return nullptr;
        ctx->eglDisplay = display;
        ctx->eglContext = context;
    }
    currentContext = ctx.get();
    if (epoxy_gl_version() < 33) {
        error = "OpenGL 3.3 is not available";
        return nullptr;
    }
    ctx->ReadLimits();
    return ctx;
}

void GlContext::ReadLimits()
{
    clipControl = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    if (!s3tcSupport)
        s3tcSupport = s3tc;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
}

bool GlContext::HasS3tc() const { return s3tc && !s3tcHidden; }

bool GlContext::S3tcAvailable()
{
    if (s3tcHidden)
        return false;
    if (!s3tcSupport) {
        std::string error;
        if (!Create(nullptr, error))
            s3tcSupport = false; // no context at all: nothing takes compressed textures
    }
    return *s3tcSupport;
}

void GlContext::BindTexture(uint32_t unit, GLuint texture)
{
    if (unit >= kUnits)
        return;
    if (boundTextures[unit] == texture)
        return;
    if (activeUnit != unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        activeUnit = unit;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    boundTextures[unit] = texture;
}

void GlContext::DeleteTexture(GLuint texture)
{
    // GL unbinds a deleted texture everywhere, and its name may come back for a new one.
    for (GLuint& bound : boundTextures)
        if (bound == texture)
            bound = 0;
    glDeleteTextures(1, &texture);
}

void GlContext::ForgetBindings()
{
    for (GLuint& bound : boundTextures)
        bound = ~0u;
    activeUnit = ~0u;
}

GlContext::~GlContext()
{
    if (currentContext == this)
        currentContext = nullptr;
    if (sdlContext) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(sdlContext));
    } else if (eglDisplay) {
        eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(eglDisplay, eglContext);
        // The display stays initialised: EGL displays are per process and a later context may
        // want it again.
    }
}

void GlContext::MakeCurrent()
{
    if (currentContext == this)
        return;
    currentContext = this;
    if (sdlContext) {
        if (SDL_Window* sdl = GetSdlWindow(window))
            SDL_GL_MakeCurrent(sdl, static_cast<SDL_GLContext>(sdlContext));
    } else if (eglDisplay) {
        eglMakeCurrent(eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext);
    }
}

void SetS3tcHidden(bool hidden) { s3tcHidden = hidden; }

void GlContext::Swap()
{
    if (sdlContext)
        if (SDL_Window* sdl = GetSdlWindow(window))
            SDL_GL_SwapWindow(sdl);
}

bool GlContext::DisplayMayTakeRamp() const
{
    // SDL keeps the ramp of a window without input focus for later and reports success without
    // asking the display, which may refuse it then: only a focused window's answer is believed.
    SDL_Window* sdl = window ? GetSdlWindow(window) : nullptr;
    return sdl && !displayRefusesRamps && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_INPUT_FOCUS);
}

bool GlContext::SetDisplayGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    if (!DisplayMayTakeRamp())
        return false;
    SDL_Window* sdl = GetSdlWindow(window);
    if (!displayRampSaved) {
        if (SDL_GetWindowGammaRamp(sdl, savedDisplayRamp[0], savedDisplayRamp[1], savedDisplayRamp[2]) != 0) {
            displayRefusesRamps = true;
            return false;
        }
        displayRampSaved = true;
    }
    if (SDL_SetWindowGammaRamp(sdl, red, green, blue) == 0)
        return true;
    // X11 takes ramps only on DirectColor visuals, Wayland not at all. SDL has kept the refused
    // ramp to try again at the next focus: give it the display's own back.
    displayRefusesRamps = true;
    RestoreDisplayGammaRamp();
    return false;
}

void GlContext::RestoreDisplayGammaRamp()
{
    if (!displayRampSaved)
        return;
    if (SDL_Window* sdl = window ? GetSdlWindow(window) : nullptr)
        SDL_SetWindowGammaRamp(sdl, savedDisplayRamp[0], savedDisplayRamp[1], savedDisplayRamp[2]);
    displayRampSaved = false;
}

void GlContext::DrawableSize(int& width, int& height) const
{
    width = height = 0;
    if (SDL_Window* sdl = window ? GetSdlWindow(window) : nullptr)
        SDL_GL_GetDrawableSize(sdl, &width, &height);
}

} // namespace voxra::platform
