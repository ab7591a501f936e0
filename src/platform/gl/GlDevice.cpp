// The Direct3D 9-style device on GL. Every draw turns the recorded states into GL state, picks
// (or generates) the shader pair, binds the vertex layout and issues one GL draw.
//
// Coordinate conventions: all rendering goes into framebuffers whose row 0 is the top of the
// image, so textures loaded top-row-first and render targets sample alike. Vertex stages
// mirror y to get there; with that mirror GL window coordinates equal D3D screen coordinates,
// which makes D3D's clockwise front faces GL's counter-clockwise ones.
#include "platform/gl/GlDevice.h"
#include "platform/WindowInternal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace voxra::platform {

namespace {

// The row-major 4x4 identity: the default for world, view and projection, and the only value
// SetTransform accepts for other transform types.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Render and sampler states are stored as uint32, so float-valued ones (fog range, point size,
// depth bias, LOD bias) keep their IEEE bits; memcpy converts both ways without breaking aliasing
// rules.
float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t BitsFromFloat(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Row-vector product r = a * b of row-major matrices.
void Multiply(const float* a, const float* b, float* r)
{
    // Entry (i,j) is row i of a times column j of b. r must be distinct from a and b, because it
    // is written while they are still being read.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = sum;
        }
}

// Values outside the known compare functions, CMP_ALWAYS included, become GL_ALWAYS.
GLenum CompareFunc(uint32_t f)
{
    switch (f) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// Unknown factors fall back to GL_ONE. The two blend-factor cases use the constant colour that
// ApplyFixedState sets with glBlendColor.
GLenum BlendFactor(uint32_t b)
{
    switch (b) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case BLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case BLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// Unknown operations fall back to addition.
GLenum BlendEquation(uint32_t op)
{
    switch (op) {
    case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN: return GL_MIN;
    case BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// The "both" factors set the source and the destination factor at once.
void BlendPair(uint32_t src, uint32_t dst, GLenum& s, GLenum& d)
{
    // With a both factor as src, dst is ignored. BOTHSRCALPHA gives source alpha and one minus
    // source alpha; BOTHINVSRCALPHA gives the same pair swapped.
    if (src == BLEND_BOTHSRCALPHA) {
        s = GL_SRC_ALPHA;
        d = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == BLEND_BOTHINVSRCALPHA) {
        s = GL_ONE_MINUS_SRC_ALPHA;
        d = GL_SRC_ALPHA;
    } else {
        s = BlendFactor(src);
        d = BlendFactor(dst);
    }
}

// The saturating operations map to GL_INCR and GL_DECR, which clamp, and the plain ones map to the
// _WRAP forms. Unknown values keep the stencil.
GLenum StencilOpGl(uint32_t op)
{
    switch (op) {
    case STENCILOP_ZERO: return GL_ZERO;
    case STENCILOP_REPLACE: return GL_REPLACE;
    case STENCILOP_INCRSAT: return GL_INCR;
    case STENCILOP_DECRSAT: return GL_DECR;
    case STENCILOP_INVERT: return GL_INVERT;
    case STENCILOP_INCR: return GL_INCR_WRAP;
    case STENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

// CLAMP and MIRRORONCE both clamp to the edge here; unknown modes repeat.
GLenum AddressMode(uint32_t a)
{
    switch (a) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case TADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

// Unknown types fall back to triangle lists, but VertexCount gives 0 for them, and the draw calls
// refuse a nonzero primitive count first.
GLenum PrimitiveMode(uint32_t type)
{
    switch (type) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Vertices used by primitiveCount primitives; 0 for an unknown type.
uint64_t VertexCount(uint32_t type, uint32_t primitives)
{
    // Examples: 4 triangles as a list use 12 vertices and as a strip or fan use 6; 3 lines as a
    // strip use 4. The 64-bit result keeps counts near 2^32 from wrapping.
    if (primitives == 0)
        return 0;
    switch (type) {
    case PT_POINTLIST: return primitives;
    case PT_LINELIST: return uint64_t(primitives) * 2;
    case PT_LINESTRIP: return uint64_t(primitives) + 1;
    case PT_TRIANGLELIST: return uint64_t(primitives) * 3;
    case PT_TRIANGLESTRIP:
    case PT_TRIANGLEFAN: return uint64_t(primitives) + 2;
    default: return 0;
    }
}

// Gives an element's fixed attribute location, or -1 to ignore it. Only usage index 0 of positions
// and normals, colours 0 and 1, and texture sets 0..7 get one. Blend weights, blend indices,
// tangents and binormals take one location whatever their index, and point size has none.
int AttributeFor(const VertexElement& e)
{
    switch (e.usage) {
    case DECLUSAGE_POSITION:
    case DECLUSAGE_POSITIONT: return e.usageIndex == 0 ? int(ATTR_POSITION) : -1;
    case DECLUSAGE_BLENDWEIGHT: return ATTR_BLENDWEIGHT;
    case DECLUSAGE_BLENDINDICES: return ATTR_BLENDINDICES;
    case DECLUSAGE_NORMAL: return e.usageIndex == 0 ? int(ATTR_NORMAL) : -1;
    case DECLUSAGE_COLOR: return e.usageIndex == 0 ? int(ATTR_COLOR0) : e.usageIndex == 1 ? int(ATTR_COLOR1) : -1;
    case DECLUSAGE_TANGENT: return ATTR_TANGENT;
    case DECLUSAGE_BINORMAL: return ATTR_BINORMAL;
    case DECLUSAGE_TEXCOORD: return e.usageIndex < 8 ? int(ATTR_TEXCOORD0) + e.usageIndex : -1;
    default: return -1;
    }
}

// Size, type and normalisation as glVertexAttribPointer takes them, plus the bytes one element
// occupies, which VertexReadsFit uses for its bounds.
struct AttribFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
    uint32_t bytes;
};

// D3DCOLOR passes GL_BGRA as the size, which GL accepts with normalised unsigned bytes to read the
// components in BGRA order. Types not listed return false, and callers skip those elements.
bool AttribFormatFor(uint8_t declType, AttribFormat& f)
{
    switch (declType) {
    case DECLTYPE_FLOAT1: f = {1, GL_FLOAT, GL_FALSE, 4}; return true;
    case DECLTYPE_FLOAT2: f = {2, GL_FLOAT, GL_FALSE, 8}; return true;
    case DECLTYPE_FLOAT3: f = {3, GL_FLOAT, GL_FALSE, 12}; return true;
    case DECLTYPE_FLOAT4: f = {4, GL_FLOAT, GL_FALSE, 16}; return true;
    case DECLTYPE_D3DCOLOR: f = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4}; return true;
    case DECLTYPE_UBYTE4: f = {4, GL_UNSIGNED_BYTE, GL_FALSE, 4}; return true;
    case DECLTYPE_UBYTE4N: f = {4, GL_UNSIGNED_BYTE, GL_TRUE, 4}; return true;
    case DECLTYPE_SHORT2: f = {2, GL_SHORT, GL_FALSE, 4}; return true;
    case DECLTYPE_SHORT4: f = {4, GL_SHORT, GL_FALSE, 8}; return true;
    default: return false;
    }
}

} // namespace

// The element list an FVF code describes, in FVF order.
std::vector<VertexElement> FvfToElements(uint32_t fvf)
{
    std::vector<VertexElement> out;
    // Offsets grow in the order elements are added, which is the FVF vertex order, so each element
    // starts where the previous one ended.
    uint16_t offset = 0;
    auto add = [&](uint8_t type, uint8_t usage, uint8_t index, uint16_t bytes) {
        out.push_back(VertexElement{0, offset, type, 0, usage, index});
        offset = static_cast<uint16_t>(offset + bytes);
    };
    uint32_t position = fvf & FVF_POSITION_MASK;
    // Pretransformed XYZRHW becomes a POSITIONT float4, which later makes CurrentLayout set
    // layoutRhw.
    if (position == FVF_XYZRHW) {
        add(DECLTYPE_FLOAT4, DECLUSAGE_POSITIONT, 0, 16);
    } else if (position == FVF_XYZW) {
        add(DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 0, 16);
    } else if (position != 0) {
        add(DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0, 12);
        // XYZB1 (0x6) carries one beta, each step of 2 one more.
        int betas = position >= FVF_XYZB1 && position <= FVF_XYZB5 ? int(position - FVF_XYZB1) / 2 + 1 : 0;
        bool lastIsIndices = (fvf & FVF_LASTBETA_UBYTE4) || (fvf & FVF_LASTBETA_D3DCOLOR);
        // When the last beta holds blend indices, it is not a weight. Example: three betas with
        // LASTBETA_UBYTE4 give a FLOAT2 weight at offset 12 and UBYTE4 indices at offset 20, so
        // the next element starts at 24.
        int weights = lastIsIndices ? betas - 1 : betas;
        if (weights > 0) {
            int w = std::min(weights, 4);
            add(static_cast<uint8_t>(DECLTYPE_FLOAT1 + w - 1), DECLUSAGE_BLENDWEIGHT, 0, uint16_t(w * 4));
            // More than four weights cannot fit one FLOAT4 element. The extra floats are skipped
            // in the offset so that later elements keep their place; five weights skip 4 bytes.
            offset = static_cast<uint16_t>(offset + (weights - w) * 4);
        }
        if (lastIsIndices && betas > 0)
            add((fvf & FVF_LASTBETA_UBYTE4) ? DECLTYPE_UBYTE4 : DECLTYPE_D3DCOLOR, DECLUSAGE_BLENDINDICES, 0, 4);
    }
    if (fvf & FVF_NORMAL)
        add(DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0, 12);
    if (fvf & FVF_PSIZE)
        add(DECLTYPE_FLOAT1, DECLUSAGE_PSIZE, 0, 4);
    if (fvf & FVF_DIFFUSE)
        add(DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0, 4);
    if (fvf & FVF_SPECULAR)
        add(DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 1, 4);
    // The set count is capped at 8. Each set's size code is two bits starting at bit 16: 0 means
    // two floats, 1 three, 2 four and 3 one.
    uint32_t texCount = std::min<uint32_t>((fvf & FVF_TEXCOUNT_MASK) >> FVF_TEXCOUNT_SHIFT, 8);
    for (uint32_t i = 0; i < texCount; ++i) {
        uint32_t size = (fvf >> (16 + i * 2)) & 3;
        static const uint8_t types[4] = {DECLTYPE_FLOAT2, DECLTYPE_FLOAT3, DECLTYPE_FLOAT4, DECLTYPE_FLOAT1};
        static const uint16_t bytes[4] = {8, 12, 16, 4};
        add(types[size], DECLUSAGE_TEXCOORD, static_cast<uint8_t>(i), bytes[size]);
    }
    return out;
}

// ---------------------------------------------------------------- creation

GlDevice::GlDevice(std::shared_ptr<GlContext> ctx) : context(std::move(ctx))
{
    // Each cache is a shared object. Textures, surfaces, vertex buffers and shader stages receive
    // the same pointers later, so a cache lives as long as any holder keeps it.
    programs = std::make_shared<ProgramCache>();
    programs->context = context;
    framebuffers = std::make_shared<FramebufferCache>();
    framebuffers->context = context;
    vertexArrays = std::make_shared<VertexArrayCache>();
    vertexArrays->context = context;
    // ~0u marks each unit's sampler as unknown, so the first draw binds every one.
    for (GLuint& s : boundSamplers)
        s = ~0u;
}

// Builds what draws and Present need before any call: the clip-control setting, a 1x1 white
// texture, a 256x1 gamma table, the present program, the back buffer and the default states. On
// any failure the partly built device is released, ERR_NOTAVAILABLE is returned, and *device is
// not written.
HRESULT GlDevice::Create(std::shared_ptr<GlContext> context, PresentParameters& params, GlDevice** device)
{
    auto* d = new GlDevice(context);
    context->MakeCurrent();
    // With clip control, GL takes depth in 0..1 directly. Without it, UploadUniforms sets
    // vxRemapDepth to 1 for the programs that declare it.
    if (context->HasClipControl())
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    glGenVertexArrays(1, &d->emptyVertexArray);
    glGenBuffers(1, &d->upVertexBuffer);
    glGenBuffers(1, &d->upIndexBuffer);

    // A draw binds this texture for every stage that has no texture, so reads from those stages
    // return opaque white.
    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &d->whiteTexture);
    context->BindTexture(0, d->whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);

    glGenTextures(1, &d->gammaTexture);
    context->BindTexture(0, d->gammaTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    // This is the identity ramp. Entry i is i * 256, so its top byte, the part the lookup uses,
    // equals i; i = 200 gives 51200.
    for (int i = 0; i < 256; ++i)
        d->gamma.red[i] = d->gamma.green[i] = d->gamma.blue[i] = static_cast<uint16_t>(i * 256);

    std::string errors;
    GLuint vs = CompileShader(GL_VERTEX_SHADER, PresentVertexShader(), &errors);
    // Each step runs only when the one before succeeded, and errors collects the message of
    // whichever step failed.
    GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, PresentFragmentShader(), &errors) : 0;
    d->presentProgram = fs ? LinkProgram(vs, fs, &errors) : 0;
    // Once the program is linked, deleting the shader objects does not affect it.
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    if (!d->presentProgram) {
        std::fprintf(stderr, "device: present pass: %s\n", errors.c_str());
        d->Release();
        return ERR_NOTAVAILABLE;
    }
    glUseProgram(d->presentProgram);
    // The present pass reads the back-buffer image from unit 0 and the gamma table from unit 1.
    // These sampler uniforms are set once, here.
    glUniform1i(glGetUniformLocation(d->presentProgram, "backBuffer"), 0);
    glUniform1i(glGetUniformLocation(d->presentProgram, "gammaLut"), 1);
    // Recorded so that PrepareDraw can tell which program is in use and skip a redundant
    // glUseProgram.
    d->boundProgram = d->presentProgram;

    if (!d->CreateBackBuffer(params, errors)) {
        std::fprintf(stderr, "device: back buffer: %s\n", errors.c_str());
        d->Release();
        return ERR_NOTAVAILABLE;
    }
    // States are reset only after the back buffer exists, because the default viewport and scissor
    // take its size.
    d->ResetStates();
    *device = d;
    return S_OK;
}

// The display's own ramp is restored before anything else. The context is made current so that
// every GL deletion below reaches this device's objects.
GlDevice::~GlDevice()
{
    context->RestoreDisplayGammaRamp();
    context->MakeCurrent();
    ReleaseBackBuffer();
    for (auto& t : textures)
        SafeRelease(t);
    for (auto& s : streams)
        SafeRelease(s.buffer);
    SafeRelease(indices);
    SafeRelease(declaration);
    SafeRelease(vertexShader);
    SafeRelease(pixelShader);
    framebuffers->Clear();
    vertexArrays->Clear();
    for (auto& s : samplers)
        glDeleteSamplers(1, &s.second);
    fixedVertexStages.clear();
    fixedFragmentStages.clear();
    programs.reset();
    glDeleteVertexArrays(1, &emptyVertexArray);
    glDeleteBuffers(1, &upVertexBuffer);
    glDeleteBuffers(1, &upIndexBuffer);
    context->DeleteTexture(whiteTexture);
    context->DeleteTexture(gammaTexture);
    glDeleteProgram(presentProgram);
}

// Fills in the unset fields of params (size from the window or 800x600, format X8R8G8B8), so the
// caller sees the values in use. With 2 or more samples, colour goes to a multisample
// renderbuffer; otherwise it goes straight into backTexture. A separate front texture and
// framebuffer receive each presented frame.
bool GlDevice::CreateBackBuffer(PresentParameters& params, std::string& error)
{
    Window* window = params.deviceWindow ? params.deviceWindow : context->GetWindow();
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0) {
        int w = 0, h = 0;
        if (window)
            GetClientSize(window, w, h);
        params.backBufferWidth = w > 0 ? uint32_t(w) : 800;
        params.backBufferHeight = h > 0 ? uint32_t(h) : 600;
    }
    if (params.backBufferFormat == FMT_UNKNOWN)
        params.backBufferFormat = FMT_X8R8G8B8;
    GlFormatInfo info;
    if (!LookupFormat(params.backBufferFormat, info) || info.compressed) {
        error = "unsupported back-buffer format";
        return false;
    }
    uint32_t w = params.backBufferWidth, h = params.backBufferHeight;
    if (w > uint32_t(context->MaxTextureSize()) || h > uint32_t(context->MaxTextureSize())) {
        error = "back buffer larger than the GL limit";
        return false;
    }
    // A request below 2 means no multisampling, and higher requests are capped at the GL limit.
    // Example: 8 requested with MaxSamples 4 gives 4, and 1 gives 0.
    uint32_t samples = params.multiSampleType >= 2 ? std::min<uint32_t>(params.multiSampleType, uint32_t(context->MaxSamples())) : 0;

    // backTexture exists whenever there is a back buffer. It is the colour image itself without
    // multisampling, and the resolve target with it (see ResolvedBackBufferTexture).
    backTexture = new GlTexture(context, w, h, 1, USAGE_RENDERTARGET, params.backBufferFormat, info);
    backTexture->framebuffers = framebuffers;
    if (samples >= 2) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), info.internalFormat, GLsizei(w), GLsizei(h));
        backColor = new GlSurface(context, rb, w, h, params.backBufferFormat, samples);
        backColor->framebuffers = framebuffers;
    } else {
        backColor = new GlSurface(context, backTexture, 0);
    }
    if (params.enableAutoDepthStencil) {
        // The depth buffer takes the same sample count as colour, so the two can share a
        // framebuffer. Any format other than the three depth-only ones gets depth and stencil.
        Format df = params.autoDepthStencilFormat == FMT_UNKNOWN ? FMT_D24S8 : params.autoDepthStencilFormat;
        GLenum internal = df == FMT_D16 ? GL_DEPTH_COMPONENT16
                          : df == FMT_D24X8 ? GL_DEPTH_COMPONENT24
                          : df == FMT_D32 ? GL_DEPTH_COMPONENT32 : GL_DEPTH24_STENCIL8;
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(samples), internal, GLsizei(w), GLsizei(h));
        backDepth = new GlSurface(context, rb, w, h, df, samples);
        backDepth->framebuffers = framebuffers;
    }

