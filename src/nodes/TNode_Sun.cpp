// The Sun node type: the sun lies at a fixed distance from the camera in the direction the
// node's rotation turns (0, 1, 0) to; it draws a corona there and flare sprites along the line
// through the screen centre, faded by occlusion queries of its icon drawn large at that place.
#include "nodes/TNode_Sun.h"

#include "render/BufferPool.h"
#include "render/Mesh.h"
#include "render/RenderDevice.h"
#include "render/Screen2D.h"
#include "render/ShaderManager.h"
#include "scene/EditedTransform.h"
#include "scene/Scene.h"

#include <cmath>

namespace voxra {

using namespace platform;

namespace {

// Degrees per radian.
constexpr float kRadToDeg = 57.29578f;
constexpr const char* kSunFolder = "Data/Textures/Sun/";
// Slot 0 is the corona; flare elements pick slots 1 to 3, and the last two slots load the same
// file.
constexpr const char* kTextureNames[TNode_Sun::kTextures] = {"corona.tga", "coronacircle.tga", "coronaringa.tga",
                                                             "coronaringa.tga"};
// Fields are position along the sun-centre line, texture slot, size, then r, g, b; Init copies
// these into every new sun.
const SunFlareElement kElements[TNode_Sun::kMaxElements] = {
    {-0.75f, 3, 0.12f, 50, 30, 5},  {-0.25f, 2, 0.17f, 128, 50, 50}, {0.05f, 1, 0.21f, 64, 25, 25},
    {0.5f, 2, 0.17f, 128, 50, 50},  {0.65f, 3, 0.12f, 60, 30, 60},   {0.95f, 1, 0.15f, 50, 20, 35},
};

// Turns a scaled colour into a 0 to 255 channel, truncating. Negative values and NaN give 0. For
// example, 230 * 0.5 gives 115.
uint32_t Channel(float value)
{
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255u : uint32_t(value);
}

} // namespace

TNode_Sun_Desc::TNode_Sun_Desc()
    : NodeType({.typeName = "Sun",
                .listKind = kListGeomObj,
                .category = "Enviroment",
                .label = "Sun",
                .guiFile = "Data\\Editor\\Node GUI\\Sun_GUI.txt",
                .copyable = true,
                .drawnWhenRunning = true,
                .hasPosition = true,
                .hasScale = false,
                .drawPriority = DrawPriority::Sun,
                .typeGroup = GroupName::Sun})
{
}

// After the base copy, the colour that SaveProperties writes itself is copied too.
TNode* TNode_Sun_Desc::Clone(const TNode& source) const
{
    TNode* copy = NodeType::Clone(source);
    auto* from = dynamic_cast<const TNode_Sun*>(&source);
    auto* to = dynamic_cast<TNode_Sun*>(copy);
    if (from && to) {
        to->R = from->R;
        to->G = from->G;
        to->B = from->B;
    }
    return copy;
}

// Every call resets the flare elements to the defaults in kElements and colour to 0.2 grey.
void TNode_Sun::Init()
{
    KitNode::Init();
    queries.Create();
    queries.queryIndex = 0;
    icon.Load("arrow.EMD");
    R = G = B = 0.2f;
    dirtyCount = 2;
    CreateScreenBuffer(quadBuffer, 4);
    for (int i = 0; i < kTextures; ++i)
        textures[i] = GetTextureManager().LoadTexture(kTextureNames[i], kSunFolder);
    elementCount = kMaxElements;
    for (int i = 0; i < kMaxElements; ++i)
        elements[i] = kElements[i];
}

// The rotation block is written first, then R, G, B.
void TNode_Sun::SaveProperties(XmlWriter& writer)
{
    nodeshared::WriteRotationBlock(writer, rotation);
    writer.WriteFloat(5, "R", R);
    writer.WriteFloat(5, "G", G);
    writer.WriteFloat(5, "B", B);
}

void TNode_Sun::LoadProperties(const TiXmlElement& properties)
{
    nodeshared::ReadRotationBlock(properties, rotation);
    ReadFloat(properties, "R", R);
    ReadFloat(properties, "G", G);
    ReadFloat(properties, "B", B);
    // The next Update rebuilds the icon for the loaded rotation.
    dirtyCount = 2;
}

// All pending rebuilds run in one call, so dirtyCount is 0 afterwards.
void TNode_Sun::Update(float)
{
    while (dirtyCount > 0) {
        --dirtyCount;
        icon.Rebuild(*this, true);
    }
}

// Does nothing without an edit context. Otherwise it copies the gizmo's transform and rebuilds the
// icon at once through Update.
void TNode_Sun::PullEditorTransform()
{
    if (!editContext)
        return;
    position = editContext->position;
    rotation = editContext->rotation;
    dirtyCount = 1;
    Update(0.0f);
}

void TNode_Sun::Release()
{
    KitNode::Release();
    queries.Release();
}

// atan2 of the distance from the z axis against z. Point (0, 0, 1) gives 0, (1, 0, 0) gives 90 and
// (0, 0, -1) gives 180.
float TNode_Sun::AngleFromViewAxis(const Vector3& v)
{
    return std::atan2(std::sqrt(v.x * v.x + v.y * v.y), v.z) * kRadToDeg;
}

// With the defaults, angle 0 gives 0.35 + 0.75 = 1.1 and angle 11 gives 0.35 + 0.5 * 0.75 = 0.725.
// Angles from 22 to 35 give 0.35, and above 35 or NaN give 0.
float TNode_Sun::CoronaSize(float angle) const
{
    if (!(angle >= 0.0f) || angle > visibleAngle)
        return 0.0f;
    float s = coronaBase;
    if (angle < growthAngle && growthAngle > 0.0f)
        s += (growthAngle - angle) / growthAngle * coronaGrowth;
    return s;
}

// r cos phi and r sin phi equal dx and dy, so cx = 0.5 - dx * position. A sun at (0.7, 0.5) with
// position 0.5 gives (0.4, 0.5); position -1 lands on the sun itself.
void TNode_Sun::ElementCentre(float sx, float sy, float position, float& cx, float& cy)
{
    float dx = sx - 0.5f, dy = sy - 0.5f;
    // atan2 rather than atan(dy / dx): a sun at the exact centre has no direction, not a NaN.
    float phi = std::atan2(dy, dx);
    float r = std::sqrt(dx * dx + dy * dy);
    cx = 0.5f - r * std::cos(phi) * position;
    cy = 0.5f - r * std::sin(phi) * position;
}

void TNode_Sun::Render()
{
    RenderDevice& device = GetRenderDevice();
    // The icon is drawn only in the editor.
    if (!IsSceneRunning())
        icon.Draw(*this);

    // The sun direction is the node rotation applied to (0, 1, 0), scaled to kSunDistance.
    const Vector3 offset = Vec3TransformNormal({0.0f, 1.0f, 0.0f}, rotation) * kSunDistance;
    Matrix turnOnly = device.GetView();
    turnOnly._41 = turnOnly._42 = turnOnly._43 = 0.0f;
    const Matrix m = device.GetWorld() * turnOnly;
    const Vector3 viewSpace = Vec3TransformCoord(offset, m);
    sunAngle = AngleFromViewAxis(viewSpace);
    const float corona = CoronaSize(sunAngle);
    // Past visibleAngle nothing is queried or drawn.
    if (corona <= 0.0f)
        return;

    Mesh* mesh = GetMeshManager().GetMesh(icon.mesh.index);
    // Without queries or a mesh the sun counts as fully visible.
    visibility = 1.0f;
    if (queries.Available() && mesh) {
        // The icon is drawn at 25 times scale where the sun sits, and the query's result becomes
        // the visibility.
        mesh->SetScale(25.0f, 25.0f, 25.0f);
        mesh->SetPosition(SceneCamera.xc + offset.x, SceneCamera.yc + offset.y, SceneCamera.zc + offset.z);
        GetShaderManager().SetShaders(nullptr, nullptr);
        visibility = queries.Measure([mesh] { mesh->Render(); });
    }

    const Vector4 clip = Vec3Transform(offset, m * device.GetProjection());
    // A zero w cannot be projected, so nothing is drawn.
    if (!(clip.w != 0.0f))
        return;
    // Maps clip space to 0..1 with a top-left origin; clip x/w of 0 gives 0.5.
    const float sx = (clip.x / clip.w + 1.0f) / 2.0f;
    const float sy = (1.0f - clip.y / clip.w) / 2.0f;

    GetShaderManager().SetShaders(nullptr, nullptr);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    device.SetRenderState(RS_ZENABLE, 0);
    TextureManager& textureManager = GetTextureManager();
    // Flares fade through alpha, while the corona keeps alpha 255 and has its RGB scaled.
    const uint32_t v255 = Channel(255.0f * visibility);
    const Color coronaArgb = 0xFF000000u | (Channel(float(coronaColour[0]) * visibility) << 16) |
                             (Channel(float(coronaColour[1]) * visibility) << 8) |
                             Channel(float(coronaColour[2]) * visibility);
    // The quad is 0.75 of its height wide, centred on the sun. A corona of 1.1 spans 0.825 by 1.1.
    WriteQuad(quadBuffer, sx - 0.375f * corona, sy - 0.5f * corona, 0.75f * corona, corona, coronaArgb, 0.0f, 0.0f,
              1.0f, 1.0f);
    textureManager.Bind(0, textures[0].index);
    DrawQuad(quadBuffer);
    // Bounded by both counts, so an oversized elementCount cannot read past the array.
    for (int i = 0; i < elementCount && i < kMaxElements; ++i) {
        const SunFlareElement& e = elements[i];
        float cx, cy;
        ElementCentre(sx, sy, e.position, cx, cy);
        const Color argb = (v255 << 24) | (uint32_t(e.r & 0xFF) << 16) | (uint32_t(e.g & 0xFF) << 8) | uint32_t(e.b & 0xFF);
        WriteQuad(quadBuffer, cx - 0.375f * e.size, cy - 0.5f * e.size, 0.75f * e.size, e.size, argb, 0.0f, 0.0f, 1.0f,
                  1.0f);
        // An out-of-range texture index falls back to the corona texture.
        int t = e.texture >= 0 && e.texture < kTextures ? e.texture : 0;
        textureManager.Bind(0, textures[t].index);
        DrawQuad(quadBuffer);
    }
    // Fixed values are set here, not the states in force before Render.
    device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    device.SetRenderState(RS_ZENABLE, 1);
}

} // namespace voxra
