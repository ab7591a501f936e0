// The device emulation on GL: keeps the Direct3D 9-style state, turns it into GL state and
// generated shaders at each draw, and presents with the brightness ramp applied by the display.
//
// What the device does not implement it refuses: such a state change returns ERR_NOTAVAILABLE
// and is reported once per device (fixed-function lights, texture transforms, bump mapping,
// stage result registers, generated texture coordinates). The device has no lights, so a draw
// with LIGHTING on comes out as the original API draws it then (black, with the diffuse
// alpha) and is reported; hosts set LIGHTING off after every creation and reset.
#pragma once
#include "platform/Gfx.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlResources.h"
#include "platform/gl/GlShaderGen.h"

#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace voxra::platform {

class GlDevice final : public GfxDevice {
public:
    static HRESULT Create(std::shared_ptr<GlContext> context, PresentParameters& params, GlDevice** device);
    ~GlDevice() override;

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(PresentParameters& params) override;
    HRESULT GetDeviceCaps(DeviceCaps& caps) override;
    const PresentParameters& GetPresentParameters() const override { return present; }

    HRESULT SetRenderState(uint32_t state, uint32_t value) override;
    HRESULT GetRenderState(uint32_t state, uint32_t* value) override;
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) override;
    HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override;
    HRESULT GetSamplerState(uint32_t sampler, uint32_t type, uint32_t* value) override;
    HRESULT SetTransform(uint32_t type, const float* matrix16) override;
    HRESULT GetTransform(uint32_t type, float* matrix16) override;
    HRESULT SetViewport(const Viewport& viewport) override;
    HRESULT GetViewport(Viewport& viewport) override;
    HRESULT SetScissorRect(const Rect& rect) override;
    HRESULT SetClipPlane(uint32_t index, const float* plane4) override;
    HRESULT SetTexture(uint32_t stage, Texture* texture) override;

    HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Present() override;

    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                          uint32_t pool, Texture** texture) override;
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, Surface** surface) override;
    HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                               VertexBuffer** buffer) override;
    HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, uint32_t pool,
                              IndexBuffer** buffer) override;
    HRESULT CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration) override;
    HRESULT CreateVertexShader(const std::string& source, VertexShader** shader, std::string* errors) override;
    HRESULT CreatePixelShader(const std::string& source, PixelShader** shader, std::string* errors) override;
    HRESULT CreateQuery(uint32_t type, Query** query) override;

    HRESULT SetVertexDeclaration(VertexDeclaration* declaration) override;
    HRESULT SetFVF(uint32_t fvf) override;
    HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) override;
    HRESULT SetIndices(IndexBuffer* buffer) override;
    HRESULT SetVertexShader(VertexShader* shader) override;
    HRESULT SetPixelShader(PixelShader* shader) override;

    HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) override;
    HRESULT DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
    HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;
    HRESULT DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                   const void* indices, Format indexFormat, const void* vertices,
                                   uint32_t stride) override;

    HRESULT SetRenderTarget(uint32_t index, Surface* surface) override;
    HRESULT GetRenderTarget(uint32_t index, Surface** surface) override;
    HRESULT SetDepthStencilSurface(Surface* surface) override;
    HRESULT GetDepthStencilSurface(Surface** surface) override;
    HRESULT GetBackBuffer(Surface** surface) override;

    void SetGammaRamp(uint32_t swapChain, uint32_t flags, const GammaRamp& ramp) override;
    void GetGammaRamp(uint32_t swapChain, GammaRamp& ramp) override;

    HRESULT ReadSurface(Surface* surface, std::vector<uint32_t>& argb) override;
    HRESULT ReadPresentedFrame(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) override;
    void SimulateDeviceState(HRESULT state) override { simulated = state; }

    // Framebuffers cached for the current and earlier targets (for tests).
    size_t CachedFramebufferCount() const { return framebuffers->entries.size(); }
    // Vertex arrays cached for the layouts and buffers drawn so far (for tests).
    size_t CachedVertexArrayCount() const { return vertexArrays->entries.size(); }