    // The front image is RGBA8 whatever the back-buffer format, and it starts as opaque black, so
    // a read before the first Present returns black.
    glGenTextures(1, &frontTexture);
    context->BindTexture(0, frontTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(w), GLsizei(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &frontFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frontFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frontTexture, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    renderTarget = backColor;
    renderTarget->AddRef();
    depthStencil = backDepth;
    if (depthStencil)
        depthStencil->AddRef();
    // Completeness is checked now rather than at the first draw; this framebuffer is left bound.
    if (FramebufferFor(renderTarget, depthStencil) == 0) {
        error = "the back buffer framebuffer is incomplete";
        return false;
    }
    // The stored copy names the window actually in use, so ApplyWindowMode and Present need not
    // look at the context again.
    present = params;
    present.deviceWindow = window;
    ApplyWindowMode();
    return true;
}

// The bound target and depth references are dropped before the framebuffer cache is cleared and
// the back-buffer surfaces are released. Every member ends up null or zero, so running this again
// on the released state changes nothing.
void GlDevice::ReleaseBackBuffer()
{
    SafeRelease(renderTarget);
    SafeRelease(depthStencil);
    framebuffers->Clear();
    SafeRelease(backColor);
    SafeRelease(backDepth);
    SafeRelease(backTexture);
    if (frontFramebuffer)
        glDeleteFramebuffers(1, &frontFramebuffer);
    if (frontTexture)
        context->DeleteTexture(frontTexture);
    frontFramebuffer = frontTexture = 0;
    // With no front image left, ReadPresentedFrame must not apply a saved ramp.
    frontRampPending = false;
}

// Switches the window to full screen or back, and sizes mouse coordinates to the back buffer;
// headless there is no window, and nothing happens.
void GlDevice::ApplyWindowMode()
{
    Window* window = present.deviceWindow;
    if (!window)
        return;
    SetWindowFullscreen(window, !present.windowed);
    SetMouseSpace(window, int(present.backBufferWidth), int(present.backBufferHeight));
}

// Returns every render, stage and sampler state, transform, clip plane and binding to its starting
// value, releasing the resources held, and marks all GL-side state dirty. The serials are bumped
// rather than zeroed, so no program can match a value it saw before, and each one re-uploads its
// built-ins on its next draw. The depth test starts on only when there is an automatic depth
// buffer.
void GlDevice::ResetStates()
{
    std::memset(renderStates, 0, sizeof renderStates);
    auto rs = [&](uint32_t s, uint32_t v) { renderStates[s] = v; };
    rs(RS_ZENABLE, present.enableAutoDepthStencil ? 1 : 0);
    rs(RS_FILLMODE, FILL_SOLID);
    rs(RS_SHADEMODE, SHADE_GOURAUD);
    rs(RS_ZWRITEENABLE, 1);
    rs(RS_LASTPIXEL, 1);
    rs(RS_SRCBLEND, BLEND_ONE);
    rs(RS_DESTBLEND, BLEND_ZERO);
    rs(RS_CULLMODE, CULL_CCW);
    rs(RS_ZFUNC, CMP_LESSEQUAL);
    rs(RS_ALPHAFUNC, CMP_ALWAYS);
    // Float states are stored as bit patterns; ApplyFixedState and UploadUniforms read them back
    // with FloatFromBits.
    rs(RS_FOGEND, BitsFromFloat(1.0f));
    rs(RS_FOGDENSITY, BitsFromFloat(1.0f));
    rs(RS_STENCILFAIL, STENCILOP_KEEP);
    rs(RS_STENCILZFAIL, STENCILOP_KEEP);
    rs(RS_STENCILPASS, STENCILOP_KEEP);
    rs(RS_STENCILFUNC, CMP_ALWAYS);
    rs(RS_STENCILMASK, 0xFFFFFFFFu);
    rs(RS_STENCILWRITEMASK, 0xFFFFFFFFu);
    rs(RS_TEXTUREFACTOR, 0xFFFFFFFFu);
    rs(RS_CLIPPING, 1);
    rs(RS_LIGHTING, 1);
    rs(RS_COLORVERTEX, 1);
    rs(RS_POINTSIZE, BitsFromFloat(1.0f));
    rs(RS_MULTISAMPLEANTIALIAS, 1);
    rs(RS_COLORWRITEENABLE, 0xF);
    rs(RS_BLENDOP, BLENDOP_ADD);
    rs(RS_BLENDFACTOR, 0xFFFFFFFFu);
    rs(RS_SRCBLENDALPHA, BLEND_ONE);
    rs(RS_DESTBLENDALPHA, BLEND_ZERO);
    rs(RS_BLENDOPALPHA, BLENDOP_ADD);

    std::memset(stageStates, 0, sizeof stageStates);
    for (uint32_t i = 0; i < kMaxStages; ++i) {
        // Stage 0 modulates the texture with the current colour and passes the texture alpha. The
        // other stages start disabled, and a disabled stage ends the chain that FixedFragmentStage
        // builds.
        stageStates[i][TSS_COLOROP] = i == 0 ? TOP_MODULATE : TOP_DISABLE;
        stageStates[i][TSS_COLORARG1] = TA_TEXTURE;
        stageStates[i][TSS_COLORARG2] = TA_CURRENT;
        stageStates[i][TSS_ALPHAOP] = i == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
        stageStates[i][TSS_ALPHAARG1] = TA_TEXTURE;
        stageStates[i][TSS_ALPHAARG2] = TA_CURRENT;
        stageStates[i][TSS_COLORARG0] = TA_CURRENT;
        stageStates[i][TSS_ALPHAARG0] = TA_CURRENT;
        stageStates[i][TSS_RESULTARG] = TA_CURRENT;
        stageStates[i][TSS_TEXCOORDINDEX] = i;
    }
    std::memset(samplerStates, 0, sizeof samplerStates);
    // A zero entry means no sampler object has been chosen for that stage yet; PrepareDraw finds
    // or builds one.
    std::memset(stageSamplers, 0, sizeof stageSamplers);
    for (auto& s : samplerStates) {
        s[SAMP_ADDRESSU] = s[SAMP_ADDRESSV] = s[SAMP_ADDRESSW] = TADDRESS_WRAP;
        s[SAMP_MAGFILTER] = s[SAMP_MINFILTER] = TEXF_POINT;
        s[SAMP_MIPFILTER] = TEXF_NONE;
        s[SAMP_MAXANISOTROPY] = 1;
    }
    std::memcpy(world, kIdentity, sizeof world);
    std::memcpy(view, kIdentity, sizeof view);
    std::memcpy(projection, kIdentity, sizeof projection);
    std::memset(clipPlanes, 0, sizeof clipPlanes);
    for (auto& t : textures)
        SafeRelease(t);
    for (auto& s : streams) {
        SafeRelease(s.buffer);
        s = Stream{};
    }
    SafeRelease(indices);
    SafeRelease(declaration);
    SafeRelease(vertexShader);
    SafeRelease(pixelShader);
    fvf = 0;
    layoutFromFvf = false;
    currentLayout = nullptr;
    layoutRhw = false;
    viewport = Viewport{0, 0, present.backBufferWidth, present.backBufferHeight, 0.0f, 1.0f};
    scissor = Rect{0, 0, int32_t(present.backBufferWidth), int32_t(present.backBufferHeight)};
    stateDirty = framebufferDirty = true;
    inputsDirty = layoutDirty = fragmentKeyDirty = worldViewProjDirty = viewProjDirty = true;
    ++transformSerial;
    ++stateSerial;
}

// Reports the simulated state: S_OK normally, and ERR_DEVICENOTRESET after a failed Reset, until a
// later Reset succeeds.
HRESULT GlDevice::TestCooperativeLevel() { return simulated; }

HRESULT GlDevice::Reset(PresentParameters& params)
{
    // As the original API does, a reset is refused while anyone else holds the back buffer or
    // its depth surface: drawing through such a reference would reach a released image.
    auto heldElsewhere = [](GlSurface* surface, GlSurface* bound) {
        // The device's own member holds one reference, and being the bound target or depth adds
        // one more. Example: backColor bound as the render target with count 3 means a caller
        // still holds it.
        return surface && surface->RefCount() > 1u + (bound == surface ? 1u : 0u);
    };
    if (heldElsewhere(backColor, renderTarget) || heldElsewhere(backDepth, depthStencil)) {
        ReportDeviceMessage("reset refused: the back buffer or its depth surface is still referenced "
                            "(release the surfaces taken from the device first)");
        return ERR_INVALIDCALL;
    }
    context->MakeCurrent();
    // The old back buffer is released before the new one is made, so the two never take memory at
    // the same time.
    ReleaseBackBuffer();
    std::string error;
    if (!CreateBackBuffer(params, error)) {
        std::fprintf(stderr, "device: reset: %s\n", error.c_str());
        // Whatever the failed attempt built is released, so Present finds no back buffer and
        // returns ERR_DEVICELOST.
        ReleaseBackBuffer();
        // As after a failed Reset of the original API: unusable until a reset succeeds.
        simulated = ERR_DEVICENOTRESET;
        return ERR_NOTAVAILABLE;
    }
    ResetStates();
    simulated = S_OK;
    // A reset ends any open scene, so BeginScene works again afterwards.
    inScene = false;
    return S_OK;
}

HRESULT GlDevice::GetDeviceCaps(DeviceCaps& caps)
{
    // Only the fields set below are filled in; every other cap keeps its default from
    // DeviceCaps{}.
    caps = DeviceCaps{};
    caps.devCaps = DEVCAPS_TLVERTEXSYSTEMMEMORY;
    caps.vertexShaderVersion = VertexShaderVersion(2, 0);
    caps.pixelShaderVersion = PixelShaderVersion(2, 0);
    caps.maxVertexBlendMatrixIndex = 255;
    caps.maxTextureWidth = caps.maxTextureHeight = uint32_t(context->MaxTextureSize());
    caps.maxSimultaneousTextures = kMaxStages;
    caps.maxUserClipPlanes = kMaxClipPlanes;
    return S_OK;
}

// ---------------------------------------------------------------- states

HRESULT GlDevice::Refuse(const std::string& kind, const std::string& text)
{
    // Each kind is reported once per device, because the set remembers it, but every call returns
    // ERR_NOTAVAILABLE, so callers see the failure even when nothing is printed.
    if (refused.insert(kind).second)
        ReportDeviceMessage("not implemented, refused: " + text);
    return ERR_NOTAVAILABLE;
}

namespace {

// The render states the device knows; any other number is refused rather than stored and ignored.
bool KnownRenderState(uint32_t s)
{
    switch (s) {
    case RS_ZENABLE: case RS_FILLMODE: case RS_SHADEMODE: case RS_ZWRITEENABLE: case RS_ALPHATESTENABLE:
    case RS_LASTPIXEL: case RS_SRCBLEND: case RS_DESTBLEND: case RS_CULLMODE: case RS_ZFUNC: case RS_ALPHAREF:
    case RS_ALPHAFUNC: case RS_DITHERENABLE: case RS_ALPHABLENDENABLE: case RS_FOGENABLE: case RS_SPECULARENABLE:
    case RS_FOGCOLOR: case RS_FOGTABLEMODE: case RS_FOGSTART: case RS_FOGEND: case RS_FOGDENSITY:
    case RS_RANGEFOGENABLE: case RS_STENCILENABLE: case RS_STENCILFAIL: case RS_STENCILZFAIL: case RS_STENCILPASS:
    case RS_STENCILFUNC: case RS_STENCILREF: case RS_STENCILMASK: case RS_STENCILWRITEMASK: case RS_TEXTUREFACTOR:
    case RS_CLIPPING: case RS_LIGHTING: case RS_AMBIENT: case RS_FOGVERTEXMODE: case RS_COLORVERTEX:
    case RS_NORMALIZENORMALS: case RS_CLIPPLANEENABLE: case RS_POINTSIZE: case RS_MULTISAMPLEANTIALIAS:
    case RS_COLORWRITEENABLE: case RS_BLENDOP: case RS_SCISSORTESTENABLE: case RS_SLOPESCALEDEPTHBIAS:
    case RS_BLENDFACTOR: case RS_DEPTHBIAS: case RS_SEPARATEALPHABLENDENABLE: case RS_SRCBLENDALPHA:
    case RS_DESTBLENDALPHA: case RS_BLENDOPALPHA: return true;
    default: return false;
    }
}

// Three ranges of operation numbers are accepted; numbers between the ranges are refused.
bool KnownStageOp(uint32_t op)
{
    return (op >= TOP_DISABLE && op <= TOP_BLENDCURRENTALPHA) ||
           (op >= TOP_MODULATEALPHA_ADDCOLOR && op <= TOP_MODULATEINVCOLOR_ADDALPHA) ||
           (op >= TOP_DOTPRODUCT3 && op <= TOP_LERP);
}

// The selector part must be TA_TEMP or lower, and only the complement and alpha-replicate
// modifiers may be set beside it.
bool KnownStageArg(uint32_t arg)
{
    return (arg & TA_SELECTMASK) <= TA_TEMP && (arg & ~uint32_t(TA_SELECTMASK | TA_COMPLEMENT | TA_ALPHAREPLICATE)) == 0;
}

} // namespace

// Numbers at or above RS_COUNT are invalid calls, and numbers the device does not know are
// refused. An unchanged value returns early, so nothing is marked dirty. A change marks fixed
// state dirty and bumps stateSerial for the uniforms; the states listed in the switch also change
// the generated fragment stage.
HRESULT GlDevice::SetRenderState(uint32_t state, uint32_t value)
{
    if (state >= RS_COUNT)
        return ERR_INVALIDCALL;
    if (!KnownRenderState(state))
        return Refuse("rs" + std::to_string(state), "render state " + std::to_string(state));
    // Flat shading is refused, and the stored value keeps its previous setting.
    if (state == RS_SHADEMODE && value == SHADE_FLAT)
        return Refuse("flat", "flat shading");
    if (renderStates[state] == value)
        return S_OK;
    renderStates[state] = value;
    stateDirty = true;
    ++stateSerial;
    switch (state) {
    case RS_SPECULARENABLE:
    case RS_ALPHATESTENABLE:
    case RS_ALPHAFUNC:
    case RS_FOGENABLE:
    case RS_FOGTABLEMODE:
    case RS_FOGVERTEXMODE: fragmentKeyDirty = true; break;
    default: break;
    }
    return S_OK;
}

HRESULT GlDevice::GetRenderState(uint32_t state, uint32_t* value)
{
    if (state >= RS_COUNT || !value)
        return ERR_INVALIDCALL;
    *value = renderStates[state];
    return S_OK;
}

HRESULT GlDevice::CheckStageState(uint32_t type, uint32_t value)
{
    // Returns S_OK to store the value, ERR_INVALIDCALL for a malformed one, or a refusal for what
    // the fixed stages cannot express. Any state type not listed is refused.
    switch (type) {
    case TSS_COLOROP:
    case TSS_ALPHAOP:
        if (value == 0)
            return ERR_INVALIDCALL;
        return KnownStageOp(value) ? S_OK : Refuse("op" + std::to_string(value), "texture stage operation " + std::to_string(value));
    case TSS_COLORARG0:
    case TSS_COLORARG1:
    case TSS_COLORARG2:
    case TSS_ALPHAARG0:
    case TSS_ALPHAARG1:
    case TSS_ALPHAARG2:
        return KnownStageArg(value) ? S_OK : Refuse("arg" + std::to_string(value), "texture stage argument " + std::to_string(value));
    case TSS_RESULTARG:
        return value == TA_CURRENT ? S_OK : Refuse("resultarg", "texture stage results other than CURRENT");
    case TSS_TEXCOORDINDEX:
        // The high 16 bits ask for generated coordinates, and the low 16 bits pick the coordinate
        // set, which must be below kMaxStages. Example: 0x00010002 is refused as generated.
        if ((value >> 16) != 0)
            return Refuse("texgen", "generated texture coordinates");
        return (value & 0xFFFF) < kMaxStages ? S_OK : ERR_INVALIDCALL;
    case TSS_TEXTURETRANSFORMFLAGS:
        return value == 0 ? S_OK : Refuse("textransform", "texture coordinate transforms");
    case TSS_CONSTANT: return S_OK;
    default: return Refuse("tss" + std::to_string(type), "texture stage state " + std::to_string(type));
    }
}

HRESULT GlDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value)
{
    if (stage >= kMaxStages || type >= TSS_COUNT)
        return ERR_INVALIDCALL;
    HRESULT hr = CheckStageState(type, value);
    if (Failed(hr))
        return hr;
    // Only a stored change marks the fragment key dirty; stage states feed nothing else.
    if (stageStates[stage][type] != value) {
        stageStates[stage][type] = value;
        fragmentKeyDirty = true;
    }
    return S_OK;
}

HRESULT GlDevice::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value)
{
    if (stage >= kMaxStages || type >= TSS_COUNT || !value)
        return ERR_INVALIDCALL;
    *value = stageStates[stage][type];
    return S_OK;
}

