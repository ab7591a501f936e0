// The SkyBox node type: a 2000 x 1500 x 2000 box of six textured faces drawn around the camera
// with the view's translation cleared, so the box turns with the camera but never comes nearer.
#include "nodes/TNode_SkyBox.h"

#include "core/Text.h"
#include "nodes/NodeShared.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"
#include "scene/SceneFile.h"
#include "scene/TypeGroups.h"

#include <tinyxml.h>

#include <cstring>

namespace voxra {

using namespace platform;

namespace {

// Folder that SetSide passes to LoadTexture together with each side's file name.
constexpr const char* kSkyFolder = "Data\\Textures\\SkyBox\\";
// Texture coordinates stop short of the edges so neighbouring faces do not bleed at the seams.
constexpr float kLo = 0.0025f, kHi = 0.9975f;

// Only position and texture coordinate are stored; Init adds the face normal and an opaque white
// colour when it fills the lit-format buffer.
struct SkyVertex {
    float x, y, z, u, v;
};

// Six faces of two triangles: z = +1000, z = -1000, x = -1000, x = +1000, y = +750, y = -750.
const SkyVertex kBox[36] = {
    {-1000, -750, 1000, kHi, kHi},  {-1000, 750, 1000, kHi, kLo},   {1000, 750, 1000, kLo, kLo},
    {1000, 750, 1000, kLo, kLo},    {1000, -750, 1000, kLo, kHi},   {-1000, -750, 1000, kHi, kHi},
    {-1000, 750, -1000, kLo, kLo},  {-1000, -750, -1000, kLo, kHi}, {1000, 750, -1000, kHi, kLo},
    {1000, -750, -1000, kHi, kHi},  {1000, 750, -1000, kHi, kLo},   {-1000, -750, -1000, kLo, kHi},
    {-1000, -750, -1000, kHi, kHi}, {-1000, 750, -1000, kHi, kLo},  {-1000, 750, 1000, kLo, kLo},
    {-1000, 750, 1000, kLo, kLo},   {-1000, -750, 1000, kLo, kHi},  {-1000, -750, -1000, kHi, kHi},
    {1000, 750, -1000, kLo, kLo},   {1000, -750, -1000, kLo, kHi},  {1000, 750, 1000, kHi, kLo},
    {1000, 750, 1000, kHi, kLo},    {1000, -750, -1000, kLo, kHi},  {1000, -750, 1000, kHi, kHi},
    {-1000, 750, -1000, kLo, kLo},  {1000, 750, -1000, kLo, kHi},   {1000, 750, 1000, kHi, kHi},
    {1000, 750, 1000, kHi, kHi},    {-1000, 750, 1000, kHi, kLo},   {-1000, 750, -1000, kLo, kLo},
    {1000, -750, -1000, kHi, kHi},  {-1000, -750, -1000, kLo, kHi}, {1000, -750, 1000, kHi, kLo},
    {1000, -750, 1000, kHi, kLo},   {-1000, -750, -1000, kLo, kHi}, {-1000, -750, 1000, kLo, kLo},
};
// One normal per face of kBox in the same order; Init picks the entry by vertex index / 6.
const Vector3 kFaceNormals[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, -1, 0}};

} // namespace

// Indexed by side; FirstVertex maps a side to its face in kBox.
const char* const TNode_SkyBox::kSideNames[kSides] = {"Front Side", "Back Side", "Right Side",
                                                       "Left Side",  "Up Side",   "Down Side"};

// There is no position or scale: Render centres the box on the camera whatever the node's
// transform.
TNode_SkyBox_Desc::TNode_SkyBox_Desc()
    : NodeType({.typeName = "SkyBox",
                .listKind = kListGeomObj,
                .category = "Enviroment",
                .label = "SkyBox",
                .guiFile = "Data\\Editor\\Node GUI\\SkyBox_GUI.txt",
                .copyable = true,
                .drawnWhenRunning = true,
                .hasPosition = false,
                .hasScale = false,
                .drawPriority = DrawPriority::SkyBox,
                .typeGroup = GroupName::SkyBox,
                .showBounds = false})
{
}

// The base copy is returned unchanged if either cast fails. Otherwise each side's file name and
// texture reference are copied, along with the editor's selected side.
TNode* TNode_SkyBox_Desc::Clone(const TNode& source) const
{
    TNode* copy = NodeType::Clone(source);
    auto* from = dynamic_cast<const TNode_SkyBox*>(&source);
    auto* to = dynamic_cast<TNode_SkyBox*>(copy);
    if (from && to) {
        for (int i = 0; i < TNode_SkyBox::kSides; ++i)
            to->sides[i] = from->sides[i];
        to->selectedSide = from->selectedSide;
    }
    return copy;
}

