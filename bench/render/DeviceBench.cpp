// Per-frame costs of the device emulation against raw GL drawing the same in the same context:
// 2,000 small draws (fixed function, our own shader pair, the 2D quad path), one 200k-triangle
// draw, and Present at two sizes and two brightness values against a plain framebuffer blit.
// Each device figure is printed with its ratio to its raw-GL peer.
//   voxra_bench_device [Google Benchmark options]
#include "platform/Window.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "render/Screen2D.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace voxra;
using namespace voxra::platform;

namespace {

constexpr int kSmallDraws = 2000;
constexpr int kBigTriangles = 200000;

// Handles no message and returns 0 for every one, so the headless window needs no real window
// procedure.
LRESULT QuietProc(Window*, uint32_t, WPARAM, LPARAM) { return 0; }

// The process device, headless, at one back-buffer size; made again when the size changes.
class Device {
public:
    // Returns the device at width x height, rebuilding it whenever a benchmark asks for another
    // size, or nullptr when creation failed so the caller skips. In registration order the five
    // small-draw runs share one 256 x 256 device, the big draws rebuild it at 512 x 512, and the
    // Present group rebuilds it on each size change: blit 1920x1080, blit 800x600, then Present at
    // 1920x1080 (rebuilt), again 1920x1080, then 800x600 (rebuilt) and 800x600.
    static GfxDevice* At(int width, int height)
    {
        static std::unique_ptr<Device> current;
        if (!current || current->width != width || current->height != height) {
            // The old device is destroyed first. In reset(new Device(...)) the new constructor
            // runs before the old destructor, so that destructor would release GetRenderDevice()
            // after the new device had been created on it.
            current.reset();
            current.reset(new Device(width, height));
        }
        return current->ok ? GetRenderDevice().Device() : nullptr;
    }
    // Tears down in reverse of the constructor: the buffer pool is reset before the render device
    // is released, and the window goes last.
    ~Device()
    {
        GetBufferPool().ResetForTests();
        GetRenderDevice().Release();
        DestroyWindow(window);
    }

private:
    // Configures the single process render device as headless, full-screen, 32-bit X8R8G8B8 with
    // no multisampling, sized w x h. ok records whether CreateDevice returned 0.
    Device(int w, int h) : width(w), height(h)
    {
        InitDisplay(DisplayBackend::Headless);
        RegisterWindowClass(WindowClass{"VoxraBenchWindow", QuietProc});
        window = CreateWindow("VoxraBenchWindow", "bench", WS_POPUP, 0, 0, w, h);
        RenderDevice& d = GetRenderDevice();
        d.Enumerate();
        d.windowed = false;
        d.multiSampleType = 0;
        d.backBufferFormat = FMT_X8R8G8B8;
        d.bitCount = 32;
        d.SetSizeOverride(w, h);
        ok = d.CreateDevice(window) == 0;
        GetBufferPool().Init(window);
    }
    // The size this device was made at, compared by At to decide on a rebuild.
    int width, height;
    Window* window = nullptr;
    bool ok = false;
};

// Laid out for FVF_XYZ | FVF_DIFFUSE: three floats, then the packed color at byte offset 12, with
// a stride of 16. RawGl::Bind reads attribute 4 at that same offset.
struct Vertex {
    float x, y, z;
    uint32_t color;
};

// A small quad (two triangles) around the origin, a few pixels across at view depth 50.
const Vertex kSmallQuad[6] = {{-1, -1, 50, 0xFFFF8040u}, {-1, 1, 50, 0xFFFF8040u}, {1, -1, 50, 0xFFFF8040u},
                              {-1, 1, 50, 0xFFFF8040u},  {1, 1, 50, 0xFFFF8040u},  {1, -1, 50, 0xFFFF8040u}};

// Lighting, depth test and culling are off, and stage 0 passes the vertex diffuse color through
// for both color and alpha. This matches what the raw-GL peers do with their plain color shader
// and the states RawGl::Bind disables.
void CommonStates(GfxDevice* d)
{
    d->SetRenderState(RS_LIGHTING, 0);
    d->SetRenderState(RS_ZENABLE, 0);
    d->SetRenderState(RS_CULLMODE, CULL_NONE);
    d->SetTextureStageState(0, TSS_COLOROP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_COLORARG1, TA_DIFFUSE);
    d->SetTextureStageState(0, TSS_ALPHAOP, TOP_SELECTARG1);
    d->SetTextureStageState(0, TSS_ALPHAARG1, TA_DIFFUSE);
}

// World matrix of draw i: a grid of positions over the view.
Matrix Placement(int i)
{
    Matrix m;
    // Translation sits in the last row (_41, _42), as row-vector matrices expect. For i = 0, x =
    // -20 * 0.9 = -18 and y = -25 * 0.5 = -12.5; for i = 41, x = -17.1 and y = -12. With 40
    // columns and 50 rows, the 2,000 draws cover the grid exactly once.
    m._41 = float(i % 40 - 20) * 0.9f;
    m._42 = float(i / 40 % 50 - 25) * 0.5f;
    return m;
}

// ---- raw GL peers: the same draws with one program, one vertex array and one buffer

GLuint Compile(GLenum kind, const char* text)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// Raw-GL peer holding one program, one vertex array, vertex and index buffers, and an offscreen
// framebuffer of its own (an RGBA8 color texture plus a depth-stencil renderbuffer at w x h). Its
// draws land there, not in the device's back buffer.
struct RawGl {
    GLuint program = 0, vao = 0, buffer = 0, indices = 0, framebuffer = 0, texture = 0, depth = 0;
    // Location of "m". The screen-space program has no such uniform, so it stays -1, and GL
    // ignores uploads to -1.
    GLint matrix = -1;
    int width = 0, height = 0;