HRESULT GlDevice::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value)
{
    // 16 samplers can be set, but a draw binds only the first kMaxStages. States past
    // SAMP_MAXANISOTROPY may only be zero. A change clears that stage's chosen sampler, so the
    // next draw finds or builds one for the new states.
    if (sampler >= 16 || type >= SAMP_COUNT)
        return ERR_INVALIDCALL;
    if (type > SAMP_MAXANISOTROPY && value != 0)
        return Refuse("samp" + std::to_string(type), "sampler state " + std::to_string(type));
    if (samplerStates[sampler][type] == value)
        return S_OK;
    samplerStates[sampler][type] = value;
    if (sampler < kMaxStages)
        stageSamplers[sampler] = 0;
    return S_OK;
}

HRESULT GlDevice::GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value)
{
    if (sampler >= 16 || type >= SAMP_COUNT || !value)
        return ERR_INVALIDCALL;
    *value = samplerStates[sampler][type];
    return S_OK;
}

HRESULT GlDevice::SetTransform(uint32_t type, const float* m)
{
    if (!m)
        return ERR_INVALIDCALL;
    // World, view and projection are stored. For any other type, only the identity is accepted.
    float* target = type == TS_WORLD ? world : type == TS_VIEW ? view : type == TS_PROJECTION ? projection : nullptr;
    if (!target) {
        // An identity texture matrix, or a second world matrix, changes nothing; anything else
        // would be dropped.
        if (std::memcmp(m, kIdentity, sizeof kIdentity) == 0)
            return S_OK;
        return Refuse("transform" + std::to_string(type), "transform " + std::to_string(type));
    }
    // A change bumps transformSerial and marks world-view-projection dirty; a change to view or
    // projection also dirties the cached view * projection.
    if (std::memcmp(target, m, sizeof world) == 0)
        return S_OK;
    std::memcpy(target, m, sizeof world);
    ++transformSerial;
    worldViewProjDirty = true;
    if (target != world)
        viewProjDirty = true;
    return S_OK;
}

HRESULT GlDevice::GetTransform(uint32_t type, float* m)
{
    if (!m)
        return ERR_INVALIDCALL;
    // Other types read back as the identity, the only value SetTransform accepts for them.
    const float* source = type == TS_WORLD ? world : type == TS_VIEW ? view : type == TS_PROJECTION ? projection : kIdentity;
    std::memcpy(m, source, sizeof world);
    return S_OK;
}