// Out-of-range sides fall back to 0, the front face. For example, side 2 (Right) gives 18, which
// is kBox entries 18 to 23, the x = +1000 face. Side 3 (Left) gives 12, the x = -1000 face.
int TNode_SkyBox::FirstVertex(int side)
{
    // Sides 2 and 3 (right, left) draw the x = +1000 and x = -1000 faces.
    static const int kFirst[kSides] = {0, 6, 18, 12, 24, 30};
    return side >= 0 && side < kSides ? kFirst[side] : 0;
}

void TNode_SkyBox::Init()
{
    KitNode::Init();
    showBounds = false;
    dirtyCount = 2;
    selectedSide = 0;
    BufferPool& pool = GetBufferPool();
    // If creation fails the buffer stays invalid and Render draws nothing.
    if (!pool.CreateVertexBuffer(vertexBuffer, FormatLit, 36))
        return;
    // A null lock leaves the buffer unfilled and skips the unlock.
    if (auto* v = static_cast<VertexLit*>(pool.LockVertices(vertexBuffer))) {
        for (int i = 0; i < 36; ++i) {
            const SkyVertex& s = kBox[i];
            const Vector3& n = kFaceNormals[i / 6];
            // Vertices 0 to 5 take normal 0, 6 to 11 normal 1, and so on.
            v[i] = {s.x, s.y, s.z, n.x, n.y, n.z, 0xFFFFFFFFu, s.u, s.v};
        }
        pool.UnlockVertices(vertexBuffer);
    }
}

void TNode_SkyBox::SetSide(int side, const char* fileName)
{
    // Out-of-range sides are ignored entirely.
    if (side < 0 || side >= kSides)
        return;
    SkyBoxSide& s = sides[side];
    // A null name is stored as an empty string.
    CopyName(s.fileName, fileName ? fileName : "");
    // An unset side keeps its placeholder text in the file; it names no texture to look for.
    if (std::strcmp(s.fileName, kSkySideNotLoaded) == 0 || !nodeshared::IsPlainResourceName(s.fileName))
        s.texture = TextureRef{};
    else
        s.texture = GetTextureManager().LoadTexture(s.fileName, kSkyFolder);
}

// All six sides are written in side order, unset ones as their placeholder text, so LoadProperties
// reads them back into the same slots.
void TNode_SkyBox::SaveProperties(XmlWriter& writer)
{
    for (const SkyBoxSide& s : sides)
        writer.WriteText(5, "Side", s.fileName);
}

void TNode_SkyBox::LoadProperties(const TiXmlElement& properties)
{
    // Side elements in document order fill sides 0 onwards; missing ones leave the rest.
    int side = 0;
    // At most six sides are filled. A Side element without a val attribute is skipped without
    // using up a side, so the next one with a value takes that slot.
    for (const TiXmlElement* e = properties.FirstChildElement("Side"); e && side < kSides;
         e = e->NextSiblingElement("Side")) {
        const char* value = e->Attribute("val");
        if (value)
            SetSide(side++, value);
    }
}

void TNode_SkyBox::Render()
{
    RenderDevice& device = GetRenderDevice();
    BufferPool& pool = GetBufferPool();
    if (!pool.IsValidVertexBuffer(vertexBuffer))
        return;
    // This copy is kept so the camera's full view can be restored after drawing.
    const Matrix view = device.GetView();
    Matrix turnOnly = view;
    // Clearing the translation row leaves only the rotation, so the box stays centred on the
    // camera as it moves.
    turnOnly._41 = turnOnly._42 = turnOnly._43 = 0.0f;
    turnOnly._44 = 1.0f;
    device.SetView(turnOnly);
    const Matrix savedWorld = device.GetWorld();
    // An identity world draws the box in kBox's own coordinates.
    device.SetWorld(Matrix());
    GetShaderManager().SetShaders(nullptr, nullptr);
    pool.BindVertices(0, vertexBuffer);
    // With depth testing off the box, despite its 1000-unit size, never hides anything drawn after
    // it.
    device.SetRenderState(RS_ZENABLE, 0);
    TextureManager& textures = GetTextureManager();
    for (int side = 0; side < kSides; ++side) {
        textures.Bind(0, sides[side].texture.index);
        // Two triangles, the six vertices starting at this side's first vertex.
        device.DrawPrimitive(PT_TRIANGLELIST, uint32_t(FirstVertex(side)), 2);
    }
    // View, world and depth testing are restored so later nodes draw normally.
    device.SetView(view);
    device.SetWorld(savedWorld);
    device.SetRenderState(RS_ZENABLE, 1);
}

} // namespace voxra
