// The BillBoards node type: squares that always face the camera, written into one buffer and
// drawn with one texture in one call, with an overall strength that fades on command.
#include "nodes/TNode_BillBoards.h"

#include "core/Text.h"
#include "nodes/NodeShared.h"
#include "render/RenderDevice.h"
#include "render/ShaderManager.h"
#include "scene/EditedTransform.h"
#include "scene/Scene.h"

#include <tinyxml.h>

#include <cmath>

namespace voxra {

using namespace platform;

// Only TexName and init_overall_power go through the property table. The squares themselves are
// written by SaveProperties. Since drawnWhenRunning is true, the squares still show while the
// scene plays.
TNode_BillBoards_Desc::TNode_BillBoards_Desc()
    : NodeType({.typeName = "BillBoards",
                .listKind = kListGeomObj,
                .category = "Geometry",
                .label = "BillBoards",
                .guiFile = "Data\\Editor\\Node GUI\\BillBoards_GUI.txt",
                .copyable = false,
                .drawnWhenRunning = true,
                .hasPosition = false,
                .hasScale = false,
                .drawPriority = DrawPriority::Decals},
               {Prop<&TNode_BillBoards::TexName>("TexName", "IDBBS_Load"),
                Prop<&TNode_BillBoards::init_overall_power>("init_overall_power", "IDBBS_Alpha")})
{
}

// The base clone gives a node with the table properties. The squares, texture, template and fade
// state are then copied field by field, and ResizeBuffer sizes the copy's buffer for its squares.
// If the source or the copy is another type, the copy is returned as the base made it.
TNode* TNode_BillBoards_Desc::Clone(const TNode& source) const
{
    TNode* copy = NodeType::Clone(source);
    auto* from = dynamic_cast<const TNode_BillBoards*>(&source);
    auto* to = dynamic_cast<TNode_BillBoards*>(copy);
    if (from && to) {
        to->billboards = from->billboards;
        to->texture = from->texture;
        std::copy(std::begin(from->quadTemplate), std::end(from->quadTemplate), to->quadTemplate);
        to->appearing = from->appearing;
        to->level = from->level;
        to->fadeRate = from->fadeRate;
        to->ResizeBuffer();
    }
    return copy;
}

void TNode_BillBoards::Init()
{
    KitNode::Init();
    position = {0.0f, 0.0f, 0.0f};
    // Each row is x, y, u, v of one corner of the square from -1 to 1. The six rows make two
    // triangles, with v going from 1 at the bottom to 0 at the top. Normals point along +z and the
    // colour starts white.
    const float corners[6][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0}};
    for (int i = 0; i < 6; ++i)
        quadTemplate[i] = {corners[i][0], corners[i][1], 0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, corners[i][2], corners[i][3]};
    CopyName(TexName, "particle.jpg");
    // This loads the default texture. LoadProperties loads again for whatever TexName holds after
    // a file is read.
    LoadBillboardTexture();
    level = 1.0f;
    appearing = true;
    fadeRate = 1.0f;
    init_overall_power = 1.0f;
    selectedBillboard = -1;
}

void TNode_BillBoards::LoadBillboardTexture()
{
    // A name that fails IsPlainResourceName is never looked up, and the texture becomes an empty
    // TextureRef.
    texture = nodeshared::IsPlainResourceName(TexName) ? GetTextureManager().LoadTexture(TexName, "Data/Textures/")
                                                       : TextureRef{};
}

void TNode_BillBoards::ResizeBuffer()
{
    // A list emptied after it had squares keeps a buffer with no vertices; nothing is drawn.
    if (billboards.empty() && vertexBuffer < 0)
        return;
    // Each square needs six vertices, so 3 squares ask for 18. Once a buffer exists it is
    // recreated even for an empty list, at 0 vertices.
    GetBufferPool().CreateVertexBuffer(vertexBuffer, FormatLit, uint32_t(billboards.size() * 6));
}

void TNode_BillBoards::SaveProperties(XmlWriter& writer)
{
    // TexName and init_overall_power came first, through the property table.
    for (const BillBoard& b : billboards) {
        // Each square becomes one BillBoard element at level 5, with its five floats at level 6,
        // the form LoadProperties reads back.
        writer.WriteLine(5, "<BillBoard>\n");
        writer.WriteFloat(6, "x", b.x);
        writer.WriteFloat(6, "y", b.y);
        writer.WriteFloat(6, "z", b.z);
        writer.WriteFloat(6, "size", b.size);
        writer.WriteFloat(6, "power", b.power);
        writer.WriteLine(5, "</BillBoard>\n");
    }
}

