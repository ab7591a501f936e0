// A GL context: its surface comes from the display (a window's, or an offscreen one), and the
// limits and bindings it records are the same for both.
#include "platform/gl/GlContext.h"
#include "platform/WindowInternal.h"


#include <optional>

namespace voxra::platform {

namespace {

// The context made current last through MakeCurrent or creation (null: unknown).
const GlContext* currentContext = nullptr;
std::optional<bool> s3tcSupport;
bool s3tcHidden = false;

} // namespace

std::shared_ptr<GlContext> GlContext::Create(Window* window, std::string& error)
{
    std::shared_ptr<GlContext> ctx(new GlContext());
    ctx->surface = CurrentDisplay().CreateGlDrawable(window, error);
    if (!ctx->surface)
        return nullptr;
    ctx->window = ctx->surface->ShowsWindow() ? window : nullptr;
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
        // A context of its own, offscreen, whatever display runs.
        std::unique_ptr<GlDrawable> probe = MakeEglDrawable(error);
        // No context at all: nothing takes compressed textures.
        s3tcSupport = probe && epoxy_gl_version() >= 33 && epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
        // The probe was current; whichever context draws next must bind itself again.
        currentContext = nullptr;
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
    surface.reset();
}

void GlContext::MakeCurrent()
{
    if (currentContext == this)
        return;
    currentContext = this;
    surface->MakeCurrent();
}

void SetS3tcHidden(bool hidden) { s3tcHidden = hidden; }

void GlContext::Swap() { surface->Swap(); }

void GlContext::DrawableSize(int& width, int& height) const { surface->DrawableSize(width, height); }

bool GlContext::DisplayMayTakeRamp() const { return surface->MayTakeGammaRamp(); }

bool GlContext::SetDisplayGammaRamp(const uint16_t* red, const uint16_t* green, const uint16_t* blue)
{
    return surface->SetGammaRamp(red, green, blue);
}

void GlContext::RestoreDisplayGammaRamp() { surface->RestoreGammaRamp(); }

} // namespace voxra::platform
