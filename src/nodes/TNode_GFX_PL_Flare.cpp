// The PtL Flare modifier: a glow quad facing the camera at its point light, dimmed by how much
// of a small sphere at the light the occlusion queries found visible in the previous frame.
#include "nodes/TNode_GFX_PL_Flare.h"

#include "core/Text.h"
#include "nodes/NodeShared.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"

namespace voxra {

using namespace platform;

// TexName and Size go through the property table, tied to their editor controls, and the modifier
// attaches only to point lights.
TNode_GFX_PL_Flare_Desc::TNode_GFX_PL_Flare_Desc()
    : GfxType({.typeName = "PtL Flare",
               .guiFile = "Data\\Editor\\Node GUI\\GFX_PL_Flare_GUI.txt",
               .drawPriority = DrawPriority::Particles},
              {Prop<&TNode_GFX_PL_Flare::TexName>("TexName", "IDPLF_Load"),
               Prop<&TNode_GFX_PL_Flare::Size>("Size", "IDPLF_Size")})
{
    AddAttachableType("PointLight");
}

// TexName is set before LoadFlareTexture so the texture loaded matches the saved name.
void TNode_GFX_PL_Flare::AttachTo(TNode& node)
{
    KitGfx::AttachTo(node);
    queries.queryIndex = 0;
    Size = 3.0f;
    queries.Create();
    // Each row is x, y, u, v for two triangles covering the square -1..1, with v = 1 at the bottom
    // edge. Every normal is (0, 0, 1).
    const float corners[6][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0}};
    for (int i = 0; i < 6; ++i)
        quadTemplate[i] = {corners[i][0], corners[i][1], 0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, corners[i][2], corners[i][3]};
    GetBufferPool().CreateVertexBuffer(vertexBuffer, FormatLit, 6);
    CopyName(TexName, "particle.jpg");
    LoadFlareTexture();
    occlusionMesh = GetMeshManager().LoadMesh("Sphere.emd", "Data/Editor/Meshes/");
}

void TNode_GFX_PL_Flare::LoadFlareTexture()
{
    texture = nodeshared::IsPlainResourceName(TexName) ? GetTextureManager().LoadTexture(TexName, "Data/Textures/")
                                                       : TextureRef{};
}

// The table has already filled TexName, so only the texture needs reloading.
void TNode_GFX_PL_Flare::LoadProperties(const TiXmlElement&)
{
    // TexName and Size came through the property table.
    LoadFlareTexture();
}

void TNode_GFX_PL_Flare::Release()
{
    KitGfx::Release();
    queries.Release();
}

void TNode_GFX_PL_Flare::Render()
{
    if (!owner)
        return;
    RenderDevice& device = GetRenderDevice();
    const Vector3 light = owner->position;

    Mesh* sphere = GetMeshManager().GetMesh(occlusionMesh.index);
    // Without query support or the sphere mesh, the flare is drawn at full strength.
    if (queries.Available() && sphere) {
        sphere->SetPosition(light.x, light.y, light.z);
        sphere->SetScale(1.0f, 1.0f, 1.0f);
        GetShaderManager().SetShaders(nullptr, nullptr);
        visibility = queries.Measure([sphere] { sphere->Render(); });
    } else {
        visibility = 1.0f;
    }

    Matrix view = device.GetView();
    // The light in the camera's plane has no side to face.
    if (light.x * view._13 + light.y * view._23 + light.z * view._33 + view._43 == 0.0f)
        return;
    // The view with its translation removed is inverted to get camera-to-world rotation, so the
    // quad's x and y axes lie along the screen's.
    Matrix orientation = view;
    orientation._41 = orientation._42 = orientation._43 = 0.0f;
    Matrix inverse;
    if (!MatrixInverse(inverse, orientation))
        return;
    // The template spans -1..1, so a half-size scale makes the edge equal Size; Size 3 puts the
    // corners at ±1.5.
    Matrix m = MatrixScaling(Size * 0.5f, Size * 0.5f, 1.0f) * inverse;

    BufferPool& pool = GetBufferPool();
    auto* v = static_cast<VertexLit*>(pool.LockVertices(vertexBuffer));
    if (!v)
        return;
    // The visibility goes into all four channels. For example, 0.5 gives 127, so the colour is
    // 0x7F7F7F7F.
    uint32_t c = uint32_t(visibility * 255.0f) & 0xFFu;
    uint32_t colour = (c << 24) | (c << 16) | (c << 8) | c;
    for (int i = 0; i < 6; ++i) {
        const VertexLit& t = quadTemplate[i];
        // Vertices end up in world space around the light, which is why the world matrix is set to
        // identity for the draw.
        Vector3 p = Vec3TransformCoord({t.x, t.y, t.z}, m) + light;
        Vector3 n = Vec3TransformNormal({t.nx, t.ny, t.nz}, m);
        v[i] = {p.x, p.y, p.z, n.x, n.y, n.z, colour, t.u, t.v};
    }
    pool.UnlockVertices(vertexBuffer);

    Matrix savedWorld = device.GetWorld();
    device.SetWorld(Matrix());
    GetShaderManager().SetShaders(nullptr, nullptr);
    pool.BindVertices(0, vertexBuffer);
    // Depth writes are off so the glow hides nothing behind it, while depth testing keeps its
    // current setting.
    device.SetRenderState(RS_ZWRITEENABLE, 0);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GetTextureManager().Bind(0, texture.index);
    // The six vertices make two triangles.
    device.DrawPrimitive(PT_TRIANGLELIST, 0, 2);
    device.SetRenderState(RS_ZWRITEENABLE, 1);
    device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    device.SetWorld(savedWorld);
}

} // namespace voxra
