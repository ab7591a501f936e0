// The editors' marker shapes: a shaded sphere, a range circle and a screen line, drawn straight
// through the device for node icons and light ranges.
#include "editor/EditorMarkers.h"

#include <algorithm>
#include <cmath>

namespace voxra {

using namespace platform;

namespace {

// Position then packed colour, in the order the kMarkerFvf flags describe; changing the fields
// means changing those flags too.
struct MarkerVertex {
    float x, y, z;
    uint32_t color;
};
constexpr uint32_t kMarkerFvf = FVF_XYZ | FVF_DIFFUSE;

// Already-transformed vertex: x and y in viewport pixels, a depth and rhw, so no world or view
// matrix applies.
struct ScreenLineVertex {
    float x, y, z, rhw;
    uint32_t color;
};

// Nine bands of 20 degrees run from latitude -90 to +90 and ten sectors of 36 degrees go round the
// full circle; each cell is two triangles, 180 triangles or 540 vertices.
constexpr int kSphereBands = 9;
constexpr int kSphereSectors = 10;
constexpr int kSphereTriangles = kSphereBands * kSphereSectors * 2;
// Ten degrees per segment and two vertices per segment: 72 vertices in the line list.
constexpr int kCircleSegments = 36;

} // namespace

EditorMarkers& GetEditorMarkers()
{
    static EditorMarkers markers;
    return markers;
}

// A static object outlives the device: its owner releases the buffers while the device exists.
EditorMarkers::~EditorMarkers() = default;

GfxDevice* EditorMarkers::Ready()
{
    // The buffers belong to the device they were made on; a new device gets new ones.
    RenderDevice& rd = GetRenderDevice();
    // The serial catches a new device even when it sits at the same address as the old one.
    if (rd.Device() != builtFor || rd.deviceSerial != builtSerial)
        Build();
    return rd.Device();
}

void EditorMarkers::Build()
{
    // Releasing first keeps a rebuild from leaking the previous buffers.
    Release();
    GfxDevice* device = GetRenderDevice().Device();
    if (!device)
        return;
    // Recorded before the buffers are made, so a failed creation is not retried on every draw; the
    // draws then find a null buffer and return.
    builtFor = device;
    builtSerial = GetRenderDevice().deviceSerial;
    if (Succeeded(device->CreateVertexBuffer(kSphereTriangles * 3 * sizeof(MarkerVertex), 0, kMarkerFvf, POOL_MANAGED,
                                             &sphere))) {
        void* data = nullptr;
        if (Succeeded(sphere->Lock(0, 0, &data, 0))) {
            auto* v = static_cast<MarkerVertex*>(data);
            const float rad = 0.017453292f;
            auto point = [&](int band, int sector) {
                float lat = (-90.0f + 20.0f * float(band)) * rad;
                float lon = 36.0f * float(sector) * rad;
                float nx = std::cos(lat) * std::cos(lon), ny = std::sin(lat), nz = std::cos(lat) * std::sin(lon);
                // Grey from the normal against (1,1,1)/2, clamped at 0 and mapped to 125..250:
                // straight up (0,1,0) gives (0.5 + 1) * 0.5 * 250 = 187, a back face gives 125.
                int g = int((std::max(0.0f, (nx + ny + nz) / 2.0f) + 1.0f) * 0.5f * 250.0f);
                // Multiplying by 0x010101 copies the grey into red, green and blue under full
                // alpha.
                return MarkerVertex{nx, ny, nz, 0xFF000000u + uint32_t(g) * 0x010101u};
            };
            // Clockwise seen from outside, the front-face winding of the default cull mode.
            for (int b = 0; b < kSphereBands; ++b)
                for (int s = 0; s < kSphereSectors; ++s) {
                    // Sector s + 1 reaches 360 degrees at s = 9, the same point as sector 0, which
                    // closes the band.
                    MarkerVertex a = point(b, s), c = point(b, s + 1), d = point(b + 1, s), e = point(b + 1, s + 1);
                    *v++ = a;
                    *v++ = d;
                    *v++ = c;
                    *v++ = c;
                    *v++ = d;
                    *v++ = e;
                }
            sphere->Unlock();
        }
    }
    device->CreateVertexBuffer(kCircleSegments * 2 * sizeof(MarkerVertex), USAGE_DYNAMIC, kMarkerFvf, POOL_MANAGED,
                               &circle);
}

void EditorMarkers::Release()
{
    builtFor = nullptr;
    SafeRelease(sphere);
    SafeRelease(circle);
}

void EditorMarkers::DrawMarkerSphere(float x, float y, float z, float scale, Color color)
{
    GfxDevice* device = Ready();
    if (!device || !sphere)
        return;
    Matrix previous = GetRenderDevice().GetWorld();
    Matrix world;
    // Scale on the diagonal and the position in the fourth row turn the unit sphere into one of
    // radius scale centred on (x, y, z).
    world._11 = world._22 = world._33 = scale;
    world._41 = x;
    world._42 = y;
    world._43 = z;
    GetRenderDevice().SetWorld(world);
    device->SetTexture(0, nullptr);
    // The texture factor times the vertex grey gives colour and alpha, and blending lets a
    // translucent colour show through.
    device->SetRenderState(RS_TEXTUREFACTOR, color);
    device->SetTextureStageState(0, TSS_COLORARG1, TA_TFACTOR);
    device->SetTextureStageState(0, TSS_COLORARG2, TA_DIFFUSE);
    device->SetTextureStageState(0, TSS_COLOROP, TOP_MODULATE);
    device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TFACTOR);
    device->SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
    device->SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
    device->SetRenderState(RS_ALPHABLENDENABLE, 1);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    device->SetFVF(kMarkerFvf);
    device->SetStreamSource(0, sphere, 0, sizeof(MarkerVertex));
    device->DrawPrimitive(PT_TRIANGLELIST, 0, kSphereTriangles);
    // Stage 0 goes back to the texture argument and blending off; the destination blend is left at
    // BLEND_ONE.
    device->SetTextureStageState(0, TSS_COLORARG1, TA_TEXTURE);
    device->SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
    device->SetRenderState(RS_ALPHABLENDENABLE, 0);
    device->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    device->SetRenderState(RS_DESTBLEND, BLEND_ONE);
    GetRenderDevice().SetWorld(previous);
}

