// The PointLight node type: descriptor record, colour and radius, editor icon and range circles.
#include "nodes/TNode_PointLight.h"

#include "platform/Gfx.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"

#include <cmath>

namespace voxra {

namespace {

// Editor range circles: 36 segments of 10 degrees in one axis plane (0 y-z, 1 x-z, 2 x-y).
void DrawRangeCircle(const Vector3& centre, float radius, int plane, Color color)
{
    RenderDevice& device = GetRenderDevice();
    platform::GfxDevice* gfx = device.Device();
    // Without a graphics device the circle is simply not drawn.
    if (!gfx)
        return;
    struct LineVertex {
        float x, y, z;
        uint32_t color;
    };
    // 72 vertices make 36 line-list segments, two per segment.
    LineVertex v[72];
    for (int i = 0; i < 72; ++i) {
        // (i + 1) / 2 gives 0,1,1,2,2,…,35,36, so each pair is two neighbouring points. Vertices 0
        // and 1 lie at 0 and 10 degrees, and vertices 70 and 71 at 350 and 360, which closes the
        // circle.
        float a = float((i + 1) / 2) * 10.0f * kDegToRad;
        float p = std::cos(a) * radius, q = std::sin(a) * radius;
        // The plane index picks which axis stays zero: 0 keeps x, 1 keeps y, 2 keeps z.
        Vector3 o = plane == 0 ? Vector3{0.0f, p, q} : plane == 1 ? Vector3{p, 0.0f, q} : Vector3{p, q, 0.0f};
        v[i] = {centre.x + o.x, centre.y + o.y, centre.z + o.z, color};
    }
    // The vertices are already in world space, so the world matrix is set to identity for this
    // draw. It is restored afterwards so later draws keep their own transform.
    Matrix saved = device.GetWorld();
    device.SetWorld(Matrix());
    // Shaders and texture are unset, so the lines take only their vertex colour.
    GetShaderManager().SetShaders(nullptr, nullptr);
    gfx->SetTexture(0, nullptr);
    gfx->SetFVF(platform::FVF_XYZ | platform::FVF_DIFFUSE);
    gfx->DrawPrimitiveUP(platform::PT_LINELIST, 36, v, sizeof(LineVertex));
    device.SetWorld(saved);
}

} // namespace

// The four Prop entries bind Radius and the colour channels to their saved names and panel
// controls. drawnWhenRunning is false, so the icon and circles are editor-only.
TNode_PointLight_Desc::TNode_PointLight_Desc()
    : NodeType({.typeName = "PointLight",
                .listKind = kListGeomObj,
                .category = "Lighting",
                .label = "Point",
                .guiFile = "Data\\Editor\\Node GUI\\PointLight_GUI.txt",
                .copyable = true,
                .drawnWhenRunning = false,
                .hasPosition = true,
                .hasScale = false,
                .drawPriority = DrawPriority::World,
                .typeGroup = GroupName::PointLight},
               {Prop<&TNode_PointLight::Radius>("Radius", "IDPL_Radius"), Prop<&TNode_PointLight::R>("R", "IDPL_R"),
                Prop<&TNode_PointLight::G>("G", "IDPL_G"), Prop<&TNode_PointLight::B>("B", "IDPL_B")})
{
}

void TNode_PointLight::Init()
{
    KitNode::Init();
    icon.Load("Lamp.EMD");
    position = {0.0f, 0.0f, 0.0f};
    scale = {1.0f, 1.0f, 1.0f};
    // Update drains this count in one call, rebuilding the icon once per unit.
    dirtyCount = 2;
}

void TNode_PointLight::Update(float)
{
    while (dirtyCount > 0) {
        --dirtyCount;
        icon.Rebuild(*this, false);
    }
}

void TNode_PointLight::Render()
{
    icon.Draw(*this);
    // Range circles appear only for a selected light, one per axis plane, at the light's radius.
    if (selected) {
        for (int plane = 0; plane < 3; ++plane)
            DrawRangeCircle(position, Radius, plane, 0x0FFFFF00u);
    }
}

} // namespace voxra
