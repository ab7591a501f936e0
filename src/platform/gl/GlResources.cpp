// Textures, surfaces, buffers, shader stages and queries on GL.
#include "platform/gl/GlResources.h"
#include "platform/gl/GlShaderGen.h"

#include <algorithm>
#include <cstring>

namespace voxra::platform {

// Fills `info` for a device format, or returns false for any format it does not list. `bytes` is
// per pixel, or per 4x4 block for the compressed formats. A swizzle makes GL sampling return what
// the format means: the X formats read alpha as one, FMT_A8 reads black with alpha from its single
// channel, FMT_L8 repeats luminance into red, green and blue, and FMT_A8L8 keeps luminance in red
// and alpha in green.
bool LookupFormat(Format format, GlFormatInfo& info)
{
    info = GlFormatInfo{};
    auto set = [&](GLenum internal, GLenum fmt, GLenum type, uint32_t bytes) {
        info.internalFormat = internal;
        info.format = fmt;
        info.type = type;
        info.bytes = bytes;
    };
    auto swizzle = [&](GLint r, GLint g, GLint b, GLint a) {
        info.swizzle[0] = r;
        info.swizzle[1] = g;
        info.swizzle[2] = b;
        info.swizzle[3] = a;
    };
    switch (format) {
    case FMT_A8R8G8B8: set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4); break;
    case FMT_X8R8G8B8:
        set(GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case FMT_A8B8G8R8: set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4); break;
    case FMT_X8B8G8R8:
        set(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case FMT_R8G8B8: set(GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3); break;
    case FMT_R5G6B5: set(GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2); break;
    case FMT_X1R5G5B5:
        set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2);
        swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
        break;
    case FMT_A1R5G5B5: set(GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2); break;
    case FMT_A4R4G4B4: set(GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2); break;
    case FMT_A8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1);
        swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
        break;
    case FMT_L8:
        set(GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1);
        swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
        break;
    case FMT_A8L8:
        set(GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2);
        swizzle(GL_RED, GL_RED, GL_RED, GL_GREEN);
        break;
    case FMT_R32F:
        set(GL_R32F, GL_RED, GL_FLOAT, 4);
        swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE);
        break;
    case FMT_A32B32G32R32F: set(GL_RGBA32F, GL_RGBA, GL_FLOAT, 16); break;
    case FMT_DXT1:
        set(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 8);
        info.compressed = true;
        break;
    case FMT_DXT3:
        set(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 16);
        info.compressed = true;
        break;
    case FMT_DXT5:
        set(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 16);
        info.compressed = true;
        break;
    default: return false;
    }
    return true;
}

// Bytes in one row of a level, or in one row of 4x4 blocks when compressed. For example, a DXT1
// level 10 wide has (10 + 3) / 4 = 3 blocks of 8 bytes, so 24 bytes; a width of 1 or 2 still takes
// one whole block.
uint32_t LevelPitch(const GlFormatInfo& info, uint32_t width)
{
    return info.compressed ? std::max(1u, (width + 3) / 4) * info.bytes : width * info.bytes;
}

// Rows of pixels, or rows of blocks when compressed: a DXT level 6 high has 2 block rows.
uint32_t LevelRows(const GlFormatInfo& info, uint32_t height)
{
    return info.compressed ? std::max(1u, (height + 3) / 4) : height;
}

// ---------------------------------------------------------------- surfaces

uint64_t NextImageSerial()
{
    // One counter for every renderbuffer surface, so caches can key on the serial rather than on a
    // GL name that may be reused after deletion.
    static uint64_t next = 1;
    return next++;
}