private:
    struct Stream {
        GlVertexBuffer* buffer = nullptr;
        uint32_t offset = 0;
        uint32_t stride = 0;
    };
    explicit GlDevice(std::shared_ptr<GlContext> context);
    bool CreateBackBuffer(PresentParameters& params, std::string& error);
    void ReleaseBackBuffer();
    void ResetStates();
    void ApplyWindowMode();
    GLuint FramebufferFor(GlSurface* color, GlSurface* depth);
    void BindTargetFramebuffer();
    void ApplyFixedState();
    GLuint SamplerFor(uint32_t stage);
    GlShaderStage* CompileFixedStage(bool vertex, const std::string& source);
    GlShaderStage* FixedVertexStage(const FixedVertexKey& key);
    // The alpha test's compare function the states ask for (CMP_ALWAYS with the test off).
    uint32_t AlphaFuncNow() const;
    // The fog the states ask for (FOG_NONE with fog off or an unknown mode).
    uint32_t FogModeNow() const;
    GlShaderStage* FixedFragmentStage();
    ProgramEntry* CurrentProgram(bool rhw);
    const std::vector<VertexElement>* CurrentLayout();
    bool VertexReadsFit(uint64_t lastVertex, uint32_t upStride = 0, uint64_t upLength = 0);
    void BindVertexInputs(const std::vector<VertexElement>& elements, GLuint upBufferOverride, uint32_t upStride);
    void UploadUniforms(ProgramEntry& program);
    // Reports an unimplemented request once per device (by `kind`) and returns ERR_NOTAVAILABLE.
    HRESULT Refuse(const std::string& kind, const std::string& text);
    HRESULT CheckStageState(uint32_t type, uint32_t value);
    // GL state changed outside the draw path (Present, read-backs): bind everything anew.
    void ForgetBindings();
    // Validates, binds everything and leaves the device ready for the GL draw call.
    bool PrepareDraw(GLuint upBufferOverride = 0, uint32_t upStride = 0);
    void UpdateGammaTexture();
    GLuint ResolvedBackBufferTexture();

    std::shared_ptr<GlContext> context;
    PresentParameters present;
    HRESULT simulated = S_OK;
    bool inScene = false;

    uint32_t renderStates[RS_COUNT] = {};
    uint32_t stageStates[kMaxStages][TSS_COUNT] = {};
    uint32_t samplerStates[16][SAMP_COUNT] = {};
    float world[16], view[16], projection[16];
    Viewport viewport;
    Rect scissor{0, 0, 0, 0};
    float clipPlanes[kMaxClipPlanes][4] = {};
    GlTexture* textures[16] = {};
    Stream streams[4];
    GlIndexBuffer* indices = nullptr;
    GlVertexDeclaration* declaration = nullptr;
    uint32_t fvf = 0;
    bool layoutFromFvf = false;
    GlVertexShader* vertexShader = nullptr;
    GlPixelShader* pixelShader = nullptr;
    GlSurface* renderTarget = nullptr;
    GlSurface* depthStencil = nullptr;

    GlSurface* backColor = nullptr;
    GlSurface* backDepth = nullptr;
    GlTexture* backTexture = nullptr; // the colour image of the back buffer (resolved when multisampled)
    GLuint frontTexture = 0, frontFramebuffer = 0;
    GammaRamp gamma;
    GLuint gammaTexture = 0;
    bool gammaDirty = true;
    bool gammaIdentity = true; // every entry's top byte equals its index
    bool displayRamp = false;  // the screen applies `gamma` itself
    // The ramp the front image's pixels still need (the one in effect at the last Present):
    // a screen applies it as it shows them, and ReadPresentedFrame when it reads them back.
    GammaRamp frontRamp;
    bool frontRampPending = false;

    GLuint emptyVertexArray = 0;
    GLuint upVertexBuffer = 0, upIndexBuffer = 0;
    GLuint whiteTexture = 0;
    GLuint presentProgram = 0;
    bool stateDirty = true;
    bool framebufferDirty = true;
    int depthBits = 0; // of the depth image bound now, for DEPTHBIAS
    // What the draw path bound last, so that unchanged bindings are skipped.
    GLuint boundProgram = ~0u;
    GLuint boundSamplers[kMaxStages];
    uint16_t attribValuesTouched = 0xFFFF; // attributes whose current value may not be the default
    bool inputsDirty = true;               // layout, streams or user-memory source changed
    bool layoutDirty = true;
    const std::vector<VertexElement>* currentLayout = nullptr;
    bool layoutRhw = false;
    std::string inputKey;
    std::shared_ptr<VertexArrayCache> vertexArrays;
    // Built-in uniform values change in two groups; programs upload a group when its serial moved.
    uint64_t transformSerial = 1, stateSerial = 1;
    float worldViewProj[16], viewProj[16];
    bool worldViewProjDirty = true, viewProjDirty = true;
    bool fragmentKeyDirty = true;
    GlShaderStage* fragmentStage = nullptr;
    ProgramEntry* lastProgram = nullptr;
    uint64_t lastVertexId = 0, lastPixelId = 0;
    std::unordered_set<std::string> refused;
    std::shared_ptr<FramebufferCache> framebuffers;
    std::unordered_map<std::string, GLuint> samplers;
    GLuint stageSamplers[kMaxStages] = {}; // current GL sampler of each stage, 0 = recompute
    std::unordered_map<uint32_t, std::vector<VertexElement>> fvfLayouts;
    std::shared_ptr<ProgramCache> programs; // before the fixed stages: they evict from it
    // Generated stages by key; null where the source did not compile (so it is not tried again).
    std::unordered_map<uint32_t, std::unique_ptr<GlShaderStage>> fixedVertexStages;
    uint32_t fixedVertexKey = 0;
    GlShaderStage* fixedVertexStage = nullptr; // the stage of fixedVertexKey, picked last
    struct FixedFragmentEntry {
        std::unique_ptr<GlShaderStage> stage;
        FixedFragmentReads reads;
    };
    std::unordered_map<std::string, FixedFragmentEntry> fixedFragmentStages;
    FixedFragmentReads fragmentReads; // of fragmentStage
    bool reportedLinkFailure = false;
};

} // namespace voxra::platform
