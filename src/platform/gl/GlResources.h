// GL objects behind the device's resources. Each holds the context it was made in, so GL
// names are deleted in the right context even when the device is gone first.
#pragma once
#include "platform/Gfx.h"
#include "platform/gl/GlContext.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace voxra::platform {

struct GlFormatInfo {
    GLenum internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool compressed = false;
    uint32_t bytes = 0; // per pixel, or per 4x4 block when compressed
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// False for formats the device does not take as textures.
bool LookupFormat(Format format, GlFormatInfo& info);
uint32_t LevelPitch(const GlFormatInfo& info, uint32_t width);
uint32_t LevelRows(const GlFormatInfo& info, uint32_t height);

class GlTexture;

// Framebuffers by the images attached to them (never-reused image serials). An image removes
// its framebuffers when it dies: they would otherwise keep its storage alive, and a recycled
// GL name could send drawing into an image that no longer exists.
struct FramebufferCache {
    struct Entry {
        GLuint framebuffer;
        uint64_t colorImage, depthImage;
    };
    std::shared_ptr<GlContext> context;
    std::map<std::pair<uint64_t, uint64_t>, Entry> entries;
    void Evict(uint64_t image);
    void Clear();
    ~FramebufferCache() { Clear(); }
};

uint64_t NextImageSerial();

// Vertex arrays by the layout and buffers they read (never-reused buffer serials), so a draw
// whose inputs match an earlier one binds its vertex array instead of re-specifying every
// attribute. A buffer removes the arrays that read it when it dies.
struct VertexArrayCache {
    struct Entry {
        GLuint vertexArray = 0;
        uint16_t enabled = 0; // attribute locations read from arrays
        std::vector<uint64_t> buffers;
    };
    std::shared_ptr<GlContext> context;
    std::unordered_map<std::string, Entry> entries;
    const Entry* bound = nullptr; // the entry bound now, null when unknown
    void Evict(uint64_t buffer);
    void Clear();
    ~VertexArrayCache() { Clear(); }
};

// Hands a device complaint to the handler set with SetDeviceMessageHandler.
void ReportDeviceMessage(const std::string& text);

class GlSurface final : public Surface {
public:
    enum class Kind { TextureLevel, Renderbuffer };
    GlSurface(std::shared_ptr<GlContext> ctx, GlTexture* texture, uint32_t level);
    GlSurface(std::shared_ptr<GlContext> ctx, GLuint renderbuffer, uint32_t width, uint32_t height, Format format,
              uint32_t samples);
    ~GlSurface() override;

    uint32_t Width() const override { return width; }
    uint32_t Height() const override { return height; }
    Format GetFormat() const override { return format; }

    bool IsDepth() const { return format == FMT_D16 || format == FMT_D24S8 || format == FMT_D24X8 || format == FMT_D32; }
    bool HasStencil() const { return format == FMT_D24S8; }
    void Attach(GLenum attachment) const;
    // Unique per underlying image and level, never reused (for framebuffer caching).
    uint64_t ImageKey() const;
    // The texture's or renderbuffer's serial.
    uint64_t ImageSerial() const;

    Kind kind;
    std::shared_ptr<GlContext> context;
    GlTexture* texture = nullptr; // referenced while the surface lives
    uint32_t level = 0;
    GLuint renderbuffer = 0;
    uint64_t serial = 0; // renderbuffers only
    std::weak_ptr<FramebufferCache> framebuffers;
    uint32_t width = 0, height = 0;
    Format format = FMT_UNKNOWN;
    uint32_t samples = 0;
};

class GlTexture final : public Texture {
public:
    GlTexture(std::shared_ptr<GlContext> ctx, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
              Format format, const GlFormatInfo& info);
    ~GlTexture() override;

    uint32_t LevelCount() const override { return levels; }
    uint32_t Width(uint32_t level) const override;
    uint32_t Height(uint32_t level) const override;
    Format GetFormat() const override { return format; }
    uint32_t GetUsage() const override { return usage; }
    HRESULT LockRect(uint32_t level, LockedRect& locked, uint32_t flags) override;
    HRESULT UnlockRect(uint32_t level) override;
    HRESULT GetSurfaceLevel(uint32_t level, Surface** surface) override;
    void GenerateMipSubLevels() override;