// Deletes each cached framebuffer that uses the image as its colour or its depth attachment. It
// runs before the image goes away, so no cached framebuffer is left pointing at a deleted image.
void FramebufferCache::Evict(uint64_t image)
{
    context->MakeCurrent();
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.colorImage == image || it->second.depthImage == image) {
            glDeleteFramebuffers(1, &it->second.framebuffer);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

void VertexArrayCache::Evict(uint64_t buffer)
{
    context->MakeCurrent();
    for (auto it = entries.begin(); it != entries.end();) {
        const auto& b = it->second.buffers;
        if (std::find(b.begin(), b.end(), buffer) != b.end()) {
            // Clears `bound` so it does not point at an entry that is about to be erased.
            if (bound == &it->second)
                bound = nullptr;
            glDeleteVertexArrays(1, &it->second.vertexArray);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

// Deletes every cached vertex array and forgets which one is bound.
void VertexArrayCache::Clear()
{
    context->MakeCurrent();
    for (auto& e : entries)
        glDeleteVertexArrays(1, &e.second.vertexArray);
    entries.clear();
    bound = nullptr;
}

void FramebufferCache::Clear()
{
    context->MakeCurrent();
    for (auto& e : entries)
        glDeleteFramebuffers(1, &e.second.framebuffer);
    entries.clear();
}

// A surface that views one level of a texture. It takes a reference so the texture outlives the
// surface; the destructor releases it. Size and format are read from that level.
GlSurface::GlSurface(std::shared_ptr<GlContext> ctx, GlTexture* tex, uint32_t lvl)
    : kind(Kind::TextureLevel), context(std::move(ctx)), texture(tex), level(lvl)
{
    texture->AddRef();
    width = texture->Width(level);
    height = texture->Height(level);
    format = texture->GetFormat();
}

// A surface backed by its own renderbuffer, with a fresh serial as its image identity.
GlSurface::GlSurface(std::shared_ptr<GlContext> ctx, GLuint rb, uint32_t w, uint32_t h, Format fmt, uint32_t s)
    : kind(Kind::Renderbuffer), context(std::move(ctx)), renderbuffer(rb), serial(NextImageSerial()), width(w),
      height(h), format(fmt), samples(s)
{
}

// Only renderbuffer surfaces evict framebuffers here; a texture-level surface leaves that to the
// texture's destructor. The cache is held weakly, so after it is gone the eviction is skipped.
GlSurface::~GlSurface()
{
    if (texture)
        texture->Release();
    if (renderbuffer) {
        if (auto cache = framebuffers.lock())
            cache->Evict(serial);
        context->MakeCurrent();
        glDeleteRenderbuffers(1, &renderbuffer);
    }
}

// Attaches to whichever framebuffer is bound to GL_FRAMEBUFFER now, so the caller binds the target
// framebuffer first.
void GlSurface::Attach(GLenum attachment) const
{
    if (kind == Kind::TextureLevel)
        glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture->name, static_cast<GLint>(level));
    else
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, renderbuffer);
}

uint64_t GlSurface::ImageSerial() const { return kind == Kind::TextureLevel ? texture->serial : serial; }

// Identifies the exact image: the serial moved up 8 bits with the level in the low byte. For
// example, level 2 of a texture with serial 5 gives 0x502, and a renderbuffer always uses level 0.
uint64_t GlSurface::ImageKey() const { return (ImageSerial() << 8) | (kind == Kind::TextureLevel ? level : 0); }

// ---------------------------------------------------------------- textures

GlTexture::GlTexture(std::shared_ptr<GlContext> ctx, uint32_t w, uint32_t h, uint32_t lv, uint32_t use, Format fmt,
                     const GlFormatInfo& fi)
    : context(std::move(ctx)), width(w), height(h), levels(lv), usage(use), format(fmt), info(fi)
{
    // One lock buffer per level; an empty buffer means that level is not locked.
    locks.resize(levels);
    glGenTextures(1, &name);
    context->BindTexture(0, name);
    // Rows are tightly packed, so formats of 1, 2 or 3 bytes per pixel upload without row padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (uint32_t l = 0; l < levels; ++l) {
        uint32_t lw = Width(l), lh = Height(l);
        if (info.compressed) {
            // Compressed levels cannot be allocated without data, so each one starts as zeroed
            // blocks of the size LevelPitch and LevelRows give.
            std::vector<uint8_t> zero(size_t(LevelPitch(info, lw)) * LevelRows(info, lh));
            glCompressedTexImage2D(GL_TEXTURE_2D, GLint(l), info.internalFormat, GLsizei(lw), GLsizei(lh), 0,
                                   GLsizei(zero.size()), zero.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, GLint(l), GLint(info.internalFormat), GLsizei(lw), GLsizei(lh), 0, info.format,
                         info.type, nullptr);
        }
    }
    // A texture is complete with only the levels it has, whatever the sampler's mip filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Limiting the top level lets sampling with a mip filter work on textures created with fewer
    // than a full chain of levels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, info.swizzle);
}

// Drops cached framebuffers that render into any level of this texture before the GL texture is
// deleted.
GlTexture::~GlTexture()
{
    if (auto cache = framebuffers.lock())
        cache->Evict(serial);
    context->MakeCurrent();
    context->DeleteTexture(name);
}

// The shift is clamped to 31 because shifting by 32 or more is undefined. For example, a width of
// 256 gives 32 at level 3, and 1 from level 8 on.
uint32_t GlTexture::Width(uint32_t level) const { return std::max(1u, width >> std::min(level, 31u)); }
uint32_t GlTexture::Height(uint32_t level) const { return std::max(1u, height >> std::min(level, 31u)); }

// Locks a whole level into a tightly packed CPU buffer. A level that is already locked is refused.
// The buffer starts zeroed and, unless LOCK_DISCARD is set, is filled with the level's current
// contents read back from GL.
HRESULT GlTexture::LockRect(uint32_t level, LockedRect& locked, uint32_t flags)
{
    if (level >= levels || !locks[level].empty())
        return ERR_INVALIDCALL;
    uint32_t pitch = LevelPitch(info, Width(level));
    auto& buffer = locks[level];
    buffer.assign(size_t(pitch) * LevelRows(info, Height(level)), 0);
    if (!(flags & LOCK_DISCARD)) {
        context->MakeCurrent();
        context->BindTexture(0, name);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        if (info.compressed)
            glGetCompressedTexImage(GL_TEXTURE_2D, GLint(level), buffer.data());
        else
            glGetTexImage(GL_TEXTURE_2D, GLint(level), info.format, info.type, buffer.data());
    }
    locked.pitch = int32_t(pitch);
    locked.bits = buffer.data();
    return S_OK;
}

// Uploads the whole level from the lock buffer. Emptying the buffer and releasing its memory marks
// the level as unlocked again.
HRESULT GlTexture::UnlockRect(uint32_t level)
{
    if (level >= levels || locks[level].empty())
        return ERR_INVALIDCALL;
    context->MakeCurrent();
    context->BindTexture(0, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    auto& buffer = locks[level];
    if (info.compressed)
        glCompressedTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(Width(level)), GLsizei(Height(level)),
                                  info.internalFormat, GLsizei(buffer.size()), buffer.data());
    else
        glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(Width(level)), GLsizei(Height(level)), info.format,
                        info.type, buffer.data());
    buffer.clear();
    buffer.shrink_to_fit();
    return S_OK;
}

