// Offscreen GL surfaces: EGL's surfaceless platform on Mesa, so rendering works with no X
// server and no GPU (llvmpipe). Headless runs and context probes use them.
#include "platform/gl/GlContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace voxra::platform {
namespace {

#ifndef EGL_PLATFORM_SURFACELESS_MESA
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

// Fills display and context and leaves the context current with no surface bound. On false, error
// holds a one-line reason and whatever this call had initialised has been released again, so the
// caller owns nothing.
bool CreateEgl(EGLDisplay& display, EGLContext& context, std::string& error)
{
    // The extension entry point is looked up at run time. When it is absent, or the surfaceless
    // platform gives no display, the default display is tried instead.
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
    // At most one config is asked for. When none matches, configs stays 0 and the context is
    // created with EGL_NO_CONFIG_KHR.
    eglChooseConfig(display, configAttribs, &config, 1, &configs);
    // Requests an OpenGL 3.3 core profile context, the same version the SDL drawable asks for.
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

// Holds the display and context that CreateEgl made. There is no window, so Swap does nothing and
// the drawable size is reported as 0 x 0.
class EglDrawable final : public GlDrawable {
public:
    EglDrawable(EGLDisplay display, EGLContext context) : display(display), context(context) {}
    ~EglDrawable() override
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, context);
        // The display stays initialised: EGL displays are per process and a later context may
        // want it again.
    }
    void MakeCurrent() override { eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context); }
    void Swap() override {}
    void DrawableSize(int& width, int& height) const override { width = height = 0; }
    bool ShowsWindow() const override { return false; }

private:
    EGLDisplay display;
    EGLContext context;
};

} // namespace

// Returns null with error set when CreateEgl fails; otherwise the returned drawable owns the
// context and destroys it.
std::unique_ptr<GlDrawable> MakeEglDrawable(std::string& error)
{
    EGLDisplay display;
    EGLContext context;
    if (!CreateEgl(display, context, error))
        return nullptr;
    return std::make_unique<EglDrawable>(display, context);
}

} // namespace voxra::platform
