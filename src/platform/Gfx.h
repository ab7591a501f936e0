// The graphics device layer: a Direct3D 9-style device (render, texture-stage and sampler
// states, row-vector transforms, depth 0..1, pre-transformed vertices, D3D9 pixel centres)
// emulated on OpenGL 3.3 core with generated shaders. Objects are reference counted: every
// Create* hands out one reference, Release drops it.
//
// Shaders are GLSL. A vertex shader reads the fixed attribute names below and writes
// gl_Position in the row-vector clip convention (depth 0..1, y up); a pixel shader writes
// fragColor. Matrices passed to shaders are row-major; shaders multiply `vector * matrix`.
// Samplers pick their texture stage with layout(binding = N).
#pragma once
#include "platform/GfxTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace voxra::platform {

class Window;

class GfxObject {
public:
    GfxObject(const GfxObject&) = delete;
    GfxObject& operator=(const GfxObject&) = delete;
    void AddRef() { ++refs; }
    uint32_t RefCount() const { return refs; }
    uint32_t Release()
    {
        uint32_t left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    GfxObject() = default;
    virtual ~GfxObject() = default;

private:
    uint32_t refs = 1;
};

// Releases an object and clears the pointer.
template <typename T> void SafeRelease(T*& object)
{
    if (object) {
        object->Release();
        object = nullptr;
    }
}

struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

class Surface : public GfxObject {
public:
    virtual uint32_t Width() const = 0;
    virtual uint32_t Height() const = 0;
    virtual Format GetFormat() const = 0;
};

class Texture : public GfxObject {
public:
    virtual uint32_t LevelCount() const = 0;
    virtual uint32_t Width(uint32_t level = 0) const = 0;
    virtual uint32_t Height(uint32_t level = 0) const = 0;
    virtual Format GetFormat() const = 0;
    virtual uint32_t GetUsage() const = 0;
    // Rows top first; DXT levels are locked as rows of 4x4 blocks.
    virtual HRESULT LockRect(uint32_t level, LockedRect& locked, uint32_t flags) = 0;
    virtual HRESULT UnlockRect(uint32_t level) = 0;
    virtual HRESULT GetSurfaceLevel(uint32_t level, Surface** surface) = 0;
    // Rebuilds levels 1.. from level 0.
    virtual void GenerateMipSubLevels() = 0;
};

class VertexBuffer : public GfxObject {
public:
    virtual uint32_t Length() const = 0;
    virtual uint32_t Fvf() const = 0;
    // The data stay in memory; Unlock sends the locked range to the GPU.
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IndexBuffer : public GfxObject {
public:
    virtual uint32_t Length() const = 0;
    virtual Format GetFormat() const = 0;
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class VertexDeclaration : public GfxObject {
public:
    // Elements without the end marker.
    virtual const std::vector<VertexElement>& Elements() const = 0;
};

// A compiled shader stage and its constants, set by name. Constants keep their values across
// binds, like constant registers do.
class Shader : public GfxObject {
public:
    virtual bool HasConstant(const std::string& name) const = 0;
    // Floats for a float, vector, array or matrix uniform; matrices row-major, 16 floats each.
    virtual HRESULT SetConstant(const std::string& name, const float* values, uint32_t floatCount) = 0;
    virtual HRESULT SetConstantInt(const std::string& name, const int32_t* values, uint32_t count) = 0;
};

class VertexShader : public Shader {};
class PixelShader : public Shader {};

class Query : public GfxObject {
public:
    virtual HRESULT Issue(uint32_t flags) = 0;
    // S_OK with the data when ready, S_FALSE while the result is pending.
    virtual HRESULT GetData(void* data, uint32_t size, uint32_t flags) = 0;
};

class GfxDevice : public GfxObject {
public:
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT Reset(PresentParameters& params) = 0;
    virtual HRESULT GetDeviceCaps(DeviceCaps& caps) = 0;
    virtual const PresentParameters& GetPresentParameters() const = 0;

    virtual HRESULT SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual HRESULT GetRenderState(uint32_t state, uint32_t* value) = 0;
    virtual HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) = 0;
    virtual HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) = 0;
    virtual HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual HRESULT GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) = 0;
    virtual HRESULT SetTransform(uint32_t type, const float* matrix16) = 0;
    virtual HRESULT GetTransform(uint32_t type, float* matrix16) = 0;
    virtual HRESULT SetViewport(const Viewport& viewport) = 0;
    virtual HRESULT GetViewport(Viewport& viewport) = 0;
    virtual HRESULT SetScissorRect(const Rect& rect) = 0;
    // Plane a, b, c, d: world space for fixed-function vertices, clip space with a vertex shader.
    virtual HRESULT SetClipPlane(uint32_t index, const float* plane4) = 0;
    virtual HRESULT SetTexture(uint32_t stage, Texture* texture) = 0;