    RawGl(int w, int h, bool screenSpace) : width(w), height(h)
    {
        // The screen-space variant maps pixel positions to clip space. At width 256, x = 0 gives
        // -1 and x = 256 gives 1, while y = 0 gives +1 (top). The other variant computes vec * m:
        // with the transposed upload the draws use, this applies a row-major matrix to a row
        // vector.
        const char* vs = screenSpace ? "#version 330 core\nlayout(location=0) in vec4 p; layout(location=4) in vec4 c;"
                                       "out vec4 vc; uniform vec2 size;"
                                       "void main(){ gl_Position = vec4(p.x/size.x*2.0-1.0, 1.0-p.y/size.y*2.0, p.z, 1.0);"
                                       " vc = c; }\n"
                                     : "#version 330 core\nlayout(location=0) in vec3 p; layout(location=4) in vec4 c;"
                                       "out vec4 vc; uniform mat4 m;"
                                       "void main(){ gl_Position = vec4(p, 1.0) * m; vc = c; }\n";
        const char* fs = "#version 330 core\nin vec4 vc; out vec4 o; void main(){ o = vc; }\n";
        program = glCreateProgram();
        GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        glDeleteShader(v);
        glDeleteShader(f);
        matrix = glGetUniformLocation(program, "m");
        // The program must be in use before glUniform2f, which writes to the current program. The
        // size value then stays with the program for every draw.
        glUseProgram(program);
        if (screenSpace)
            glUniform2f(glGetUniformLocation(program, "size"), float(w), float(h));
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &buffer);
        glGenBuffers(1, &indices);
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glGenFramebuffers(1, &framebuffer);
        // The framebuffer is left bound after construction. Bind and the blit benchmark bind it
        // explicitly anyway.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    // Each RawGl is a local inside one benchmark body, created after Device::At, so these deletes
    // run while the context that made the objects is still current.
    ~RawGl()
    {
        glDeleteProgram(program);
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &buffer);
        glDeleteBuffers(1, &indices);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
        glDeleteRenderbuffers(1, &depth);
    }
    // Binds everything as the device would leave it for these draws.
    void Bind(GLsizei stride, bool screenSpace)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_SCISSOR_TEST);
        glUseProgram(program);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, screenSpace ? 4 : 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(4);
        glVertexAttribPointer(4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(uintptr_t(screenSpace ? 16 : 12)));
    }
};

// Times the submission only: the GL work is finished outside the timed part. One untimed round
// first, so that the device's and the driver's shader compiles on first use are not counted (a
// repetition may find the process device made again for another size).
template <typename Submit> void SubmitLoop(benchmark::State& state, Submit submit)
{
    // Only the CPU side of submit() is timed. glFinish after t1 drains the GPU so queued work does
    // not spill into the next iteration's measurement. SetIterationTime counts only because every
    // caller is registered with UseManualTime.
    submit();
    glFinish();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        submit();
        auto t1 = std::chrono::steady_clock::now();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}