HRESULT GlDevice::SetViewport(const Viewport& vp)
{
    // A zero-sized viewport is refused, which also keeps the 1/width and 1/height pixel offset in
    // UploadUniforms finite.
    if (vp.width == 0 || vp.height == 0)
        return ERR_INVALIDCALL;
    viewport = vp;
    stateDirty = true;
    ++stateSerial;
    return S_OK;
}

HRESULT GlDevice::GetViewport(Viewport& vp)
{
    vp = viewport;
    return S_OK;
}

HRESULT GlDevice::SetScissorRect(const Rect& rect)
{
    // There is no stateSerial bump: the scissor feeds GL state and Clear, but no uniform.
    scissor = rect;
    stateDirty = true;
    return S_OK;
}

HRESULT GlDevice::SetClipPlane(uint32_t index, const float* plane)
{
    if (index >= kMaxClipPlanes || !plane)
        return ERR_INVALIDCALL;
    std::memcpy(clipPlanes[index], plane, sizeof clipPlanes[index]);
    ++stateSerial;
    return S_OK;
}

HRESULT GlDevice::SetTexture(uint32_t stage, Texture* texture)
{
    if (stage >= 16)
        return ERR_INVALIDCALL;
    auto* t = static_cast<GlTexture*>(texture);
    // The new texture gains its reference before the old one loses its own, so setting the texture
    // that is already bound does not free it in between.
    if (t)
        t->AddRef();
    SafeRelease(textures[stage]);
    textures[stage] = t;
    return S_OK;
}

// ---------------------------------------------------------------- framebuffers

GLuint GlDevice::FramebufferFor(GlSurface* color, GlSurface* depth)
{
    // Framebuffers are cached by the pair of image keys, and either surface may be null. A hit is
    // bound and returned; a miss is built, checked and stored. A result of 0 means the pair cannot
    // form a complete framebuffer; nothing is cached then, so the next call tries again.
    auto key = std::make_pair(color ? color->ImageKey() : 0, depth ? depth->ImageKey() : 0);
    auto it = framebuffers->entries.find(key);
    if (it != framebuffers->entries.end()) {
        glBindFramebuffer(GL_FRAMEBUFFER, it->second.framebuffer);
        return it->second.framebuffer;
    }
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (color)
        color->Attach(GL_COLOR_ATTACHMENT0);
    if (depth)
        depth->Attach(depth->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return 0;
    }
    framebuffers->entries[key] = FramebufferCache::Entry{fbo, color ? color->ImageSerial() : 0,
                                                          depth ? depth->ImageSerial() : 0};
    return fbo;
}

// Does work only after the target or depth surface changed, or bindings were forgotten. It also
// reads the depth attachment's bit count, which ApplyFixedState uses to scale depth bias, and
// reruns that when the count changes. Example: switching from a 24-bit to a 16-bit depth surface
// marks state dirty.
void GlDevice::BindTargetFramebuffer()
{
    if (!framebufferDirty)
        return;
    // With no depth attached, bits stays 0, and ApplyFixedState then scales the bias for 24 bits.
    GLint bits = 0;
    if (FramebufferFor(renderTarget, depthStencil) == 0) {
        // Mismatched targets (a multisampled depth with a plain colour, say): draw without depth
        // rather than into the wrong image.
        FramebufferFor(renderTarget, nullptr);
    } else if (depthStencil) {
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE,
                                              &bits);
    }
    if (bits != depthBits) {
        depthBits = bits;
        stateDirty = true;
    }
    framebufferDirty = false;
}

HRESULT GlDevice::SetRenderTarget(uint32_t index, Surface* surface)
{
    auto* s = static_cast<GlSurface*>(surface);
    // Only index 0 takes a colour surface. A null target is refused, so a render target stays set.
    if (index != 0 || !s || s->IsDepth())
        return ERR_INVALIDCALL;
    s->AddRef();
    SafeRelease(renderTarget);
    renderTarget = s;
    // As with the original API, a new target resets the viewport and scissor to its size.
    viewport = Viewport{0, 0, s->Width(), s->Height(), 0.0f, 1.0f};
    scissor = Rect{0, 0, int32_t(s->Width()), int32_t(s->Height())};
    framebufferDirty = stateDirty = true;
    ++stateSerial;
    return S_OK;
}

HRESULT GlDevice::GetRenderTarget(uint32_t index, Surface** surface)
{
    if (index != 0 || !surface || !renderTarget)
        return ERR_INVALIDCALL;
    renderTarget->AddRef();
    *surface = renderTarget;
    return S_OK;
}

HRESULT GlDevice::SetDepthStencilSurface(Surface* surface)
{
    auto* s = static_cast<GlSurface*>(surface);
    // Null is accepted and leaves draws without depth; a colour surface is refused.
    if (s && !s->IsDepth())
        return ERR_INVALIDCALL;
    if (s)
        s->AddRef();
    SafeRelease(depthStencil);
    depthStencil = s;
    framebufferDirty = true;
    return S_OK;
}

HRESULT GlDevice::GetDepthStencilSurface(Surface** surface)
{
    if (!surface)
        return ERR_INVALIDCALL;
    *surface = depthStencil;
    if (!depthStencil)
        return ERR_NOTAVAILABLE;
    depthStencil->AddRef();
    return S_OK;
}

HRESULT GlDevice::GetBackBuffer(Surface** surface)
{
    if (!surface || !backColor)
        return ERR_INVALIDCALL;
    // The caller gets its own reference, and Reset refuses to run while it is held.
    backColor->AddRef();
    *surface = backColor;
    return S_OK;
}

// ---------------------------------------------------------------- fixed GL state

void GlDevice::ApplyFixedState()
{
    // Reapplies the whole set of render states, viewport and scissor to GL whenever anything is
    // dirty. Clear and Present change masks and scissor behind the records, and they mark state
    // dirty for this reason.
    if (!stateDirty)
        return;
    const uint32_t* rs = renderStates;
    glViewport(GLint(viewport.x), GLint(viewport.y), GLsizei(viewport.width), GLsizei(viewport.height));
    glDepthRange(viewport.minZ, viewport.maxZ);

    if (rs[RS_ALPHABLENDENABLE]) {
        glEnable(GL_BLEND);
        GLenum s, d;
        BlendPair(rs[RS_SRCBLEND], rs[RS_DESTBLEND], s, d);
        if (rs[RS_SEPARATEALPHABLENDENABLE]) {
            GLenum sa, da;
            BlendPair(rs[RS_SRCBLENDALPHA], rs[RS_DESTBLENDALPHA], sa, da);
            glBlendFuncSeparate(s, d, sa, da);
            glBlendEquationSeparate(BlendEquation(rs[RS_BLENDOP]), BlendEquation(rs[RS_BLENDOPALPHA]));
        } else {
            glBlendFunc(s, d);
            glBlendEquation(BlendEquation(rs[RS_BLENDOP]));
        }
        // Colours are packed A8R8G8B8: red in bits 16..23, green in 8..15, blue in 0..7 and alpha
        // in 24..31. Example: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255.
        Color f = rs[RS_BLENDFACTOR];
        glBlendColor(((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f, (f >> 24) / 255.0f);
    } else {
        glDisable(GL_BLEND);
    }

    if (rs[RS_ZENABLE]) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[RS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[RS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);

    if (rs[RS_STENCILENABLE]) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareFunc(rs[RS_STENCILFUNC]), GLint(rs[RS_STENCILREF]), rs[RS_STENCILMASK]);
        glStencilOp(StencilOpGl(rs[RS_STENCILFAIL]), StencilOpGl(rs[RS_STENCILZFAIL]), StencilOpGl(rs[RS_STENCILPASS]));
        glStencilMask(rs[RS_STENCILWRITEMASK]);
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    // CULL_CW culls clockwise faces, which are GL front faces under the mirror described at the
    // top; CULL_CCW and unknown values cull back faces.
    switch (rs[RS_CULLMODE]) {
    case CULL_NONE: glDisable(GL_CULL_FACE); break;
    case CULL_CW:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    default:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    }
    glFrontFace(GL_CCW);

    glPolygonMode(GL_FRONT_AND_BACK, rs[RS_FILLMODE] == FILL_WIREFRAME ? GL_LINE
                                     : rs[RS_FILLMODE] == FILL_POINT   ? GL_POINT
                                                                       : GL_FILL);
    uint32_t mask = rs[RS_COLORWRITEENABLE];
    glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);

    if (rs[RS_SCISSORTESTENABLE]) {
        glEnable(GL_SCISSOR_TEST);
        // The rectangle holds left, top, right and bottom. A negative width or height becomes 0,
        // so nothing passes. Since row 0 is the top of every image, top goes to GL's y unchanged.
        glScissor(scissor.left, scissor.top, std::max(0, scissor.right - scissor.left),
                  std::max(0, scissor.bottom - scissor.top));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    // Each of the low kMaxClipPlanes bits of RS_CLIPPLANEENABLE turns one GL clip distance on or
    // off.
    for (int i = 0; i < kMaxClipPlanes; ++i) {
        if (rs[RS_CLIPPLANEENABLE] & (1u << i))
            glEnable(GL_CLIP_DISTANCE0 + i);
        else
            glDisable(GL_CLIP_DISTANCE0 + i);
    }
    // Depth bias is in depth units; GL counts steps of the depth image's resolution, 2^-bits.
    float bias = FloatFromBits(rs[RS_DEPTHBIAS]);
    float slope = FloatFromBits(rs[RS_SLOPESCALEDEPTHBIAS]);
    if (bias != 0.0f || slope != 0.0f) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        // Example: a bias of 0.0001 on a 24-bit depth buffer gives 0.0001 * 2^24, about 1678 GL
        // units. The slope factor passes unchanged.
        glPolygonOffset(slope, std::ldexp(bias, depthBits > 0 ? depthBits : 24));
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
    }
    if (rs[RS_MULTISAMPLEANTIALIAS])
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    float pointSize = FloatFromBits(rs[RS_POINTSIZE]);
    // Zero, negative, NaN or infinite sizes draw 1-pixel points.
    glPointSize(pointSize > 0.0f && std::isfinite(pointSize) ? pointSize : 1.0f);
    stateDirty = false;
}

GLuint GlDevice::SamplerFor(uint32_t stage)
{
    const uint32_t* s = samplerStates[stage];
    // One GL sampler object per distinct set of states, keyed by the raw bytes of the stage's
    // state array, so stages with equal states share one object. The objects are kept until the
    // device is destroyed.
    std::string key(reinterpret_cast<const char*>(s), sizeof samplerStates[stage]);
    auto it = samplers.find(key);
    if (it != samplers.end())
        return it->second;
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GLint(AddressMode(s[SAMP_ADDRESSU])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GLint(AddressMode(s[SAMP_ADDRESSV])));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GLint(AddressMode(s[SAMP_ADDRESSW])));
    Color b = s[SAMP_BORDERCOLOR];
    const float border[4] = {((b >> 16) & 0xFF) / 255.0f, ((b >> 8) & 0xFF) / 255.0f, (b & 0xFF) / 255.0f,
                             (b >> 24) / 255.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // Min and mag filters at LINEAR or above (anisotropic included) filter linearly. The mip
    // filter picks the mipmap form: POINT takes the nearest level, LINEAR or ANISOTROPIC blend two
    // levels, anything else uses no mipmaps. Example: MIN LINEAR with MIP POINT gives
    // GL_LINEAR_MIPMAP_NEAREST.
    bool minLinear = s[SAMP_MINFILTER] >= TEXF_LINEAR;
    GLenum minFilter;
    switch (s[SAMP_MIPFILTER]) {
    case TEXF_POINT: minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
    case TEXF_LINEAR:
    case TEXF_ANISOTROPIC: minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    default: minFilter = minLinear ? GL_LINEAR : GL_NEAREST; break;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[SAMP_MAGFILTER] >= TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    if (s[SAMP_MINFILTER] == TEXF_ANISOTROPIC && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::max(1u, s[SAMP_MAXANISOTROPY])));
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatFromBits(s[SAMP_MIPMAPLODBIAS]));
    // MAXMIPLEVEL names the largest level to use, which is GL's minimum LOD: 2 skips levels 0 and
    // 1.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(s[SAMP_MAXMIPLEVEL]));
    samplers[key] = sampler;
    return sampler;
}

// ---------------------------------------------------------------- programs

GlShaderStage* GlDevice::CompileFixedStage(bool vertex, const std::string& source)
{
    std::string errors;
    // On a compile error the message is reported and null returned. Generated stages carry no host
    // constants, so their uniform table is empty.
    GLuint shader = CompileShader(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, source, &errors);
    if (!shader) {
        ReportDeviceMessage(std::string("generated ") + (vertex ? "vertex" : "pixel") + " stage failed:\n" + errors);
        return nullptr;
    }
    return new GlShaderStage(context, vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, shader, UniformTable{}, programs);
}