void EditorMarkers::DrawRangeCircle(float x, float y, float z, float radius, int plane, Color nearColor,
                                   Color farColor, bool shadeByDepth)
{
    GfxDevice* device = Ready();
    if (!device || !circle)
        return;
    Matrix view = GetRenderDevice().GetView();
    // The third column gives view-space depth for a row vector; smaller means nearer the camera.
    auto viewZ = [&](float px, float py, float pz) { return px * view._13 + py * view._23 + pz * view._33 + view._43; };
    float centreZ = viewZ(x, y, z);
    // (cos a + sin a, cos a - sin a) has length √2, so 0.7 * radius * √2 ≈ 0.99 * radius; at a = 0
    // both offsets are 0.7 * radius.
    const float r = 0.7f * radius;
    auto point = [&](int k, float& px, float& py, float& pz) {
        float a = float(k) * 10.0f * 0.017453292f;
        float u = (std::cos(a) + std::sin(a)) * r, v = (std::cos(a) - std::sin(a)) * r;
        px = x;
        py = y;
        pz = z;
        // Plane 0 draws in y–z, 1 in x–z, any other value in x–y.
        if (plane == 0) {
            py += u;
            pz += v;
        } else if (plane == 1) {
            px += u;
            pz += v;
        } else {
            px += u;
            py += v;
        }
    };
    void* data = nullptr;
    // Discard: every call rewrites the whole buffer.
    if (Failed(circle->Lock(0, 0, &data, LOCK_DISCARD)))
        return;
    auto* v = static_cast<MarkerVertex*>(data);
    for (int k = 0; k < kCircleSegments; ++k) {
        MarkerVertex a{}, b{};
        point(k, a.x, a.y, a.z);
        point(k + 1, b.x, b.y, b.z);
        // A segment takes the near colour when either end lies nearer than the centre; without
        // shadeByDepth every segment takes farColor.
        bool nearer = shadeByDepth && (viewZ(a.x, a.y, a.z) < centreZ || viewZ(b.x, b.y, b.z) < centreZ);
        a.color = b.color = nearer ? nearColor : farColor;
        *v++ = a;
        *v++ = b;
    }
    circle->Unlock();
    Matrix previous = GetRenderDevice().GetWorld();
    // The vertices already hold world positions, so the world matrix is identity.
    GetRenderDevice().SetWorld(Matrix());
    device->SetTexture(0, nullptr);
    device->SetRenderState(RS_LIGHTING, 0);
    // Drawn through any geometry in front of it, then the depth test goes back to less-or-equal;
    // lighting stays off.
    device->SetRenderState(RS_ZFUNC, CMP_ALWAYS);
    device->SetFVF(kMarkerFvf);
    device->SetStreamSource(0, circle, 0, sizeof(MarkerVertex));
    device->DrawPrimitive(PT_LINELIST, 0, kCircleSegments);
    device->SetRenderState(RS_ZFUNC, CMP_LESSEQUAL);
    GetRenderDevice().SetWorld(previous);
}

void EditorMarkers::DrawScreenLine(float x0, float y0, float x1, float y1, Color color)
{
    GfxDevice* device = GetRenderDevice().Device();
    if (!device)
        return;
    Viewport vp = GetRenderDevice().GetViewport();
    // x0 and y0 are fractions of the viewport: 0.5 across a 640-wide viewport lands at vp.x + 320.
    ScreenLineVertex v[2] = {
        {float(vp.x) + float(vp.width) * x0, float(vp.y) + float(vp.height) * y0, 0.99f, 0.5f, color},
        {float(vp.x) + float(vp.width) * x1, float(vp.y) + float(vp.height) * y1, 0.99f, 0.5f, color},
    };
    device->SetTexture(0, nullptr);
    device->SetFVF(FVF_XYZRHW | FVF_DIFFUSE);
    device->DrawPrimitiveUP(PT_LINELIST, 1, v, sizeof(ScreenLineVertex));
}

} // namespace voxra