// ---- 2,000 small draws

void BM_SmallDraws_FixedFunction(benchmark::State& state)
{
    GfxDevice* d = Device::At(256, 256);
    if (!d)
        return state.SkipWithError("no device");
    d->Present(); // the raw-GL peers ran in this context: the device binds everything anew
    CommonStates(d);
    VertexBuffer* vb = nullptr;
    // 96 bytes, six vertices of 16. The Lock with offset 0 and size 0 maps the whole buffer for
    // the copy.
    d->CreateVertexBuffer(sizeof kSmallQuad, 0, FVF_XYZ | FVF_DIFFUSE, POOL_MANAGED, &vb);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, kSmallQuad, sizeof kSmallQuad);
    vb->Unlock();
    // The projection is set once. Each draw then changes only TS_WORLD and draws two triangles
    // from the same six vertices.
    Matrix proj = MakeProjection();
    d->SetTransform(TS_PROJECTION, proj.Data());
    d->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex));
    SubmitLoop(state, [&] {
        for (int i = 0; i < kSmallDraws; ++i) {
            Matrix w = Placement(i);
            d->SetTransform(TS_WORLD, w.Data());
            d->DrawPrimitive(PT_TRIANGLELIST, 0, 2);
        }
    });
    // Stream 0 is cleared before the buffer is released, so no bound stream refers to it, and
    // later benchmarks start with nothing bound.
    d->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
}

void BM_SmallDraws_UserShader(benchmark::State& state)
{
    GfxDevice* d = Device::At(256, 256);
    if (!d)
        return state.SkipWithError("no device");
    d->Present(); // the raw-GL peers ran in this context: the device binds everything anew
    CommonStates(d);
    VertexShader* vs = nullptr;
    PixelShader* ps = nullptr;
    std::string errors;
    // The color comes from the Color constant, not from the vertex. Each draw therefore sets two
    // constants, against the raw peer's single matrix upload.
    d->CreateVertexShader("uniform mat4 matWorldViewProj;\nuniform vec4 Color;\n"
                          "void main() { gl_Position = vec4(inPosition.xyz, 1.0) * matWorldViewProj; vColor0 = Color; }\n",
                          &vs, &errors);
    d->CreatePixelShader("void main() { fragColor = vColor0; }\n", &ps, &errors);
    // On a failed compile, errors holds the log, which becomes the skip message.
    if (!vs || !ps)
        return state.SkipWithError(errors.c_str());
    VertexBuffer* vb = nullptr;
    d->CreateVertexBuffer(sizeof kSmallQuad, 0, FVF_XYZ | FVF_DIFFUSE, POOL_MANAGED, &vb);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, kSmallQuad, sizeof kSmallQuad);
    vb->Unlock();
    d->SetVertexShader(vs);
    d->SetPixelShader(ps);
    d->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex));
    Matrix proj = MakeProjection();
    const float color[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    SubmitLoop(state, [&] {
        for (int i = 0; i < kSmallDraws; ++i) {
            // The world-view-projection is multiplied on the CPU per draw, exactly as the raw peer
            // does, so both sides pay the same math.
            Matrix wvp = Placement(i) * proj;
            vs->SetConstant("matWorldViewProj", wvp.Data(), 16);
            vs->SetConstant("Color", color, 4);
            d->DrawPrimitive(PT_TRIANGLELIST, 0, 2);
        }
    });
    // Shaders and the stream are reset so a later benchmark on this device finds the
    // fixed-function path with nothing bound.
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    d->SetStreamSource(0, nullptr, 0, 0);
    vb->Release();
    vs->Release();
    ps->Release();
}

// The shared peer of both FixedFunction and UserShader: per draw, one uniform upload and one
// glDrawArrays of six vertices.
void BM_SmallDraws_RawGl(benchmark::State& state)
{
    if (!Device::At(256, 256))
        return state.SkipWithError("no device");
    RawGl gl(256, 256, false);
    glBindBuffer(GL_ARRAY_BUFFER, gl.buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kSmallQuad, kSmallQuad, GL_STATIC_DRAW);
    gl.Bind(sizeof(Vertex), false);
    Matrix proj = MakeProjection();
    SubmitLoop(state, [&] {
        for (int i = 0; i < kSmallDraws; ++i) {
            Matrix wvp = Placement(i) * proj;
            // GL_TRUE uploads the row-major data transposed, matching the vec * m order in the
            // shader.
            glUniformMatrix4fv(gl.matrix, 1, GL_TRUE, wvp.Data());
            glDrawArrays(GL_TRIANGLES, 0, 6);
        }
    });
}

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