GlShaderStage* GlDevice::FixedVertexStage(const FixedVertexKey& key)
{
    // The source is made once per key; consecutive draws mostly ask for the same one.
    uint32_t packed = key.Packed();
    // The last key and stage are remembered, so a repeated key skips even the map lookup. A stage
    // that failed to compile is stored as null, so the same key is never compiled again.
    if (fixedVertexStage && packed == fixedVertexKey)
        return fixedVertexStage;
    auto it = fixedVertexStages.find(packed);
    if (it == fixedVertexStages.end())
        it = fixedVertexStages.emplace(packed, CompileFixedStage(true, GenerateFixedVertexShader(key))).first;
    fixedVertexKey = packed;
    fixedVertexStage = it->second.get();
    return fixedVertexStage;
}

GlShaderStage* GlDevice::FixedFragmentStage()
{
    // The key is rebuilt only after a stage state or a fragment-related render state changed. The
    // chain stops at the first stage whose colour op is disabled or unset, so later stages never
    // enter the key. As with vertex stages, a failed compile stays cached as null.
    if (!fragmentKeyDirty)
        return fragmentStage;
    FixedFragmentKey key;
    for (int i = 0; i < kMaxStages; ++i) {
        const uint32_t* t = stageStates[i];
        if (t[TSS_COLOROP] == TOP_DISABLE || t[TSS_COLOROP] == 0)
            break;
        FixedStage& st = key.stages[i];
        st.colorOp = uint8_t(t[TSS_COLOROP]);
        st.colorArg0 = uint8_t(t[TSS_COLORARG0]);
        st.colorArg1 = uint8_t(t[TSS_COLORARG1]);
        st.colorArg2 = uint8_t(t[TSS_COLORARG2]);
        st.alphaOp = uint8_t(t[TSS_ALPHAOP]);
        st.alphaArg0 = uint8_t(t[TSS_ALPHAARG0]);
        st.alphaArg1 = uint8_t(t[TSS_ALPHAARG1]);
        st.alphaArg2 = uint8_t(t[TSS_ALPHAARG2]);
        // Only the low three bits are kept, giving coordinate sets 0..7.
        st.texCoordIndex = uint8_t(t[TSS_TEXCOORDINDEX] & 7);
        key.stageCount = uint8_t(i + 1);
    }
    key.specular = renderStates[RS_SPECULARENABLE] != 0;
    key.alphaFunc = uint8_t(AlphaFuncNow());
    key.fogMode = uint8_t(FogModeNow());
    std::string k = key.Serialize();
    auto it = fixedFragmentStages.find(k);
    if (it == fixedFragmentStages.end()) {
        FixedFragmentEntry entry;
        std::string source = GenerateFixedFragmentShader(key, &entry.reads);
        entry.stage.reset(CompileFixedStage(false, source));
        it = fixedFragmentStages.emplace(k, std::move(entry)).first;
    }
    fragmentStage = it->second.stage.get();
    // Records which vertex outputs this fragment stage reads (diffuse, specular, texture sets);
    // CurrentProgram copies them into the fixed vertex key.
    fragmentReads = it->second.reads;
    fragmentKeyDirty = false;
    return fragmentStage;
}

uint32_t GlDevice::AlphaFuncNow() const
{
    // An unknown compare function passes everything, as the original API's test does.
    uint32_t func = renderStates[RS_ALPHATESTENABLE] ? renderStates[RS_ALPHAFUNC] : CMP_ALWAYS;
    // A disabled test, or a compare value outside NEVER..ALWAYS, becomes ALWAYS.
    return func >= CMP_NEVER && func <= CMP_ALWAYS ? func : CMP_ALWAYS;
}

uint32_t GlDevice::FogModeNow() const
{
    const uint32_t* rs = renderStates;
    if (!rs[RS_FOGENABLE])
        return FOG_NONE;
    // Table fog when a table mode is set, vertex fog otherwise; both are worked per pixel.
    uint32_t mode = rs[RS_FOGTABLEMODE] != FOG_NONE ? rs[RS_FOGTABLEMODE] : rs[RS_FOGVERTEXMODE];
    // Modes past FOG_LINEAR turn fog off.
    return mode <= FOG_LINEAR ? mode : FOG_NONE;
}

ProgramEntry* GlDevice::CurrentProgram(bool rhw)
{
    // Picks the vertex and pixel stages for the next draw: the bound shaders when set, generated
    // ones otherwise. It then finds or links the program for the variants needed. Pretransformed
    // (rhw) vertices take the fixed vertex stage even when a vertex shader is bound. A null
    // result, from a failed stage or link, means the draw is skipped.
    GlShaderStage* ps = pixelShader ? pixelShader->stage.get() : FixedFragmentStage();
    GlShaderStage* vs = nullptr;
    // Clip planes apply only to vertices that are not pretransformed; the mask keeps the six low
    // enable bits.
    bool clipPlanes = !rhw && (renderStates[RS_CLIPPLANEENABLE] & 0x3F) != 0;
    uint32_t vertexVariant = 0, pixelVariant = 0;
    if (vertexShader && !rhw) {
        vs = vertexShader->stage.get();
        vertexVariant = VertexVariantKey(clipPlanes);
    } else {
        // Lighting is refused, yet the draw still goes ahead with a fixed stage keyed for it.
        bool lighting = !rhw && renderStates[RS_LIGHTING] != 0;
        if (lighting)
            Refuse("lighting", "fixed-function lights (LIGHTING is on: the draw is black with the diffuse alpha, as "
                               "with no lights; set LIGHTING off)");
        FixedVertexKey key;
        key.rhw = rhw;
        key.lighting = lighting;
        key.clipPlanes = clipPlanes;
        key.fog = FogModeNow() != FOG_NONE;
        // With a bound pixel shader, the fragment reads are not consulted, and the key keeps its
        // defaults for these outputs.
        if (!pixelShader) {
            key.diffuse = fragmentReads.diffuse;
            key.specular = fragmentReads.specular;
            key.texCoords = fragmentReads.texCoords;
        }
        vs = FixedVertexStage(key);
    }
    if (pixelShader)
        pixelVariant = PixelVariantKey(uint8_t(AlphaFuncNow()), uint8_t(FogModeNow()));
    if (!vs || !ps)
        return nullptr;
    GlShaderStage::Variant vsForm = vs->VariantFor(vertexVariant), psForm = ps->VariantFor(pixelVariant);
    if (!vsForm.shader || !psForm.shader)
        return nullptr;
    // Stage ids are never reused, so a match means the remembered program is still alive.
    if (lastProgram && lastVertexId == vsForm.id && lastPixelId == psForm.id)
        return lastProgram;

    auto id = std::make_pair(vsForm.id, psForm.id);
    auto it = programs->entries.find(id);
    if (it != programs->entries.end()) {
        // A failed link is cached as well, so the same pair is not linked again on every draw.
        if (it->second->failed)
            return nullptr;
        lastProgram = it->second.get();
        lastVertexId = vsForm.id;
        lastPixelId = psForm.id;
        return lastProgram;
    }

    auto entry = std::make_unique<ProgramEntry>();
    std::string errors;
    entry->program = LinkProgram(vsForm.shader, psForm.shader, &errors);
    entry->vertexStage = vs;
    entry->pixelStage = ps;
    if (!entry->program) {
        entry->failed = true;
        // Reported once per device, for the first pair that fails.
        if (!reportedLinkFailure) {
            ReportDeviceMessage("shaders do not link, their draws are skipped:\n" + errors);
            reportedLinkFailure = true;
        }
        programs->entries[id] = std::move(entry);
        return nullptr;
    }
    entry->uniforms = ReflectUniforms(entry->program);
    auto locate = [&](const char* name) {
        auto u = entry->uniforms.find(name);
        return u == entry->uniforms.end() ? -1 : u->second.location;
    };
    BuiltinUniforms& b = entry->builtins;
    // Locations of the built-in uniforms; -1 for any the program lacks, and UploadUniforms skips
    // those.
    b.pixelOffset = locate("vxPixelOffset");
    b.clipPlanes = locate("vxClipPlanes");
    b.remapDepth = locate("vxRemapDepth");
    b.worldViewProj = locate("uWorldViewProj");
    b.world = locate("uWorld");
    b.viewport = locate("uViewport");
    b.texFactor = locate("uTexFactor");
    b.alphaRef = locate("pxAlphaRef");
    b.fogColor = locate("pxFogColor");
    b.fogParams = locate("pxFogParams");
    vs->ResolveSlots(entry->uniforms, entry->vertexSlots);
    ps->ResolveSlots(entry->uniforms, entry->pixelSlots);
    // Each uStageN sampler is tied to texture unit N once, at link time. glUniform1i needs the
    // program in use, hence glUseProgram just before.
    glUseProgram(entry->program);
    boundProgram = entry->program;
    for (int i = 0; i < kMaxStages; ++i) {
        auto u = entry->uniforms.find("uStage" + std::to_string(i));
        if (u != entry->uniforms.end())
            glUniform1i(u->second.location, i);
    }
    lastProgram = entry.get();
    lastVertexId = vsForm.id;
    lastPixelId = psForm.id;
    programs->entries[id] = std::move(entry);
    return lastProgram;
}

namespace {

// Sends one stored constant, with the count clamped to the array size GL reports for the uniform.
// Stored ints are sent as ints whatever the GL type. Matrices are stored as 16 row-major floats
// each and sent transposed.
void UploadConstant(const UniformInfo& info, const StoredConstant& value)
{
    const float* f = value.floats.data();
    GLsizei n = GLsizei(value.floats.size());
    if (!value.ints.empty()) {
        glUniform1iv(info.location, std::min<GLsizei>(GLsizei(value.ints.size()), info.size), value.ints.data());
        return;
    }
    switch (info.type) {
    // Example: a vec4 array of size 8 given 40 floats uploads min(10, 8) = 8 vectors.
    case GL_FLOAT: glUniform1fv(info.location, std::min(n, info.size), f); break;
    case GL_FLOAT_VEC2: glUniform2fv(info.location, std::min(n / 2, info.size), f); break;
    case GL_FLOAT_VEC3: glUniform3fv(info.location, std::min(n / 3, info.size), f); break;
    case GL_FLOAT_VEC4: glUniform4fv(info.location, std::min(n / 4, info.size), f); break;
    case GL_FLOAT_MAT4: glUniformMatrix4fv(info.location, std::min(n / 16, info.size), GL_TRUE, f); break;
    case GL_FLOAT_MAT3x4: {
        // A 4-row, 3-column matrix (v * M gives a vec3): drop the fourth column of each row.
        GLsizei count = std::min(n / 16, info.size);
        std::vector<float> packed(size_t(count) * 12);
        for (GLsizei m = 0; m < count; ++m)
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    packed[size_t(m) * 12 + r * 3 + c] = f[m * 16 + r * 4 + c];
        glUniformMatrix3x4fv(info.location, count, GL_TRUE, packed.data());
        break;
    }
    case GL_FLOAT_MAT3: {
        // A 3x3 matrix takes the upper-left three rows and three columns of each 16-float block.
        GLsizei count = std::min(n / 16, info.size);
        std::vector<float> packed(size_t(count) * 9);
        for (GLsizei m = 0; m < count; ++m)
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    packed[size_t(m) * 9 + r * 3 + c] = f[m * 16 + r * 4 + c];
        glUniformMatrix3fv(info.location, count, GL_TRUE, packed.data());
        break;
    }
    case GL_INT:
    case GL_BOOL: {
        // Float values are truncated to ints for integer and boolean uniforms.
        std::vector<GLint> ints(value.floats.begin(), value.floats.end());
        glUniform1iv(info.location, std::min(n, info.size), ints.data());
        break;
    }
    default: break;
    }
}

// The stage's constants set since this program last uploaded them.
void UploadStageConstants(const GlShaderStage& stage, StageSlots& slots)
{
    // Skips the whole stage when its serial has not moved since this program last looked.
    // Otherwise only slots whose value serial is newer than this program's record are sent. Each
    // program keeps its own record, so every program sharing a stage catches up on its next draw.
    if (slots.seen == stage.serial)
        return;
    for (size_t i = 0; i < slots.info.size(); ++i) {
        if (stage.valueSerial[i] <= slots.uploaded[i])
            continue;
        slots.uploaded[i] = stage.valueSerial[i];
        if (slots.info[i].location >= 0)
            UploadConstant(slots.info[i], stage.values[i]);
    }
    slots.seen = stage.serial;
}

} // namespace