    std::shared_ptr<GlContext> context;
    GLuint name = 0;
    uint64_t serial = NextImageSerial();
    std::weak_ptr<FramebufferCache> framebuffers;
    uint32_t width, height, levels, usage;
    Format format;
    GlFormatInfo info;
    std::vector<std::vector<uint8_t>> locks; // per level, non-empty while locked
};

class GlVertexBuffer final : public VertexBuffer {
public:
    GlVertexBuffer(std::shared_ptr<GlContext> ctx, uint32_t length, uint32_t fvf);
    ~GlVertexBuffer() override;
    uint32_t Length() const override { return static_cast<uint32_t>(data.size()); }
    uint32_t Fvf() const override { return fvf; }
    HRESULT Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override;
    HRESULT Unlock() override;

    std::shared_ptr<GlContext> context;
    GLuint name = 0;
    uint64_t serial = NextImageSerial();
    std::weak_ptr<VertexArrayCache> vertexArrays;
    uint32_t fvf;
    std::vector<uint8_t> data;
    bool locked = false;
    uint32_t lockOffset = 0, lockSize = 0;
};

class GlIndexBuffer final : public IndexBuffer {
public:
    GlIndexBuffer(std::shared_ptr<GlContext> ctx, uint32_t length, Format format);
    ~GlIndexBuffer() override;
    uint32_t Length() const override { return static_cast<uint32_t>(data.size()); }
    Format GetFormat() const override { return format; }
    HRESULT Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) override;
    HRESULT Unlock() override;

    // Largest index in [first, first + count) (the whole buffer's maximum when that covers it).
    uint32_t MaxIndex(uint32_t first, uint32_t count) const;

    std::shared_ptr<GlContext> context;
    GLuint name = 0;
    Format format;
    std::vector<uint8_t> data;
    bool locked = false;
    uint32_t lockOffset = 0, lockSize = 0;
    uint32_t maxIndex = 0; // of the whole buffer, refreshed on Unlock
};

class GlVertexDeclaration final : public VertexDeclaration {
public:
    explicit GlVertexDeclaration(std::vector<VertexElement> elements) : elements(std::move(elements)) {}
    const std::vector<VertexElement>& Elements() const override { return elements; }
    std::vector<VertexElement> elements;
};

struct UniformInfo {
    GLint location = -1;
    GLenum type = 0;
    GLint size = 0;
};
using UniformTable = std::map<std::string, UniformInfo>;

// Reads a linked program's active uniforms, array names without their "[0]".
UniformTable ReflectUniforms(GLuint program);

struct StoredConstant {
    std::vector<float> floats;
    std::vector<int32_t> ints;
};

class GlShaderStage;

// A linked vertex + pixel pair and where its uniforms live.
// Where a program keeps the uniforms the device itself sets (-1 when the program has none).
struct BuiltinUniforms {
    GLint pixelOffset = -1, clipPlanes = -1, remapDepth = -1;
    GLint worldViewProj = -1, world = -1, viewport = -1, texFactor = -1;
    GLint alphaRef = -1, fogColor = -1, fogParams = -1;
};

// A stage's constant slots as one program sees them: locations resolved at link time, and the
// change serial of each value it last uploaded.
struct StageSlots {
    std::vector<UniformInfo> info; // location -1: the program dropped that constant
    std::vector<uint64_t> uploaded;
    uint64_t seen = 0; // the stage's serial at the last upload
};

struct ProgramEntry {
    GLuint program = 0;
    UniformTable uniforms;
    BuiltinUniforms builtins;
    GlShaderStage* vertexStage = nullptr;
    GlShaderStage* pixelStage = nullptr;
    StageSlots vertexSlots, pixelSlots;
    uint64_t transformSerial = 0; // the device's built-in values last uploaded
    uint64_t stateSerial = 0;
    bool failed = false;
};

// Linked programs by (vertex stage id, pixel stage id). A stage removes its programs when it
// dies, so a recycled GL name can never pick up a stale program.
struct ProgramCache {
    std::shared_ptr<GlContext> context;
    std::map<std::pair<uint64_t, uint64_t>, std::unique_ptr<ProgramEntry>> entries;
    void Evict(uint64_t stageId);
    ~ProgramCache();
};