void BM_SmallDraws_Quad2D(benchmark::State& state)
{
    GfxDevice* d = Device::At(256, 256);
    if (!d)
        return state.SkipWithError("no device");
    d->Present(); // the raw-GL peers ran in this context: the device binds everything anew
    CommonStates(d);
    int buffer = -1;
    // Four vertices, one quad. buffer stays -1 until creation succeeds, and failure skips the run.
    if (!CreateScreenBuffer(buffer, 4))
        return state.SkipWithError("no screen buffer");
    SubmitLoop(state, [&] {
        for (int i = 0; i < kSmallDraws; ++i) {
            WriteQuad(buffer, float(i % 40) / 40.0f, float(i / 40 % 50) / 50.0f, 0.02f, 0.02f, 0xFFFF8040u, 0.0f, 0.0f,
                      1.0f, 1.0f);
            DrawQuad(buffer);
        }
    });
}

void BM_SmallDraws_Quad2D_RawGl(benchmark::State& state)
{
    if (!Device::At(256, 256))
        return state.SkipWithError("no device");
    RawGl gl(256, 256, true);
    glBindBuffer(GL_ARRAY_BUFFER, gl.buffer);
    // 4 * sizeof(ScreenVertex) bytes are allocated once with no data. Every draw overwrites them
    // with glBufferSubData, the raw equivalent of WriteQuad.
    glBufferData(GL_ARRAY_BUFFER, 4 * sizeof(ScreenVertex), nullptr, GL_DYNAMIC_DRAW);
    gl.Bind(sizeof(ScreenVertex), true);
    SubmitLoop(state, [&] {
        for (int i = 0; i < kSmallDraws; ++i) {
            // Pixel positions from the same fractions WriteQuad is given, times 256. For i = 41, x
            // = 0.025 * 256 = 6.4 and y = 0.02 * 256 = 5.12, with a side of 5.12 pixels.
            float x = float(i % 40) / 40.0f * 256.0f, y = float(i / 40 % 50) / 50.0f * 256.0f, s = 0.02f * 256.0f;
            // Strip order is top-left, top-right, bottom-left, bottom-right, which gives two
            // triangles covering the square, with uv spanning 0 to 1.
            ScreenVertex v[4] = {{x, y, 0, 1, 0xFFFF8040u, 0, 0}, {x + s, y, 0, 1, 0xFFFF8040u, 1, 0},
                                 {x, y + s, 0, 1, 0xFFFF8040u, 0, 1}, {x + s, y + s, 0, 1, 0xFFFF8040u, 1, 1}};
            glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    });
}

// ---- one 200k-triangle draw, finished: the whole frame's cost

std::vector<Vertex> BigMesh(std::vector<uint32_t>& indices)
{
    // A 317 x 317 grid of quads over the view: 2 * 316 * 316 = 199,712 triangles, near 200k.
    const int n = 317;
    // 317 * 317 = 100,489 vertices spanning 30 x 20 units at depth 50. That is more than 16-bit
    // indices can address, so both sides use 32-bit indices.
    std::vector<Vertex> v;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            v.push_back(Vertex{(float(x) / (n - 1) - 0.5f) * 30.0f, (float(y) / (n - 1) - 0.5f) * 20.0f, 50.0f,
                               0xFF000000u | uint32_t(x * 0x10203)});
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
            // a is the top-left vertex of cell (x, y). Its two triangles are (a, a+n, a+1) and
            // (a+n, a+n+1, a+1). For the first cell that gives (0, 317, 1) and (317, 318, 1). The
            // whole mesh totals 599,136 indices.
            uint32_t a = uint32_t(y * n + x);
            indices.insert(indices.end(), {a, a + n, a + 1, a + n, a + n + 1, a + 1});
        }
    return v;
}