void GlDevice::UploadUniforms(ProgramEntry& p)
{
    const uint32_t* rs = renderStates;
    const BuiltinUniforms& b = p.builtins;
    // Built-ins go up in two groups, each guarded by the serial this program saw last, so
    // switching programs re-sends only what changed since each one's last draw.
    if (p.stateSerial != stateSerial) {
        p.stateSerial = stateSerial;
        if (b.pixelOffset >= 0)
            glUniform2f(b.pixelOffset, 1.0f / float(viewport.width), 1.0f / float(viewport.height));
        if (b.clipPlanes >= 0) {
            // A plane whose enable bit is clear is uploaded as zero, which clips nothing: GL
            // clips by the written distances even where the clip distance is disabled.
            float planes[kMaxClipPlanes][4] = {};
            for (int i = 0; i < kMaxClipPlanes; ++i)
                if (rs[RS_CLIPPLANEENABLE] & (1u << i))
                    std::memcpy(planes[i], clipPlanes[i], sizeof planes[i]);
            glUniform4fv(b.clipPlanes, kMaxClipPlanes, &planes[0][0]);
        }
        if (b.remapDepth >= 0)
            glUniform1i(b.remapDepth, context->HasClipControl() ? 0 : 1);
        if (b.viewport >= 0)
            glUniform4f(b.viewport, float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height));
        if (b.texFactor >= 0) {
            Color f = rs[RS_TEXTUREFACTOR];
            glUniform4f(b.texFactor, ((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                        (f >> 24) / 255.0f);
        }
        if (b.alphaRef >= 0)
            glUniform1f(b.alphaRef, float(rs[RS_ALPHAREF] & 0xFF));
        if (b.fogColor >= 0) {
            Color c = rs[RS_FOGCOLOR];
            glUniform4f(b.fogColor, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                        1.0f);
        }
        if (b.fogParams >= 0)
            glUniform3f(b.fogParams, FloatFromBits(rs[RS_FOGSTART]), FloatFromBits(rs[RS_FOGEND]),
                        FloatFromBits(rs[RS_FOGDENSITY]));
    }
    if (p.transformSerial != transformSerial) {
        p.transformSerial = transformSerial;
        if (b.worldViewProj >= 0) {
            if (worldViewProjDirty) {
                // Objects move more often than cameras: view * projection is kept.
                if (viewProjDirty) {
                    Multiply(view, projection, viewProj);
                    viewProjDirty = false;
                }
                // The product is world * (view * projection), in row-vector order.
                Multiply(world, viewProj, worldViewProj);
                worldViewProjDirty = false;
            }
            // GL_TRUE transposes the row-major matrix into GL's column-major layout.
            glUniformMatrix4fv(b.worldViewProj, 1, GL_TRUE, worldViewProj);
        }
        if (b.world >= 0)
            glUniformMatrix4fv(b.world, 1, GL_TRUE, world);
    }
    if (p.vertexStage)
        UploadStageConstants(*p.vertexStage, p.vertexSlots);
    if (p.pixelStage)
        UploadStageConstants(*p.pixelStage, p.pixelSlots);
}

// ---------------------------------------------------------------- vertex layout and draws

const std::vector<VertexElement>* GlDevice::CurrentLayout()
{
    // Takes the layout from the FVF when it was set last or no declaration exists, and from the
    // declaration otherwise. An FVF of 0 or an empty declaration gives no layout, and the draw
    // fails. FVF layouts are built once per code and kept in fvfLayouts, so the pointer returned
    // stays valid.
    if (!layoutDirty)
        return currentLayout;
    const std::vector<VertexElement>* layout = nullptr;
    if (layoutFromFvf || !declaration) {
        if (fvf != 0) {
            auto it = fvfLayouts.find(fvf);
            if (it == fvfLayouts.end())
                it = fvfLayouts.emplace(fvf, FvfToElements(fvf)).first;
            layout = &it->second;
        }
    } else if (!declaration->elements.empty()) {
        layout = &declaration->elements;
    }
    // Hosts set a declaration and then an FVF before each draw; the same layout as before keeps
    // its vertex inputs. (A new declaration object always rebinds them, see SetVertexDeclaration.)
    if (layout != currentLayout) {
        currentLayout = layout;
        inputsDirty = true;
        // Any POSITIONT element marks the vertices as pretransformed, which selects the rhw form
        // of the fixed vertex stage.
        layoutRhw = layout && std::any_of(layout->begin(), layout->end(), [](const VertexElement& e) {
            return e.usage == DECLUSAGE_POSITIONT;
        });
    }
    layoutDirty = false;
    return currentLayout;
}

namespace {

// Vertex arrays are few in practice; a host streaming from ever new offsets gets a fresh start.
constexpr size_t kMaxVertexArrays = 256;
constexpr uint64_t kUserMemorySerial = ~0ull;

template <typename T> void AppendBytes(std::string& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

} // namespace

// Vertex arrays are cached by a key holding each fed attribute's location, type, buffer serial,
// stride and offset. A draw from user memory uses one fixed serial for its streaming buffer and
// always rebuilds the key. A new array is created only on a miss.
void GlDevice::BindVertexInputs(const std::vector<VertexElement>& elements, GLuint upBuffer, uint32_t upStride)
{
    // The early return needs three things: nothing changed, the draw reads from bound buffers, and
    // an array is bound.
    if (!inputsDirty && !upBuffer && vertexArrays->bound)
        return;
    inputKey.clear();
    for (const VertexElement& e : elements) {
        int location = AttributeFor(e);
        AttribFormat f;
        // Elements with no location, a stream number of 4 or more, an unknown type or an unbound
        // stream feed nothing. They stay out of both the key and the array, as they stay out of
        // VertexReadsFit.
        if (location < 0 || e.stream >= 4 || !AttribFormatFor(e.type, f))
            continue;
        uint64_t serial = kUserMemorySerial;
        uint32_t stride = upStride;
        uint64_t offset = e.offset;
        if (!upBuffer) {
            const Stream& s = streams[e.stream];
            if (!s.buffer)
                continue;
            serial = s.buffer->serial;
            stride = s.stride;
            offset += s.offset;
        }
        inputKey.push_back(char(location));
        inputKey.push_back(char(e.type));
        AppendBytes(inputKey, serial);
        AppendBytes(inputKey, stride);
        AppendBytes(inputKey, offset);
    }
    auto& entries = vertexArrays->entries;
    auto it = entries.find(inputKey);
    if (it == entries.end()) {
        // At the cap, the whole cache is dropped rather than one entry evicted.
        if (entries.size() >= kMaxVertexArrays)
            vertexArrays->Clear();
        VertexArrayCache::Entry entry;
        glGenVertexArrays(1, &entry.vertexArray);
        glBindVertexArray(entry.vertexArray);
        for (const VertexElement& e : elements) {
            int location = AttributeFor(e);
            AttribFormat f;
            if (location < 0 || e.stream >= 4 || !AttribFormatFor(e.type, f))
                continue;
            GLuint buffer = upBuffer;
            uint32_t stride = upStride;
            uintptr_t base = 0;
            if (!upBuffer) {
                const Stream& s = streams[e.stream];
                if (!s.buffer)
                    continue;
                buffer = s.buffer->name;
                stride = s.stride;
                base = s.offset;
                // The buffer is handed the cache, and the entry lists the serials of the buffers
                // it reads.
                s.buffer->vertexArrays = vertexArrays;
                entry.buffers.push_back(s.buffer->serial);
            }
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glEnableVertexAttribArray(GLuint(location));
            glVertexAttribPointer(GLuint(location), f.size, f.type, f.normalized, GLsizei(stride),
                                  reinterpret_cast<const void*>(base + e.offset));
            // enabled records which attribute locations this array feeds; locations must be below
            // 16 to fit the mask.
            entry.enabled = uint16_t(entry.enabled | (1u << location));
        }
        it = entries.emplace(inputKey, std::move(entry)).first;
        vertexArrays->bound = &it->second;
    } else if (vertexArrays->bound != &it->second) {
        glBindVertexArray(it->second.vertexArray);
        vertexArrays->bound = &it->second;
    }
    // Attributes no array feeds read the current values, which are context state: put back the
    // defaults wherever an array may have left its last vertex's value.
    uint16_t enabled = it->second.enabled;
    // stale holds the locations that an earlier array fed and this one does not. Example: the
    // previous array fed COLOR0 and this one does not, so COLOR0 goes back to opaque white.
    uint16_t stale = uint16_t(attribValuesTouched & ~enabled);
    for (int i = 0; stale; ++i, stale >>= 1) {
        if (!(stale & 1))
            continue;
        if (i == ATTR_COLOR0)
            glVertexAttrib4f(GLuint(i), 1.0f, 1.0f, 1.0f, 1.0f);
        else if (i == ATTR_COLOR1 || i == ATTR_BLENDWEIGHT || i == ATTR_BLENDINDICES)
            glVertexAttrib4f(GLuint(i), 0.0f, 0.0f, 0.0f, 0.0f);
        else
            glVertexAttrib4f(GLuint(i), 0.0f, 0.0f, 0.0f, 1.0f);
    }
    attribValuesTouched = enabled;
    inputsDirty = false;
}

// The order matters. The context must be current before any GL call, and the framebuffer is bound
// before fixed state so that depthBits is known for the bias. The program is chosen before its
// uniforms go up. False means no GL draw is issued.
bool GlDevice::PrepareDraw(GLuint upBuffer, uint32_t upStride)
{
    const std::vector<VertexElement>* layout = CurrentLayout();
    if (!layout)
        return false;
    context->MakeCurrent();
    BindTargetFramebuffer();
    ApplyFixedState();
    ProgramEntry* program = CurrentProgram(layoutRhw);
    if (!program)
        return false;
    if (boundProgram != program->program) {
        glUseProgram(program->program);
        boundProgram = program->program;
    }
    UploadUniforms(*program);
    for (uint32_t i = 0; i < kMaxStages; ++i) {
        // Stages with no texture sample the white texture, so modulating by them leaves the colour
        // unchanged.
        context->BindTexture(i, textures[i] ? textures[i]->name : whiteTexture);
        if (!stageSamplers[i])
            stageSamplers[i] = SamplerFor(i);
        if (boundSamplers[i] != stageSamplers[i]) {
            glBindSampler(i, stageSamplers[i]);
            boundSamplers[i] = stageSamplers[i];
        }
    }
    BindVertexInputs(*layout, upBuffer, upStride);
    return true;
}

void GlDevice::ForgetBindings()
{
    // Marks every recorded binding as unknown after GL state changed outside the records (Present
    // calls this), so the next draw rebinds the program, samplers, vertex array and framebuffer
    // and reapplies fixed state.
    context->ForgetBindings();
    boundProgram = ~0u;
    for (GLuint& s : boundSamplers)
        s = ~0u;
    vertexArrays->bound = nullptr;
    inputsDirty = true;
    stateDirty = framebufferDirty = true;
}

// GL reads vertex attributes without bounds checks, so every element the layout reads for the
// vertices 0..lastVertex must lie inside its stream's buffer (or the user-memory copy).
bool GlDevice::VertexReadsFit(uint64_t lastVertex, uint32_t upStride, uint64_t upLength)
{
    const std::vector<VertexElement>* layout = CurrentLayout();
    if (!layout)
        return false;
    for (const VertexElement& e : *layout) {
        AttribFormat f;
        if (AttributeFor(e) < 0 || e.stream >= 4 || !AttribFormatFor(e.type, f))
            continue;
        uint64_t stride = upStride, base = 0, length = upLength;
        if (!upStride) {
            const Stream& st = streams[e.stream];
            if (!st.buffer)
                continue; // an unbound stream leaves the attribute at its default
            stride = st.stride;
            base = st.offset;
            length = st.buffer->Length();
        }
        // Example: stream offset 0, stride 32, a FLOAT2 element (8 bytes) at offset 24 and
        // lastVertex 99 need 0 + 99 * 32 + 24 + 8 = 3200 bytes or fewer.
        if (base + lastVertex * stride + e.offset + f.bytes > length)
            return false;
    }
    return true;
}

HRESULT GlDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    uint64_t count = VertexCount(type, primitiveCount);
    // A zero primitive count succeeds without drawing; an unknown type with a nonzero count is an
    // invalid call.
    if (count == 0)
        return count == 0 && primitiveCount == 0 ? S_OK : ERR_INVALIDCALL;
    // The last vertex read is startVertex + count - 1. Example: a strip of 2 triangles from vertex
    // 10 reads vertices 10..13.
    if (!streams[0].buffer || !VertexReadsFit(startVertex + count - 1))
        return ERR_INVALIDCALL;
    if (!PrepareDraw())
        return ERR_INVALIDCALL;
    glDrawArrays(PrimitiveMode(type), GLint(startVertex), GLsizei(count));
    return S_OK;
}

HRESULT GlDevice::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                       uint32_t startIndex, uint32_t primitiveCount)
{
    uint64_t count = VertexCount(type, primitiveCount);
    if (count == 0)
        return primitiveCount == 0 ? S_OK : ERR_INVALIDCALL;
    if (!indices)
        return ERR_INVALIDCALL;
    // Any format other than INDEX32 is read as 16-bit indices.
    uint32_t indexSize = indices->format == FMT_INDEX32 ? 4 : 2;
    // Example: 100 triangles listed from startIndex 30 with 16-bit indices need (30 + 300) * 2 =
    // 660 bytes.
    if ((uint64_t(startIndex) + count) * indexSize > indices->Length())
        return ERR_INVALIDCALL;
    // Every index, moved by the base vertex, must stay inside the streams. The buffer's own
    // maximum usually settles it without scanning the drawn range.
    if (!streams[0].buffer || baseVertex < 0)
        return ERR_INVALIDCALL;
    // The base vertex is added to every index, so the largest index decides. Example: baseVertex
    // 100 with a largest index of 49 needs vertex 149 to fit.
    if (!VertexReadsFit(uint64_t(baseVertex) + indices->maxIndex) &&
        !VertexReadsFit(uint64_t(baseVertex) + indices->MaxIndex(startIndex, uint32_t(count))))
        return ERR_INVALIDCALL;
    (void)minIndex;
    (void)vertexCount;
    if (!PrepareDraw())
        return ERR_INVALIDCALL;
    // The element buffer binding belongs to the bound vertex array, so it is set after PrepareDraw
    // has bound that array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->name);
    glDrawElementsBaseVertex(PrimitiveMode(type), GLsizei(count), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize), baseVertex);
    return S_OK;
}