void TNode_BillBoards::LoadProperties(const TiXmlElement& properties)
{
    billboards.clear();
    for (const TiXmlElement* e = properties.FirstChildElement("BillBoard"); e; e = e->NextSiblingElement("BillBoard")) {
        // Fields missing from an element stay 0 rather than taking the struct defaults of size 1
        // and power 1.
        BillBoard b{0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        ReadFloat(*e, "x", b.x);
        ReadFloat(*e, "y", b.y);
        ReadFloat(*e, "z", b.z);
        ReadFloat(*e, "size", b.size);
        ReadFloat(*e, "power", b.power);
        billboards.push_back(b);
    }
    // The buffer is sized for the new list before the next Render, which skips drawing while the
    // buffer holds fewer than six vertices per square.
    ResizeBuffer();
    LoadBillboardTexture();
}

void TNode_BillBoards::Update(float seconds)
{
    // The fade moves only while the scene runs. For example, vanishing at rate 0.5 (a 2 second
    // fade) with a 0.1 s update takes level from 1 to 0.95, and FadeStep stops it at 0.
    if (IsSceneRunning())
        level = nodeshared::FadeStep(level, appearing, seconds, fadeRate);
}

void TNode_BillBoards::Command(const char* name, int count, const char* parameter)
{
    // A minimum of 0 lets every positive duration through.
    if (!nodeshared::FadeCommand(name, count, parameter, 0.0f, appearing, fadeRate))
        KitNode::Command(name, count, parameter);
}

// A run starts from init_overall_power, not from 1, so an "appear" fade rises from there.
void TNode_BillBoards::Start() { level = init_overall_power; }

void TNode_BillBoards::Stop()
{
    level = init_overall_power;
    SetVisible(true);
}

uint32_t TNode_BillBoards::ChannelValue(float power, float level)
{
    // Power 1 at level 0.5 gives 127.5, cut to 127. Power 2 at level 1 gives 510, held at 255. A
    // NaN fails the comparison and gives 0.
    float value = power * level * 255.0f;
    if (!(value > 0.0f))
        return 0;
    return value >= 255.0f ? 255u : uint32_t(value);
}

void TNode_BillBoards::Render()
{
    // This is cleared first so that every early return reports zero squares drawn.
    lastDrawn = 0;
    if (billboards.empty())
        return;
    BufferPool& pool = GetBufferPool();
    // A buffer smaller than the list skips the frame rather than writing past its end.
    if (pool.VertexCount(vertexBuffer) < billboards.size() * 6)
        return;
    auto* v = static_cast<VertexLit*>(pool.LockVertices(vertexBuffer));
    if (!v)
        return;
    RenderDevice& device = GetRenderDevice();
    const Matrix view = device.GetView();
    Matrix turnOnly = view;
    // Removing the translation leaves only the camera's turn. Its inverse turns the template
    // square to face the camera.
    turnOnly._41 = turnOnly._42 = turnOnly._43 = 0.0f;
    Matrix facing;
    MatrixInverse(facing, turnOnly);
    int written = 0;
    for (const BillBoard& b : billboards) {
        // A square in the camera's own plane has no side to show.
        if (std::fabs(b.x * view._13 + b.y * view._23 + b.z * view._33 + view._43) == 0.0f)
            continue;
        // Template corners at ±1 scaled by size/2 give an edge of size. The turn follows the
        // scaling, and the centre is added afterwards.
        const Matrix m = MatrixScaling(b.size * 0.5f, b.size * 0.5f, 1.0f) * facing;
        const uint32_t c = ChannelValue(b.power, level);
        // The same byte fills alpha and every colour channel, so all of them scale together with
        // power and level.
        const uint32_t colour = (c << 24) | (c << 16) | (c << 8) | c;
        for (const VertexLit& t : quadTemplate) {
            Vector3 p = Vec3TransformCoord({t.x, t.y, t.z}, m) + Vector3{b.x, b.y, b.z};
            Vector3 n = Vec3TransformNormal({t.nx, t.ny, t.nz}, m);
            *v++ = {p.x, p.y, p.z, n.x, n.y, n.z, colour, t.u, t.v};
        }
        ++written;
    }
    pool.UnlockVertices(vertexBuffer);
    lastDrawn = written;
    if (written == 0)
        return;

    // The vertices are already in world space, so the world is set to identity and restored
    // afterwards. Depth writing and blending are set back to on and off, not to their earlier
    // values.
    const Matrix savedWorld = device.GetWorld();
    device.SetWorld(Matrix());
    GetShaderManager().SetShaders(nullptr, nullptr);
    pool.BindVertices(0, vertexBuffer);
    device.SetRenderState(RS_ZWRITEENABLE, 0);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GetTextureManager().Bind(0, texture.index);
    // This draws two triangles per written square, taken from the start of the buffer, where the
    // squares that were not skipped were packed.
    device.DrawPrimitive(PT_TRIANGLELIST, 0, uint32_t(2 * written));
    device.SetRenderState(RS_ZWRITEENABLE, 1);
    device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    device.SetWorld(savedWorld);
}

void TNode_BillBoards::AddBillboard()
{
    // The camera angles are in degrees. With both at 0 the new square sits at xc + 7, yc, zc.
    const float a = SceneCamera.alpha * kDegToRad, b = SceneCamera.betta * kDegToRad;
    BillBoard n;
    n.x = SceneCamera.xc + 7.0f * std::cos(b) * std::cos(a);
    n.y = SceneCamera.yc + 7.0f * std::sin(b);
    n.z = SceneCamera.zc + 7.0f * std::cos(b) * std::sin(a);
    billboards.push_back(n);
    ResizeBuffer();
    // The new square becomes the selection, and the gizmo moves onto it.
    selectedBillboard = int32_t(billboards.size()) - 1;
    PushEditorTransform();
}

void TNode_BillBoards::DeleteBillboard()
{
    if (selectedBillboard < 0 || selectedBillboard >= int32_t(billboards.size()))
        return;
    billboards.erase(billboards.begin() + selectedBillboard);
    // The selection is dropped before PushEditorTransform, which then parks the disabled gizmo at
    // the node position.
    selectedBillboard = -1;
    PushEditorTransform();
    ResizeBuffer();
}

void TNode_BillBoards::SelectPrevious()
{
    const int32_t count = int32_t(billboards.size());
    if (count == 0)
        return;
    // With count 3, no selection (-1) or 0 goes to 2, an index past the end goes to 2, and 2 goes
    // to 1.
    selectedBillboard = selectedBillboard <= 0 || selectedBillboard > count ? count - 1 : selectedBillboard - 1;
    PushEditorTransform();
}

void TNode_BillBoards::SelectNext()
{
    const int32_t count = int32_t(billboards.size());
    if (count == 0)
        return;
    // With count 3, -1 or 2 goes to 0, and 0 goes to 1.
    selectedBillboard = selectedBillboard < 0 || selectedBillboard >= count - 1 ? 0 : selectedBillboard + 1;
    PushEditorTransform();
}

int TNode_BillBoards::PickBillboard(float mouseX, float mouseY, const Matrix& m) const
{
    int picked = -1;
    float best = 500000.0f;
    for (size_t i = 0; i < billboards.size(); ++i) {
        const BillBoard& b = billboards[i];
        // This is the centre's clip z. Only squares in front with a smaller z than the best so far
        // are tested, starting from 500000, so the nearest hit wins.
        const float depth = b.x * m._13 + b.y * m._23 + b.z * m._33 + m._43;
        if (!(depth > 0.0f && depth < best))
            continue;
        const float cx = b.x * m._11 + b.y * m._21 + b.z * m._31 + m._41;
        const float cy = b.x * m._12 + b.y * m._22 + b.z * m._32 + m._42;
        const float w = b.x * m._14 + b.y * m._24 + b.z * m._34 + m._44;
        if (w == 0.0f)
            continue;
        const float r = b.size;
        // Clip x and y, each widened by size, are divided by w and mapped to 0..1 with y flipped.
        // A centre at cx = 0, cy = 0, w = 2 with size 1 covers 0.25 to 0.75 on both axes. Edges
        // are not hits.
        if (((cx - r) / w + 1.0f) / 2.0f < mouseX && mouseX < ((cx + r) / w + 1.0f) / 2.0f &&
            (1.0f - (cy + r) / w) / 2.0f < mouseY && mouseY < (1.0f - (cy - r) / w) / 2.0f) {
            picked = int(i);
            best = depth;
        }
    }
    return picked;
}

void TNode_BillBoards::PickAt(float mouseX, float mouseY)
{
    RenderDevice& device = GetRenderDevice();
    // A miss gives -1, which clears the selection and disables the gizmo.
    selectedBillboard = PickBillboard(mouseX, mouseY, device.GetWorld() * device.GetView() * device.GetProjection());
    PushEditorTransform();
}

void TNode_BillBoards::PullEditorTransform()
{
    // Without a valid selection, the gizmo position goes nowhere.
    if (!editContext || selectedBillboard < 0 || selectedBillboard >= int32_t(billboards.size()))
        return;
    BillBoard& b = billboards[size_t(selectedBillboard)];
    b.x = editContext->position.x;
    b.y = editContext->position.y;
    b.z = editContext->position.z;
}

void TNode_BillBoards::PushEditorTransform()
{
    if (!editContext)
        return;
    // With no selection the gizmo is disabled and placed at the node position, which Init sets to
    // the origin.
    if (selectedBillboard < 0 || selectedBillboard >= int32_t(billboards.size())) {
        editContext->position = position;
        editContext->enabled = false;
        return;
    }
    const BillBoard& b = billboards[size_t(selectedBillboard)];
    // Squares carry no rotation, so the gizmo gets the identity.
    editContext->rotation = Matrix();
    editContext->position = {b.x, b.y, b.z};
    editContext->enabled = true;
}

} // namespace voxra