class GlShaderStage {
public:
    GlShaderStage(std::shared_ptr<GlContext> ctx, GLenum stage, GLuint shader, UniformTable uniforms,
                  std::weak_ptr<ProgramCache> cache);
    ~GlShaderStage();
    // One compiled form of the stage. Our own shaders are compiled again for each epilogue
    // their draws ask for (see ShaderVariant); each form has its own never-reused id, by which
    // programs are cached.
    struct Variant {
        GLuint shader = 0; // 0: does not compile
        uint64_t id = 0;
    };
    // The form for a variant key; key 0 is `shader` and `id` themselves. Compiled on first use;
    // a failure is reported once and gives a null shader from then on.
    Variant VariantFor(uint32_t key);
    bool Has(const std::string& name) const { return slotOf.count(name) != 0; }
    HRESULT Set(const std::string& name, const float* values, uint32_t count);
    HRESULT SetInt(const std::string& name, const int32_t* values, uint32_t count);
    // Where the program keeps each of this stage's constants.
    void ResolveSlots(const UniformTable& programUniforms, StageSlots& slots) const;

    std::shared_ptr<GlContext> context;
    GLenum stage;
    GLuint shader;
    UniformTable uniforms; // what the stage itself declares
    std::weak_ptr<ProgramCache> cache;
    uint64_t id;
    std::string source; // our own shader's text (wrapped anew per variant); empty when generated
    std::unordered_map<uint32_t, Variant> variants;
    uint32_t lastVariantKey = 0;
    Variant lastVariant;
    // One slot per declared constant; a value's serial is 0 until it is first set.
    std::unordered_map<std::string, uint32_t> slotOf;
    std::vector<std::string> slotNames;
    std::vector<StoredConstant> values;
    std::vector<uint64_t> valueSerial;
    uint64_t serial = 1; // bumped on every change, so programs upload only when it moved
};

class GlVertexShader final : public VertexShader {
public:
    explicit GlVertexShader(std::unique_ptr<GlShaderStage> s) : stage(std::move(s)) {}
    bool HasConstant(const std::string& name) const override { return stage->Has(name); }
    HRESULT SetConstant(const std::string& name, const float* v, uint32_t n) override { return stage->Set(name, v, n); }
    HRESULT SetConstantInt(const std::string& name, const int32_t* v, uint32_t n) override
    {
        return stage->SetInt(name, v, n);
    }
    std::unique_ptr<GlShaderStage> stage;
};

class GlPixelShader final : public PixelShader {
public:
    explicit GlPixelShader(std::unique_ptr<GlShaderStage> s) : stage(std::move(s)) {}
    bool HasConstant(const std::string& name) const override { return stage->Has(name); }
    HRESULT SetConstant(const std::string& name, const float* v, uint32_t n) override { return stage->Set(name, v, n); }
    HRESULT SetConstantInt(const std::string& name, const int32_t* v, uint32_t n) override
    {
        return stage->SetInt(name, v, n);
    }
    std::unique_ptr<GlShaderStage> stage;
};

class GlQuery final : public Query {
public:
    explicit GlQuery(std::shared_ptr<GlContext> ctx);
    ~GlQuery() override;
    HRESULT Issue(uint32_t flags) override;
    HRESULT GetData(void* data, uint32_t size, uint32_t flags) override;

    std::shared_ptr<GlContext> context;
    GLuint name = 0;
    bool begun = false;
    bool issued = false;
};

// Variant keys of our own shaders: the vertex epilogue with or without clip distances; the pixel
// epilogue for one alpha-test compare function (8: no test) and fog mode. 0 is the epilogue of a
// draw with no clip plane, no alpha test and no fog.
inline uint32_t VertexVariantKey(bool clipPlanes) { return clipPlanes ? 1u : 0u; }
inline uint32_t PixelVariantKey(uint8_t alphaFunc, uint8_t fogMode)
{
    return (alphaFunc == 8 ? 0u : uint32_t(alphaFunc & 15)) | uint32_t(fogMode & 3) << 4;
}

// Compiles one stage; 0 with the log in `errors` on failure.
GLuint CompileShader(GLenum stage, const std::string& source, std::string* errors);
// Links two stages; 0 with the log in `errors` on failure.
GLuint LinkProgram(GLuint vertex, GLuint fragment, std::string* errors);

} // namespace voxra::platform