// Copies count * stride bytes of the caller's vertices into the streaming buffer and draws from
// it; the layout reads at this stride instead of any stream's.
HRESULT GlDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride)
{
    uint64_t count = VertexCount(type, primitiveCount);
    if (!vertices || stride == 0 || count == 0)
        return primitiveCount == 0 ? S_OK : ERR_INVALIDCALL;
    if (!VertexReadsFit(count - 1, stride, count * stride))
        return ERR_INVALIDCALL;
    context->MakeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, upVertexBuffer);
    // The whole buffer is respecified on each draw to hold just these vertices.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count * stride), vertices, GL_STREAM_DRAW);
    HRESULT hr = ERR_INVALIDCALL;
    if (PrepareDraw(upVertexBuffer, stride)) {
        glDrawArrays(PrimitiveMode(type), 0, GLsizei(count));
        hr = S_OK;
    }
    // As with the original API, stream 0 is unset by a draw from user memory.
    SafeRelease(streams[0].buffer);
    streams[0] = Stream{};
    inputsDirty = true;
    return hr;
}

// Every index is checked against minIndex..minIndex+vertexCount-1 before anything is uploaded. The
// vertex copy starts at vertex 0 and ends at the end of that range, because indices count from the
// start of vertices.
HRESULT GlDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                         uint32_t primitiveCount, const void* indexData, Format indexFormat,
                                         const void* vertices, uint32_t stride)
{
    uint64_t count = VertexCount(type, primitiveCount);
    if (!vertices || !indexData || stride == 0 || count == 0)
        return primitiveCount == 0 ? S_OK : ERR_INVALIDCALL;
    uint32_t indexSize = indexFormat == FMT_INDEX32 ? 4 : 2;
    const uint8_t* raw = static_cast<const uint8_t*>(indexData);
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t index = 0;
        // Copying indexSize bytes into the zeroed index reads a 16-bit index through the low
        // bytes, as on a little-endian host.
        std::memcpy(&index, raw + i * indexSize, indexSize);
        if (index < minIndex || index >= uint64_t(minIndex) + vertexCount)
            return ERR_INVALIDCALL;
    }
    // Example: minIndex 4, vertexCount 10 and stride 20 copy (4 + 10) * 20 = 280 bytes.
    uint64_t vertexBytes = (uint64_t(minIndex) + vertexCount) * stride;
    if (vertexCount == 0 || !VertexReadsFit(uint64_t(minIndex) + vertexCount - 1, stride, vertexBytes))
        return ERR_INVALIDCALL;
    context->MakeCurrent();
    glBindBuffer(GL_ARRAY_BUFFER, upVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes), vertices, GL_STREAM_DRAW);
    HRESULT hr = ERR_INVALIDCALL;
    if (PrepareDraw(upVertexBuffer, stride)) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, upIndexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(count * indexSize), indexData, GL_STREAM_DRAW);
        glDrawElements(PrimitiveMode(type), GLsizei(count), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT, nullptr);
        hr = S_OK;
    }
    SafeRelease(streams[0].buffer);
    streams[0] = Stream{};
    inputsDirty = true;
    // A draw from user memory also drops the bound index buffer.
    SafeRelease(indices);
    return hr;
}

// ---------------------------------------------------------------- resources

HRESULT GlDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                uint32_t, Texture** texture)
{
    // Compressed formats need S3TC and cannot be render targets. A size beyond the GL limit
    // reports out of video memory.
    if (!texture || width == 0 || height == 0)
        return ERR_INVALIDCALL;
    *texture = nullptr;
    GlFormatInfo info;
    if (!LookupFormat(format, info) || (info.compressed && !context->HasS3tc()) ||
        ((usage & USAGE_RENDERTARGET) && info.compressed))
        return ERR_NOTAVAILABLE;
    if (width > uint32_t(context->MaxTextureSize()) || height > uint32_t(context->MaxTextureSize()))
        return ERR_OUTOFVIDEOMEMORY;
    // full is the length of the mip chain down to 1x1. Example: 256x64 gives 9 levels, and a
    // request for 0 or for more than 9 becomes 9.
    uint32_t full = 1;
    while ((std::max(width, height) >> full) > 0)
        ++full;
    if (levels == 0 || levels > full)
        levels = full;
    context->MakeCurrent();
    auto* t = new GlTexture(context, width, height, levels, usage, format, info);
    t->framebuffers = framebuffers;
    *texture = t;
    return S_OK;
}

HRESULT GlDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Surface** surface)
{
    if (!surface || width == 0 || height == 0)
        return ERR_INVALIDCALL;
    GLenum internal;
    // Single-sampled depth renderbuffers in one of four formats; any other format is unavailable.
    switch (format) {
    case FMT_D16: internal = GL_DEPTH_COMPONENT16; break;
    case FMT_D24X8: internal = GL_DEPTH_COMPONENT24; break;
    case FMT_D32: internal = GL_DEPTH_COMPONENT32; break;
    case FMT_D24S8: internal = GL_DEPTH24_STENCIL8; break;
    default: return ERR_NOTAVAILABLE;
    }
    if (width > uint32_t(context->MaxTextureSize()) || height > uint32_t(context->MaxTextureSize()))
        return ERR_OUTOFVIDEOMEMORY;
    context->MakeCurrent();
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(width), GLsizei(height));
    auto* depth = new GlSurface(context, rb, width, height, format, 0);
    depth->framebuffers = framebuffers;
    *surface = depth;
    return S_OK;
}

HRESULT GlDevice::CreateVertexBuffer(uint32_t length, uint32_t, uint32_t fvfCode, uint32_t, VertexBuffer** buffer)
{
    // The FVF code is kept with the buffer; the unnamed arguments are not used.
    if (!buffer || length == 0)
        return ERR_INVALIDCALL;
    context->MakeCurrent();
    *buffer = new GlVertexBuffer(context, length, fvfCode);
    return S_OK;
}

HRESULT GlDevice::CreateIndexBuffer(uint32_t length, uint32_t, Format format, uint32_t, IndexBuffer** buffer)
{
    if (!buffer || length == 0 || (format != FMT_INDEX16 && format != FMT_INDEX32))
        return ERR_INVALIDCALL;
    context->MakeCurrent();
    *buffer = new GlIndexBuffer(context, length, format);
    return S_OK;
}

HRESULT GlDevice::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** out)
{
    if (!elements || !out)
        return ERR_INVALIDCALL;
    std::vector<VertexElement> list;
    // Reads elements up to the end marker (stream 0xFF with type UNUSED). More than 64 elements
    // before it is an invalid call, which also bounds a list that has no marker.
    for (const VertexElement* e = elements; !(e->stream == 0xFF && e->type == DECLTYPE_UNUSED); ++e) {
        if (list.size() >= 64)
            return ERR_INVALIDCALL;
        list.push_back(*e);
    }
    *out = new GlVertexDeclaration(std::move(list));
    return S_OK;
}

namespace {

// Compiles a wrapped stage and reflects its constants by linking it with a trivial partner.
std::unique_ptr<GlShaderStage> BuildStage(const std::shared_ptr<GlContext>& ctx, GLenum kind, const std::string& source,
                                          std::string* errors, const std::shared_ptr<ProgramCache>& cache)
{
    // The partner is a probe shader of the other kind; linking the two exposes this stage's
    // uniforms for reflection, and the probe program is deleted once they are read. A partner that
    // fails to compile, or a failed link, fails the stage.
    ctx->MakeCurrent();
    bool vertex = kind == GL_VERTEX_SHADER;
    // The form for draws with no clip plane, alpha test or fog; others are made when drawn.
    GLuint shader = CompileShader(
        kind, vertex ? WrapVertexShader(source, false) : WrapPixelShader(source, CMP_ALWAYS, FOG_NONE), errors);
    if (!shader)
        return nullptr;
    GLuint partner = CompileShader(vertex ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER,
                                   vertex ? ProbeFragmentShader() : ProbeVertexShader(), nullptr);
    GLuint probe = partner ? (vertex ? LinkProgram(shader, partner, errors) : LinkProgram(partner, shader, errors)) : 0;
    if (partner)
        glDeleteShader(partner);
    if (!probe) {
        glDeleteShader(shader);
        return nullptr;
    }
    UniformTable uniforms = ReflectUniforms(probe);
    glDeleteProgram(probe);
    auto stage = std::make_unique<GlShaderStage>(ctx, kind, shader, std::move(uniforms), cache);
    stage->source = source;
    return stage;
}

} // namespace

HRESULT GlDevice::CreateVertexShader(const std::string& source, VertexShader** shader, std::string* errors)
{
    if (!shader)
        return ERR_INVALIDCALL;
    *shader = nullptr;
    auto stage = BuildStage(context, GL_VERTEX_SHADER, source, errors, programs);
    // On failure, errors receives the compile or link messages when given, and *shader stays null.
    if (!stage)
        return E_FAIL;
    *shader = new GlVertexShader(std::move(stage));
    return S_OK;
}

HRESULT GlDevice::CreatePixelShader(const std::string& source, PixelShader** shader, std::string* errors)
{
    if (!shader)
        return ERR_INVALIDCALL;
    *shader = nullptr;
    auto stage = BuildStage(context, GL_FRAGMENT_SHADER, source, errors, programs);
    if (!stage)
        return E_FAIL;
    *shader = new GlPixelShader(std::move(stage));
    return S_OK;
}

HRESULT GlDevice::CreateQuery(uint32_t type, Query** query)
{
    // Occlusion is the only query type; a null out pointer asks only whether the type is
    // supported.
    if (type != QUERYTYPE_OCCLUSION)
        return ERR_NOTAVAILABLE;
    if (!query)
        return S_OK; // asking whether the type is supported
    context->MakeCurrent();
    *query = new GlQuery(context);
    return S_OK;
}

HRESULT GlDevice::SetVertexDeclaration(VertexDeclaration* d)
{
    auto* decl = static_cast<GlVertexDeclaration*>(d);
    // Setting a declaration takes the layout away from the FVF even when the same object is set
    // again, so a host that sets a declaration and then an FVF before each draw switches source
    // each time.
    layoutFromFvf = false;
    layoutDirty = true;
    if (decl == declaration)
        return S_OK;
    if (decl)
        decl->AddRef();
    SafeRelease(declaration);
    declaration = decl;
    // The released declaration's elements may be freed and their address reused.
    currentLayout = nullptr;
    layoutRhw = false;
    inputsDirty = true;
    return S_OK;
}

HRESULT GlDevice::SetFVF(uint32_t code)
{
    // An FVF of 0 hands the layout back to the declaration. The early return needs the same code
    // that is already the layout source.
    if (fvf == code && layoutFromFvf == (code != 0))
        return S_OK;
    fvf = code;
    layoutFromFvf = code != 0;
    layoutDirty = true;
    return S_OK;
}

