// An OpenGL 3.3 core context: on an SDL window, or surfaceless through EGL on Mesa.
#pragma once
#include <epoxy/gl.h>

#include <memory>
#include <string>

namespace voxra::platform {

class Window;

class GlContext {
public:
    // Null (with the reason in `error`) when no context can be made.
    static std::shared_ptr<GlContext> Create(Window* window, std::string& error);
    ~GlContext();

    void MakeCurrent();
    // Shows the default framebuffer of the window (no-op headless).
    void Swap();
    bool Headless() const { return window == nullptr; }
    Window* GetWindow() const { return window; }
    // Size of the window's drawable in pixels.
    void DrawableSize(int& width, int& height) const;
    bool HasClipControl() const { return clipControl; }
    bool HasS3tc() const { return s3tc; }
    int MaxSamples() const { return maxSamples; }
    int MaxTextureSize() const { return maxTextureSize; }

private:
    GlContext() = default;
    void ReadLimits();

    Window* window = nullptr;
    void* sdlContext = nullptr;
    void* eglDisplay = nullptr;
    void* eglContext = nullptr;
    bool clipControl = false;
    bool s3tc = false;
    int maxSamples = 0;
    int maxTextureSize = 0;
};

} // namespace voxra::platform
