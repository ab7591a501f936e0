// An OpenGL 3.3 core context: on an SDL window, or surfaceless through EGL on Mesa.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <memory>
#include <string>

namespace voxra::platform {

class Window;

// What differs between a context on a window and one drawing offscreen: how it is made
// current, shown and measured. The SDL display makes window surfaces; offscreen surfaces are
// EGL's surfaceless ones on Mesa.
class GlDrawable {
public:
    virtual ~GlDrawable() = default;
    virtual void MakeCurrent() = 0;
    // Shows the default framebuffer (nothing to show offscreen).
    virtual void Swap() = 0;
    // Size of the window's drawable in pixels; 0 x 0 offscreen.
    virtual void DrawableSize(int& width, int& height) const = 0;
    virtual bool ShowsWindow() const = 0;
    // The display's gamma ramp (see GlContext::SetDisplayGammaRamp); offscreen there is none.
    virtual bool MayTakeGammaRamp() const { return false; }
    virtual bool SetGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue) { return false; }
    virtual void RestoreGammaRamp() {}
};

// An offscreen surface with its own EGL context, current on return.
std::unique_ptr<GlDrawable> MakeEglDrawable(std::string& error);

class GlContext {
public:
    // Null (with the reason in `error`) when no context can be made.
    static std::shared_ptr<GlContext> Create(Window* window, std::string& error);
    ~GlContext();

    // Cheap when this context is current already: the process keeps its own record of which
    // context that is, because eglMakeCurrent costs microseconds even when nothing changes.
    void MakeCurrent();
    // Shows the default framebuffer of the window (no-op headless).
    void Swap();
    bool Headless() const { return !surface->ShowsWindow(); }
    Window* GetWindow() const { return window; }
    // Size of the window's drawable in pixels.
    void DrawableSize(int& width, int& height) const;
    // Hands a 256-entry ramp per channel to the display the window is on, which applies it to
    // every pixel it shows at no cost per frame. False when there is no screen, the window has
    // no input focus (worth asking again once it has) or the display takes no ramps (never
    // asked again). The display's own ramp is kept from the first call and put back by
    // RestoreDisplayGammaRamp.
    bool SetDisplayGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue);
    void RestoreDisplayGammaRamp();
    bool DisplayMayTakeRamp() const;
    bool HasClipControl() const { return clipControl; }
    bool HasS3tc() const;
    // Whether this machine's GL takes S3TC (DXT) textures: read from the first context made,
    // or from a short-lived headless one when the question comes before any device exists.
    static bool S3tcAvailable();
    // Texture binding through a record of what each unit holds, so that the device and the
    // resources can skip binds that change nothing. Every texture bind and delete in the
    // context goes through these.
    void BindTexture(uint32_t unit, GLuint texture);
    void DeleteTexture(GLuint texture);
    // GL state changed behind the record (another context's work, a test): forget it.
    void ForgetBindings();
    int MaxSamples() const { return maxSamples; }
    int MaxTextureSize() const { return maxTextureSize; }

private:
    GlContext() = default;
    void ReadLimits();

    Window* window = nullptr;
    std::unique_ptr<GlDrawable> surface;
    bool clipControl = false;
    bool s3tc = false;
    int maxSamples = 0;
    int maxTextureSize = 0;
    static constexpr uint32_t kUnits = 16;
    GLuint boundTextures[kUnits] = {};
    uint32_t activeUnit = 0;
};

} // namespace voxra::platform