// The new surface holds its own reference on this texture.
HRESULT GlTexture::GetSurfaceLevel(uint32_t level, Surface** surface)
{
    if (!surface || level >= levels)
        return ERR_INVALIDCALL;
    *surface = new GlSurface(context, this, level);
    return S_OK;
}

// Does nothing with fewer than two levels or a compressed format; otherwise GL rebuilds every
// level below level 0 from level 0.
void GlTexture::GenerateMipSubLevels()
{
    if (levels < 2 || info.compressed)
        return;
    context->MakeCurrent();
    context->BindTexture(0, name);
    glGenerateMipmap(GL_TEXTURE_2D);
}

// ---------------------------------------------------------------- buffers

namespace {

// Hands out a pointer into the CPU copy and records the range for Unlock. A size of 0 means up to
// the end: with 100 bytes and an offset of 40, the size becomes 60. An offset past the end keeps
// size 0 and then fails the bounds check, which is done in 64 bits so offset plus size cannot
// wrap.
HRESULT LockRange(std::vector<uint8_t>& data, bool& locked, uint32_t& lockOffset, uint32_t& lockSize, uint32_t offset,
                  uint32_t size, void** out)
{
    if (!out || locked)
        return ERR_INVALIDCALL;
    uint64_t length = data.size();
    if (size == 0 && offset <= length)
        size = static_cast<uint32_t>(length - offset);
    if (uint64_t(offset) + size > length)
        return ERR_INVALIDCALL;
    locked = true;
    lockOffset = offset;
    lockSize = size;
    *out = data.data() + offset;
    return S_OK;
}

} // namespace