// Unlike SubmitLoop, the benchmark's own clock covers each whole iteration including glFinish, so
// the figure is the full frame: submission plus GPU execution. Its users are registered without
// UseManualTime.
template <typename Frame> void FrameLoop(benchmark::State& state, Frame frame)
{
    frame(); // untimed, as in SubmitLoop
    glFinish();
    for (auto _ : state) {
        frame();
        glFinish();
    }
}

void BM_BigDraw_Device(benchmark::State& state)
{
    GfxDevice* d = Device::At(512, 512);
    if (!d)
        return state.SkipWithError("no device");
    d->Present(); // the raw-GL peers ran in this context: the device binds everything anew
    CommonStates(d);
    std::vector<uint32_t> idx;
    std::vector<Vertex> v = BigMesh(idx);
    VertexBuffer* vb = nullptr;
    IndexBuffer* ib = nullptr;
    d->CreateVertexBuffer(uint32_t(v.size() * sizeof(Vertex)), 0, FVF_XYZ | FVF_DIFFUSE, POOL_MANAGED, &vb);
    // Size in bytes: 599,136 indices * 4 = 2,396,544.
    d->CreateIndexBuffer(uint32_t(idx.size() * 4), 0, FMT_INDEX32, POOL_MANAGED, &ib);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), v.size() * sizeof(Vertex));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, idx.data(), idx.size() * 4);
    ib->Unlock();
    Matrix proj = MakeProjection();
    d->SetTransform(TS_PROJECTION, proj.Data());
    d->SetTransform(TS_WORLD, Matrix().Data());
    d->SetFVF(FVF_XYZ | FVF_DIFFUSE);
    d->SetStreamSource(0, vb, 0, sizeof(Vertex));
    d->SetIndices(ib);
    // Base 0, minimum index 0, all 100,489 vertices, starting at index 0, and a primitive count of
    // 199,712 triangles.
    FrameLoop(state, [&] { d->DrawIndexedPrimitive(PT_TRIANGLELIST, 0, 0, uint32_t(v.size()), 0, uint32_t(idx.size() / 3)); });
    d->SetStreamSource(0, nullptr, 0, 0);
    d->SetIndices(nullptr);
    vb->Release();
    ib->Release();
}

void BM_BigDraw_RawGl(benchmark::State& state)
{
    if (!Device::At(512, 512))
        return state.SkipWithError("no device");
    RawGl gl(512, 512, false);
    std::vector<uint32_t> idx;
    std::vector<Vertex> v = BigMesh(idx);
    glBindBuffer(GL_ARRAY_BUFFER, gl.buffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(Vertex)), v.data(), GL_STATIC_DRAW);
    gl.Bind(sizeof(Vertex), false);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
    Matrix proj = MakeProjection();
    glUniformMatrix4fv(gl.matrix, 1, GL_TRUE, proj.Data());
    // glDrawElements takes the index count (599,136), where the device call takes triangles.
    FrameLoop(state, [&] { glDrawElements(GL_TRIANGLES, GLsizei(idx.size()), GL_UNSIGNED_INT, nullptr); });
}

// ---- Present against a plain blit of the same size

void BM_Present(benchmark::State& state)
{
    // Arguments are width, height and brightness. Device::At rebuilds the device whenever the size
    // differs from the previous run's.
    int w = int(state.range(0)), h = int(state.range(1));
    GfxDevice* d = Device::At(w, h);
    if (!d)
        return state.SkipWithError("no device");
    RenderDevice& rd = GetRenderDevice();
    rd.brightness = int(state.range(2));
    // The 100 and 80 runs of one size share a single blit peer, so their two ratios differ only by
    // the brightness applied here.
    rd.ApplyBrightness();
    // Cleared once so every Present copies a filled back buffer.
    d->Clear(0, nullptr, CLEAR_TARGET, 0xFF336699u, 1.0f, 0);
    FrameLoop(state, [&] { d->Present(); });
    // Brightness is put back to 100 so the next run at the same size does not inherit 80.
    rd.brightness = 100;
    rd.ApplyBrightness();
}