    virtual HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Present() = 0;

    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                  uint32_t pool, Texture** texture) = 0;
    virtual HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Surface** surface) = 0;
    virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       VertexBuffer** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, uint32_t pool,
                                      IndexBuffer** buffer) = 0;
    // Elements up to and excluding the end marker (kDeclEnd), or a list ending in it.
    virtual HRESULT CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) = 0;
    virtual HRESULT CreateVertexShader(const std::string& source, VertexShader** shader, std::string* errors) = 0;
    virtual HRESULT CreatePixelShader(const std::string& source, PixelShader** shader, std::string* errors) = 0;
    virtual HRESULT CreateQuery(uint32_t type, Query** query) = 0;

    virtual HRESULT SetVertexDeclaration(VertexDeclaration* declaration) = 0;
    virtual HRESULT SetFVF(uint32_t fvf) = 0;
    virtual HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) = 0;
    virtual HRESULT SetIndices(IndexBuffer* buffer) = 0;
    virtual HRESULT SetVertexShader(VertexShader* shader) = 0;
    virtual HRESULT SetPixelShader(PixelShader* shader) = 0;

    virtual HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;
    virtual HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                           uint32_t primitiveCount, const void* indices, Format indexFormat,
                                           const void* vertices, uint32_t stride) = 0;

    // Target 0 only. The surfaces handed out carry a reference.
    virtual HRESULT SetRenderTarget(uint32_t index, Surface* surface) = 0;
    virtual HRESULT GetRenderTarget(uint32_t index, Surface** surface) = 0;
    virtual HRESULT SetDepthStencilSurface(Surface* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(Surface** surface) = 0;
    virtual HRESULT GetBackBuffer(Surface** surface) = 0;

    virtual void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp& ramp) = 0;
    virtual void GetGammaRamp(uint32_t swapChain, GammaRamp& ramp) = 0;

    // Pixels of a colour surface as 0xAARRGGBB, rows top first.
    virtual HRESULT ReadSurface(Surface* surface, std::vector<uint32_t>& argb) = 0;
    // The last presented frame (after the brightness ramp).
    virtual HRESULT ReadPresentedFrame(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) = 0;
    // Makes TestCooperativeLevel report a lost (ERR_DEVICELOST) or not-reset (ERR_DEVICENOTRESET)
    // device until the next successful Reset; S_OK clears it. GL contexts are not lost the way
    // the original design expects, so tests drive the recovery path with this.
    virtual void SimulateDeviceState(HRESULT state) = 0;
};

// The Direct3D object: adapters, display modes, format checks and device creation.
class GfxSystem : public GfxObject {
public:
    virtual uint32_t GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier& identifier) = 0;
    virtual uint32_t GetAdapterModeCount(uint32_t adapter, Format format) = 0;
    virtual HRESULT EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode, DisplayMode& out) = 0;
    virtual HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode& out) = 0;
    virtual HRESULT GetDeviceCaps(uint32_t adapter, DeviceCaps& caps) = 0;
    virtual HRESULT CheckDeviceFormat(uint32_t adapter, Format adapterFormat, uint32_t usage, uint32_t resourceType,
                                      Format checkFormat) = 0;
    virtual HRESULT CheckDepthStencilMatch(uint32_t adapter, Format adapterFormat, Format renderTargetFormat,
                                           Format depthFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(uint32_t adapter, Format surfaceFormat, bool windowed,
                                               uint32_t multiSampleType) = 0;
    virtual HRESULT CreateDevice(uint32_t adapter, Window* focusWindow, uint32_t behaviorFlags,
                                 PresentParameters& params, GfxDevice** device) = 0;
};

// Creates the system for the current display backend: an SDL GL context on a window when a
// display exists, an EGL surfaceless context otherwise. Null when neither can be made.
GfxSystem* CreateGfxSystem();

// The display modes headless systems report, and the desktop mode among them. The default is
// a 1024 x 768 desktop. Tests replace the list; an empty list restores the default.
void SetHeadlessDisplayModes(const std::vector<DisplayMode>& modes, const DisplayMode& desktop);

// Makes the next device creations fail (tests of the fallback path); 0 = none fail.
void SetFailingDeviceCreations(int count);

// Makes the GL report no S3TC support, as some drivers do (tests of the uncompressed path).
void SetS3tcHidden(bool hidden);

// Where the device's complaints go: requests it refuses or cannot honour (each kind once per
// device), failed generated shaders, refused resets. Standard error when none is set.
void SetDeviceMessageHandler(std::function<void(const std::string&)> handler);

} // namespace voxra::platform