// Keeps a zeroed CPU copy of the contents, which Lock writes into, and creates the GL buffer from
// that same copy.
GlVertexBuffer::GlVertexBuffer(std::shared_ptr<GlContext> ctx, uint32_t length, uint32_t f)
    : context(std::move(ctx)), fvf(f), data(length, 0)
{
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), data.data(), GL_DYNAMIC_DRAW);
}

GlVertexBuffer::~GlVertexBuffer()
{
    // Vertex arrays that read from this buffer are evicted first, so none of them is left
    // referring to the deleted buffer.
    if (auto cache = vertexArrays.lock())
        cache->Evict(serial);
    context->MakeCurrent();
    glDeleteBuffers(1, &name);
}

HRESULT GlVertexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t)
{
    return LockRange(data, locked, lockOffset, lockSize, offset, size, out);
}

HRESULT GlVertexBuffer::Unlock()
{
    if (!locked)
        return ERR_INVALIDCALL;
    locked = false;
    // Only the locked range is uploaded; a lock over zero bytes uploads nothing.
    if (lockSize) {
        context->MakeCurrent();
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferSubData(GL_ARRAY_BUFFER, lockOffset, lockSize, data.data() + lockOffset);
    }
    return S_OK;
}

GlIndexBuffer::GlIndexBuffer(std::shared_ptr<GlContext> ctx, uint32_t length, Format f)
    : context(std::move(ctx)), format(f), data(length, 0)
{
    glGenBuffers(1, &name);
    // Bound as an array buffer here: the element binding belongs to whichever vertex array is bound.
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(length), data.data(), GL_DYNAMIC_DRAW);
}

GlIndexBuffer::~GlIndexBuffer()
{
    context->MakeCurrent();
    glDeleteBuffers(1, &name);
}

HRESULT GlIndexBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t)
{
    return LockRange(data, locked, lockOffset, lockSize, offset, size, out);
}

// Largest index in [first, first + count), reading 2 or 4 bytes per index and stopping at the end
// of the data. For example, 12 bytes of 16-bit indices hold 6 of them, so first 4 with count 5
// reads only indices 4 and 5. An empty range gives 0.
uint32_t GlIndexBuffer::MaxIndex(uint32_t first, uint32_t count) const
{
    uint32_t size = format == FMT_INDEX32 ? 4 : 2;
    uint32_t m = 0;
    for (uint64_t i = first; i < uint64_t(first) + count && (i + 1) * size <= data.size(); ++i) {
        uint32_t v = 0;
        std::memcpy(&v, data.data() + i * size, size);
        m = std::max(m, v);
    }
    return m;
}

HRESULT GlIndexBuffer::Unlock()
{
    if (!locked)
        return ERR_INVALIDCALL;
    locked = false;
    // The cached maximum is taken over the whole buffer, not only over the locked range.
    maxIndex = MaxIndex(0, uint32_t(data.size() / (format == FMT_INDEX32 ? 4 : 2)));
    if (lockSize) {
        context->MakeCurrent();
        glBindBuffer(GL_ARRAY_BUFFER, name);
        glBufferSubData(GL_ARRAY_BUFFER, lockOffset, lockSize, data.data() + lockOffset);
    }
    return S_OK;
}

// ---------------------------------------------------------------- shaders

GLuint CompileShader(GLenum stage, const std::string& source, std::string* errors)
{
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (errors) {
            GLint length = 0;
            glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            // The log holds at least one byte, so data() can be written to even when GL reports a
            // length of 0. Assigning through c_str() drops the terminating NUL.
            std::string log(size_t(std::max(length, 1)), '\0');
            glGetShaderInfoLog(shader, length, nullptr, log.data());
            *errors = log.c_str();
        }
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram(GLuint vertex, GLuint fragment, std::string* errors)
{
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Output binding takes effect only at link time, so it is set before glLinkProgram.
    glBindFragDataLocation(program, 0, "fragColor");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (errors) {
            GLint length = 0;
            glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
            std::string log(size_t(std::max(length, 1)), '\0');
            glGetProgramInfoLog(program, length, nullptr, log.data());
            *errors = log.c_str();
        }
        glDeleteProgram(program);
        return 0;
    }
    // Detaching on success leaves the shader objects owned only by their stages, so deleting a
    // stage frees its shader even while the program still exists.
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    return program;
}