void BM_Present_Blit(benchmark::State& state)
{
    int w = int(state.range(0)), h = int(state.range(1));
    if (!Device::At(w, h))
        return state.SkipWithError("no device");
    // Two RawGl objects serve only for their framebuffers. Their programs and buffers go unused
    // here.
    RawGl from(w, h, false), to(w, h, false);
    glBindFramebuffer(GL_FRAMEBUFFER, from.framebuffer);
    glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    FrameLoop(state, [&] {
        // Read and draw targets are bound every frame, then a same-size color copy with GL_NEAREST
        // stands in for what Present must at least do.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.framebuffer);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    });
}

// Keeps each repetition's time per iteration and prints device / peer ratios at the end: with
// --benchmark_repetitions=N the ratio of each repetition pair, as the median and the range.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Records the adjusted real time of each error-free iteration run, skipping aggregate rows.
    // Repetitions are appended in order, so index i pairs the i-th repetition of a device
    // benchmark with the i-th repetition of its peer.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                times[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
        ConsoleReporter::ReportRuns(runs);
    }
    // Names must match the reported names exactly, including "/manual_time" and the argument
    // suffixes, or a pair is skipped silently. Repetitions are paired up to the shorter count, and
    // zero peer times are dropped. For device times 2.0, 2.2, 2.1 against peer times 1.0, 1.0,
    // 1.4, the ratios are 2.0, 2.2 and 1.5, printed as ratio 2.00 (1.50-2.20, 3 runs).
    void PrintRatios()
    {
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_SmallDraws_FixedFunction/manual_time", "BM_SmallDraws_RawGl/manual_time"},
            {"BM_SmallDraws_UserShader/manual_time", "BM_SmallDraws_RawGl/manual_time"},
            {"BM_SmallDraws_Quad2D/manual_time", "BM_SmallDraws_Quad2D_RawGl/manual_time"},
            {"BM_BigDraw_Device", "BM_BigDraw_RawGl"},
            {"BM_Present/1920/1080/100", "BM_Present_Blit/1920/1080"},
            {"BM_Present/1920/1080/80", "BM_Present_Blit/1920/1080"},
            {"BM_Present/800/600/100", "BM_Present_Blit/800/600"},
            {"BM_Present/800/600/80", "BM_Present_Blit/800/600"},
        };
        std::printf("\nratio to the raw-GL peer measured in this run (median over repetitions, min-max):\n");
        for (const auto& [device, peer] : pairs) {
            auto a = times.find(device), b = times.find(peer);
            if (a == times.end() || b == times.end())
                continue;
            size_t n = std::min(a->second.size(), b->second.size());
            std::vector<double> ratios;
            for (size_t i = 0; i < n; ++i)
                if (b->second[i] > 0.0)
                    ratios.push_back(a->second[i] / b->second[i]);
            if (ratios.empty())
                continue;
            std::printf("  %-44s %8.3f ms  peer %8.3f ms  ratio %.2f (%.2f-%.2f, %zu runs)\n", device,
                        Median(a->second), Median(b->second), Median(ratios),
                        *std::min_element(ratios.begin(), ratios.end()),
                        *std::max_element(ratios.begin(), ratios.end()), ratios.size());
        }
    }

private:
    // Takes a copy so sorting leaves the caller's order, which pairing depends on, intact. {3, 1,
    // 2} gives 2; {4, 1, 3, 2} gives 2.5. Callers never pass an empty vector: a found key has at
    // least one entry, and empty ratios are skipped.
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
    }
    std::map<std::string, std::vector<double>> times; // per iteration, in the unit each benchmark reports
};

} // namespace

// Within each group the raw peer is registered first, so the device runs follow it in the same
// context; this is what the Present calls before each device benchmark's setup account for.
BENCHMARK(BM_SmallDraws_RawGl)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDraws_FixedFunction)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDraws_UserShader)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDraws_Quad2D_RawGl)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SmallDraws_Quad2D)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigDraw_RawGl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BigDraw_Device)->Unit(benchmark::kMillisecond);
// Args become name suffixes such as BM_Present/1920/1080/100, which must match the pairs in
// PrintRatios.
BENCHMARK(BM_Present_Blit)->Args({1920, 1080})->Args({800, 600})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Present)->Args({1920, 1080, 100})->Args({1920, 1080, 80})->Args({800, 600, 100})->Args({800, 600, 80})->Unit(benchmark::kMillisecond);

// Initialize removes the benchmark flags from argv. Every run passes through the reporter, and the
// ratios print only once all runs have finished.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