HRESULT GlDevice::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride)
{
    if (stream >= 4)
        return ERR_INVALIDCALL;
    auto* b = static_cast<GlVertexBuffer*>(buffer);
    Stream& s = streams[stream];
    // Only a change of buffer, offset or stride dirties the vertex inputs.
    if (s.buffer == b && s.offset == offset && s.stride == stride)
        return S_OK;
    if (b)
        b->AddRef();
    SafeRelease(s.buffer);
    s = Stream{b, offset, stride};
    inputsDirty = true;
    return S_OK;
}

HRESULT GlDevice::SetIndices(IndexBuffer* buffer)
{
    auto* b = static_cast<GlIndexBuffer*>(buffer);
    // The new buffer gains its reference before the old one is released, so setting the same
    // buffer again keeps it alive.
    if (b)
        b->AddRef();
    SafeRelease(indices);
    indices = b;
    return S_OK;
}

HRESULT GlDevice::SetVertexShader(VertexShader* shader)
{
    auto* s = static_cast<GlVertexShader*>(shader);
    // A draw with pretransformed vertices ignores the vertex shader (see CurrentProgram).
    if (s)
        s->AddRef();
    SafeRelease(vertexShader);
    vertexShader = s;
    return S_OK;
}

HRESULT GlDevice::SetPixelShader(PixelShader* shader)
{
    auto* s = static_cast<GlPixelShader*>(shader);
    if (s)
        s->AddRef();
    SafeRelease(pixelShader);
    pixelShader = s;
    return S_OK;
}

// ---------------------------------------------------------------- frame

HRESULT GlDevice::Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil)
{
    // Clears through the scissor box so that rectangles are honoured: each one is cut to the
    // viewport, and to the scissor rectangle while that test is on. Empty results clear nothing.
    // The masks and scissor changed here are reapplied by ApplyFixedState on the next draw.
    context->MakeCurrent();
    BindTargetFramebuffer();
    // A clear writes whatever the write masks say and stays inside the viewport (and the
    // scissor rectangle when the scissor test is on).
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                 (color >> 24) / 255.0f);
    glClearDepth(z);
    glClearStencil(GLint(stencil));
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET)
        bits |= GL_COLOR_BUFFER_BIT;
    // Depth is cleared only when a depth surface is bound, and stencil only when that surface has
    // one.
    if ((flags & CLEAR_ZBUFFER) && depthStencil)
        bits |= GL_DEPTH_BUFFER_BIT;
    if ((flags & CLEAR_STENCIL) && depthStencil && depthStencil->HasStencil())
        bits |= GL_STENCIL_BUFFER_BIT;
    Rect area{int32_t(viewport.x), int32_t(viewport.y), int32_t(viewport.x + viewport.width),
              int32_t(viewport.y + viewport.height)};
    if (renderStates[RS_SCISSORTESTENABLE]) {
        area.left = std::max(area.left, scissor.left);
        area.top = std::max(area.top, scissor.top);
        area.right = std::min(area.right, scissor.right);
        area.bottom = std::min(area.bottom, scissor.bottom);
    }
    glEnable(GL_SCISSOR_TEST);
    auto clearRect = [&](const Rect& r) {
        Rect c{std::max(r.left, area.left), std::max(r.top, area.top), std::min(r.right, area.right),
               std::min(r.bottom, area.bottom)};
        if (c.right <= c.left || c.bottom <= c.top)
            return;
        glScissor(c.left, c.top, c.right - c.left, c.bottom - c.top);
        glClear(bits);
    };
    // No rectangles means the whole viewport, or its overlap with the scissor.
    if (count == 0 || !rects)
        clearRect(area);
    else
        for (uint32_t i = 0; i < count; ++i)
            clearRect(rects[i]);
    stateDirty = true;
    return S_OK;
}

HRESULT GlDevice::BeginScene()
{
    // Only the nesting is tracked; draws work outside a scene as well.
    if (inScene)
        return ERR_INVALIDCALL;
    inScene = true;
    return S_OK;
}

HRESULT GlDevice::EndScene()
{
    if (!inScene)
        return ERR_INVALIDCALL;
    inScene = false;
    return S_OK;
}

GLuint GlDevice::ResolvedBackBufferTexture()
{
    // With multisampling, the renderbuffer is resolved into backTexture through a temporary draw
    // framebuffer; without it, backTexture already holds the image. Either way the framebuffer
    // binding has moved, so the target is rebound before the next draw.
    if (backColor->kind == GlSurface::Kind::Renderbuffer) {
        GLuint src = FramebufferFor(backColor, nullptr);
        GLuint dst = 0;
        glGenFramebuffers(1, &dst);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, dst);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTexture->name, 0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
        GLint w = GLint(backColor->Width()), h = GLint(backColor->Height());
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &dst);
        framebufferDirty = true;
    }
    return backTexture->name;
}

void GlDevice::UpdateGammaTexture()
{
    // Builds a 256x1 RGBA table from the top byte of each ramp entry; it is uploaded only after
    // the ramp changed.
    if (!gammaDirty)
        return;
    uint8_t lut[256 * 4];
    for (int i = 0; i < 256; ++i) {
        lut[i * 4 + 0] = uint8_t(gamma.red[i] >> 8);
        lut[i * 4 + 1] = uint8_t(gamma.green[i] >> 8);
        lut[i * 4 + 2] = uint8_t(gamma.blue[i] >> 8);
        lut[i * 4 + 3] = 255;
    }
    context->BindTexture(0, gammaTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGBA, GL_UNSIGNED_BYTE, lut);
    gammaDirty = false;
}

// The back buffer is copied unchanged into the front image when the ramp is the identity, the
// screen applies it, or there is no screen. Otherwise a pass through the gamma table writes the
// front image. With a window, the front image is then scaled into the window's content rectangle,
// flipped vertically and swapped.
HRESULT GlDevice::Present()
{
    if (!backColor)
        return ERR_DEVICELOST; // a failed reset left no back buffer
    context->MakeCurrent();
    uint32_t w = backColor->Width(), h = backColor->Height();
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Brightness is the display's business, as with the original API: the front image is a copy
    // (and a multisample resolve) of the back buffer, and the ramp is applied by the screen as
    // it shows the image or, headless, where only read-backs see the frame, as it is read back.
    // A full-screen lookup pass costs tens of blits on a software rasteriser, so it runs only
    // for a screen that does not take the ramp. A window that loses input focus has the
    // display's own ramp back, as the original API leaves it to an application not in front.
    if (!gammaIdentity && !displayRamp && context->DisplayMayTakeRamp())
        displayRamp = context->SetDisplayGammaRamp(gamma.red, gamma.green, gamma.blue);
    if (gammaIdentity || displayRamp || context->Headless()) {
        FramebufferFor(backColor, nullptr);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, frontFramebuffer);
        glBlitFramebuffer(0, 0, GLint(w), GLint(h), 0, 0, GLint(w), GLint(h), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // When the ramp is not the identity and has not been applied here, it is saved so that
        // ReadPresentedFrame applies it to read-backs.
        frontRampPending = !gammaIdentity;
        if (frontRampPending)
            frontRamp = gamma;
    } else {
        GLuint source = ResolvedBackBufferTexture();
        UpdateGammaTexture();
        glBindFramebuffer(GL_FRAMEBUFFER, frontFramebuffer);
        glViewport(0, 0, GLsizei(w), GLsizei(h));
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        for (int i = 0; i < kMaxClipPlanes; ++i)
            glDisable(GL_CLIP_DISTANCE0 + i);
        glUseProgram(presentProgram);
        context->BindTexture(0, source);
        glBindSampler(0, 0);
        context->BindTexture(1, gammaTexture);
        glBindSampler(1, 0);
        glBindVertexArray(emptyVertexArray);
        // Three vertices from the empty vertex array draw one triangle, the pass that writes the
        // front image.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        frontRampPending = false;
    }

    if (!context->Headless()) {
        int dw = 0, dh = 0;
        context->DrawableSize(dw, dh);
        int cx, cy, cw, ch, ww, wh;
        GetContentRect(present.deviceWindow, cx, cy, cw, ch);
        GetClientSize(present.deviceWindow, ww, wh);
        // sx and sy convert window units to drawable pixels. Example: content 640 wide at x 80 in
        // an 800-wide window with a 1600-wide drawable gives x0 160 and x1 1440.
        double sx = ww > 0 ? double(dw) / ww : 1.0, sy = wh > 0 ? double(dh) / wh : 1.0;
        int x0 = int(cx * sx), x1 = int((cx + cw) * sx);
        // The window's row 0 is the bottom, so the content's top edge lands at dh - cy * sy.
        int top = dh - int(cy * sy), bottom = dh - int((cy + ch) * sy);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frontFramebuffer);
        // The front image's first row is the top; the window's is the bottom.
        glBlitFramebuffer(0, 0, GLint(w), GLint(h), x0, top, x1, bottom, GL_COLOR_BUFFER_BIT,
                          (x1 - x0) == int(w) && (top - bottom) == int(h) ? GL_NEAREST : GL_LINEAR);
        context->Swap();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Present changed the program, framebuffers, textures, samplers and vertex array behind the
    // records.
    ForgetBindings();
    // Device loss is reported only when it is simulated; a failed reset is caught earlier, by the
    // missing back buffer.
    return simulated == ERR_DEVICELOST ? ERR_DEVICELOST : S_OK;
}

void GlDevice::SetGammaRamp(uint32_t, uint32_t, const GammaRamp& ramp)
{
    gamma = ramp;
    gammaDirty = true;
    // Identity means each entry's top byte equals its index. Example: red[10] of 2560 or of 2815
    // both count as identity.
    gammaIdentity = true;
    for (int i = 0; i < 256; ++i)
        if ((ramp.red[i] >> 8) != i || (ramp.green[i] >> 8) != i || (ramp.blue[i] >> 8) != i)
            gammaIdentity = false;
    // The identity gives the screen back its own ramp (the user's calibration, say), and so
    // does a ramp the screen does not take now: Present's pass applies that one.
    displayRamp = !gammaIdentity && context->SetDisplayGammaRamp(ramp.red, ramp.green, ramp.blue);
    if (!displayRamp)
        context->RestoreDisplayGammaRamp();
}

void GlDevice::GetGammaRamp(uint32_t, GammaRamp& ramp) { ramp = gamma; }

HRESULT GlDevice::ReadSurface(Surface* surface, std::vector<uint32_t>& argb)
{
    // Reads a colour surface as packed A8R8G8B8 with the top row first, since images keep row 0 at
    // the top. A multisampled back buffer is resolved into backTexture first, and that image is
    // read.
    auto* s = static_cast<GlSurface*>(surface);
    if (!s || s->IsDepth())
        return ERR_INVALIDCALL;
    context->MakeCurrent();
    GLuint fbo = 0;
    if (s == backColor && s->kind == GlSurface::Kind::Renderbuffer) {
        ResolvedBackBufferTexture();
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backTexture->name, 0);
    } else {
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        s->Attach(GL_COLOR_ATTACHMENT0);
    }
    argb.assign(size_t(s->Width()) * s->Height(), 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // BGRA with 8_8_8_8_REV packs each pixel into one uint32 as 0xAARRGGBB.
    glReadPixels(0, 0, GLsizei(s->Width()), GLsizei(s->Height()), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    framebufferDirty = true;
    return S_OK;
}

HRESULT GlDevice::ReadPresentedFrame(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height)
{
    // Reads the front image, the last presented frame before any window scaling, so its size is
    // the back buffer's.
    if (!backColor)
        return ERR_INVALIDCALL;
    context->MakeCurrent();
    width = backColor->Width();
    height = backColor->Height();
    argb.assign(size_t(width) * height, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, frontFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, argb.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    framebufferDirty = true;
    // A display has no alpha; the copied back buffer may hold any. The ramp works on the top
    // byte of each entry, as the display hardware does.
    if (frontRampPending) {
        uint8_t red[256], green[256], blue[256];
        for (int i = 0; i < 256; ++i) {
            red[i] = uint8_t(frontRamp.red[i] >> 8);
            green[i] = uint8_t(frontRamp.green[i] >> 8);
            blue[i] = uint8_t(frontRamp.blue[i] >> 8);
        }
        // Example: with a saved ramp whose red entry at index 128 has top byte 200, pixel
        // 0x00803040 becomes 0xFFC8xxxx, red 200 and alpha 255.
        for (uint32_t& p : argb)
            p = 0xFF000000u | uint32_t(red[(p >> 16) & 0xFF]) << 16 | uint32_t(green[(p >> 8) & 0xFF]) << 8 |
                blue[p & 0xFF];
    } else {
        for (uint32_t& p : argb)
            p |= 0xFF000000u;
    }
    return S_OK;
}

} // namespace voxra::platform