UniformTable ReflectUniforms(GLuint program)
{
    UniformTable table;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    char name[256];
    for (GLint i = 0; i < count; ++i) {
        GLsizei length = 0;
        UniformInfo u;
        glGetActiveUniform(program, GLuint(i), sizeof name, &length, &u.size, &u.type, name);
        std::string n(name, size_t(length));
        u.location = glGetUniformLocation(program, n.c_str());
        // GL names arrays as "name[0]"; the suffix is removed so the table is keyed by the plain
        // name, while the location is looked up with the full name first.
        if (n.size() > 3 && n.compare(n.size() - 3, 3, "[0]") == 0)
            n.resize(n.size() - 3);
        if (u.location >= 0)
            table[n] = u;
    }
    return table;
}

namespace {
// Shared by stages and their variants, so a program cache key built from two ids never confuses a
// variant with a base stage.
uint64_t nextStageId = 1;
}

GlShaderStage::GlShaderStage(std::shared_ptr<GlContext> ctx, GLenum st, GLuint sh, UniformTable u,
                             std::weak_ptr<ProgramCache> c)
    : context(std::move(ctx)), stage(st), shader(sh), uniforms(std::move(u)), cache(std::move(c)), id(nextStageId++)
{
    // Each uniform gets a slot number in the table's order. A value serial of 0 marks a slot that
    // has never been set.
    for (const auto& entry : uniforms) {
        slotOf.emplace(entry.first, uint32_t(slotNames.size()));
        slotNames.push_back(entry.first);
    }
    values.resize(slotNames.size());
    valueSerial.assign(slotNames.size(), 0);
}

// Matches each of this stage's slots to the linked program's uniform info. Slots the program lacks
// keep a default UniformInfo. Every uploaded serial starts at 0, so every value counts as not yet
// uploaded to this program.
void GlShaderStage::ResolveSlots(const UniformTable& programUniforms, StageSlots& slots) const
{
    slots.info.assign(slotNames.size(), UniformInfo{});
    slots.uploaded.assign(slotNames.size(), 0);
    slots.seen = 0;
    for (size_t i = 0; i < slotNames.size(); ++i) {
        auto u = programUniforms.find(slotNames[i]);
        if (u != programUniforms.end())
            slots.info[i] = u->second;
    }
}

// Evicts programs built from the base shader and from each variant before deleting the shaders;
// variants that failed to compile have shader 0 and are skipped.
GlShaderStage::~GlShaderStage()
{
    if (auto c = cache.lock()) {
        c->Evict(id);
        for (const auto& v : variants)
            c->Evict(v.second.id);
    }
    context->MakeCurrent();
    glDeleteShader(shader);
    for (const auto& v : variants)
        if (v.second.shader)
            glDeleteShader(v.second.shader);
}

// Key 0 is the stage as created. Other keys get a wrapped shader compiled on first request and
// then kept, including one that failed with shader 0 (reported once), so it is never compiled
// again. The last variant returned is remembered to skip the map lookup.
GlShaderStage::Variant GlShaderStage::VariantFor(uint32_t key)
{
    if (key == 0)
        return Variant{shader, id};
    if (key == lastVariantKey && lastVariant.id)
        return lastVariant;
    auto it = variants.find(key);
    if (it == variants.end()) {
        Variant v;
        v.id = nextStageId++;
        if (!source.empty()) {
            bool vertex = stage == GL_VERTEX_SHADER;
            // For a vertex stage only bit 0 of the key is passed on. A pixel stage gets the low 4
            // bits, with 0 passed as 8, and the bits above them.
            std::string text = vertex ? WrapVertexShader(source, (key & 1) != 0)
                                      : WrapPixelShader(source, uint8_t((key & 15) ? key & 15 : 8), uint8_t(key >> 4));
            std::string errors;
            context->MakeCurrent();
            v.shader = CompileShader(stage, text, &errors);
            if (!v.shader)
                ReportDeviceMessage(std::string(vertex ? "vertex" : "pixel") +
                                    " shader does not compile for the clip planes, alpha test or fog of its draw, "
                                    "which are skipped:\n" + errors);
        }
        it = variants.emplace(key, v).first;
    }
    lastVariantKey = key;
    lastVariant = it->second;
    return lastVariant;
}

// Cache keys are pairs of stage ids; every program built with the stage is deleted. Entries whose
// link failed have program 0 and delete nothing.
void ProgramCache::Evict(uint64_t stageId)
{
    context->MakeCurrent();
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->first.first == stageId || it->first.second == stageId) {
            if (it->second->program)
                glDeleteProgram(it->second->program);
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

ProgramCache::~ProgramCache()
{
    context->MakeCurrent();
    for (auto& e : entries)
        if (e.second->program)
            glDeleteProgram(e.second->program);
}

// A value identical to the stored one, with the same count, keeps its serial, so programs do not
// upload it again. The first Set always stores, because serial 0 means never set. A slot holds
// either floats or ints, never both.
HRESULT GlShaderStage::Set(const std::string& name, const float* v, uint32_t count)
{
    auto slot = slotOf.find(name);
    if (!v || slot == slotOf.end())
        return ERR_INVALIDCALL;
    StoredConstant& c = values[slot->second];
    // Hosts set every constant before every draw; one that did not change is not uploaded again.
    if (valueSerial[slot->second] != 0 && c.ints.empty() && c.floats.size() == count &&
        (count == 0 || std::memcmp(c.floats.data(), v, count * sizeof(float)) == 0))
        return S_OK;
    c.floats.assign(v, v + count);
    c.ints.clear();
    valueSerial[slot->second] = ++serial;
    return S_OK;
}

// Same as Set for integer values; storing ints clears any floats in the slot.
HRESULT GlShaderStage::SetInt(const std::string& name, const int32_t* v, uint32_t count)
{
    auto slot = slotOf.find(name);
    if (!v || slot == slotOf.end())
        return ERR_INVALIDCALL;
    StoredConstant& c = values[slot->second];
    if (valueSerial[slot->second] != 0 && c.floats.empty() && c.ints.size() == count &&
        (count == 0 || std::memcmp(c.ints.data(), v, count * sizeof(int32_t)) == 0))
        return S_OK;
    c.ints.assign(v, v + count);
    c.floats.clear();
    valueSerial[slot->second] = ++serial;
    return S_OK;
}

// ---------------------------------------------------------------- queries

GlQuery::GlQuery(std::shared_ptr<GlContext> ctx) : context(std::move(ctx)) { glGenQueries(1, &name); }

// A query still running is ended before its object is deleted.
GlQuery::~GlQuery()
{
    context->MakeCurrent();
    if (begun)
        glEndQuery(GL_SAMPLES_PASSED);
    glDeleteQueries(1, &name);
}

// Counts samples that pass between a begin and an end. A new begin while one is open ends the open
// one first. BEGIN wins when both flags are set, and a call with neither flag changes nothing.
HRESULT GlQuery::Issue(uint32_t flags)
{
    context->MakeCurrent();
    if (flags & ISSUE_BEGIN) {
        if (begun)
            glEndQuery(GL_SAMPLES_PASSED);
        glBeginQuery(GL_SAMPLES_PASSED, name);
        begun = true;
        issued = false;
    } else if (flags & ISSUE_END) {
        if (!begun)
            return ERR_INVALIDCALL;
        glEndQuery(GL_SAMPLES_PASSED);
        begun = false;
        issued = true;
    }
    return S_OK;
}

// Before an end has been issued this returns ERR_INVALIDCALL. While the GPU has not finished it
// returns S_FALSE, flushing on request so the result can arrive. The 32-bit count is written only
// when `size` can hold it, and S_OK is returned either way.
HRESULT GlQuery::GetData(void* data, uint32_t size, uint32_t flags)
{
    if (!issued)
        return ERR_INVALIDCALL;
    context->MakeCurrent();
    GLuint available = 0;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT_AVAILABLE, &available);
    if (!available) {
        if (flags & GETDATA_FLUSH)
            glFlush();
        return S_FALSE;
    }
    GLuint samples = 0;
    glGetQueryObjectuiv(name, GL_QUERY_RESULT, &samples);
    if (data && size >= sizeof(uint32_t)) {
        uint32_t value = samples;
        std::memcpy(data, &value, sizeof value);
    }
    return S_OK;
}

} // namespace voxra::platform
