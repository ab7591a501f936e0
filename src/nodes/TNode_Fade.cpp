// The Fade node type: a full-screen quad whose colour, weighted by the fade level, is added to
// the finished image (source alpha, destination one), so it brightens and never darkens.
#include "nodes/TNode_Fade.h"

#include "nodes/NodeShared.h"
#include "render/RenderDevice.h"
#include "render/Screen2D.h"
#include "render/ShaderManager.h"
#include "render/TextureManager.h"
#include "scene/EditedTransform.h"
#include "scene/Scene.h"

namespace voxra {

using namespace platform;

namespace {

// Maps 0..1 to a colour byte by truncation, so 0.5 gives 127. Zero, negative values and NaN give
// 0, because the negated comparison is true for NaN, and anything from 1 up gives 255.
uint32_t Byte(float unit)
{
    if (!(unit > 0.0f))
        return 0;
    return unit >= 1.0f ? 255u : uint32_t(unit * 255.0f);
}

} // namespace

// The property table carries R, G and B, so the kit saves, loads and copies the colour.
TNode_Fade_Desc::TNode_Fade_Desc()
    : NodeType({.typeName = "Fade",
                .category = "PostProcess",
                .label = "Fade",
                .guiFile = "Data\\Editor\\Node GUI\\Fade_GUI.txt",
                .drawPriority = DrawPriority::Overlay,
                .valuePanel = "IDD_Fade"},
               {Prop<&TNode_Fade::R>("R"), Prop<&TNode_Fade::G>("G"), Prop<&TNode_Fade::B>("B")})
{
}

// The copy's quadBuffer is the one it made in its own Init, not the source's.
TNode* TNode_Fade_Desc::Clone(const TNode& source) const
{
    TNode* copy = NodeType::Clone(source);
    auto* from = dynamic_cast<const TNode_Fade*>(&source);
    auto* to = dynamic_cast<TNode_Fade*>(copy);
    if (from && to) {
        to->fadeRate = from->fadeRate;
        to->level = from->level;
        to->appearing = from->appearing;
    }
    return copy;
}

void TNode_Fade::Init()
{
    KitNode::Init();
    fadeRate = 1.0f;
    R = G = B = 1.0f;
    level = 0.0f;
    appearing = false;
    position = {0.0f, 0.0f, 0.0f};
    dirtyCount = 2;
    // A 4-vertex screen buffer gets a white quad over the whole unit screen. Render rewrites its
    // colour every frame.
    if (CreateScreenBuffer(quadBuffer, 4))
        WriteQuad(quadBuffer, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, 0.0f, 0.0f, 1.0f, 1.0f);
}

// While the scene runs, FadeStep moves level toward or away from full using appearing and
// fadeRate.
void TNode_Fade::Update(float seconds)
{
    KitNode::Update(seconds);
    // In the editor a selected Fade shows its full colour.
    if (!IsSceneRunning())
        level = 1.0f;
    else
        level = nodeshared::FadeStep(level, appearing, seconds, fadeRate);
}

void TNode_Fade::Command(const char* name, int count, const char* parameter)
{
    // Fade commands are handled with the 0.01-second minimum; any command FadeCommand does not
    // take goes to the base node.
    if (!nodeshared::FadeCommand(name, count, parameter, kMinFadeSeconds, appearing, fadeRate))
        KitNode::Command(name, count, parameter);
}

void TNode_Fade::Start()
{
    // Each run begins invisible and not appearing.
    level = 0.0f;
    appearing = false;
}

void TNode_Fade::Stop()
{
    level = 0.0f;
    appearing = false;
}

void TNode_Fade::PullEditorTransform()
{
    if (!editContext)
        return;
    SetPosition(editContext->position.x, editContext->position.y, editContext->position.z);
    // The position change marks the node dirty, and Update(0) applies it straight away.
    dirtyCount = 1;
    Update(0.0f);
}

void TNode_Fade::PushEditorTransform()
{
    if (editContext)
        editContext->position = position;
}

void TNode_Fade::Render()
{
    // Nothing is drawn at zero level; in the editor only a selected Fade is shown.
    if (level <= 0.0f || (!IsSceneRunning() && !selected))
        return;
    RenderDevice& device = GetRenderDevice();
    device.SetRenderState(RS_ZENABLE, 0);
    device.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GetShaderManager().SetShaders(nullptr, nullptr);
    GetTextureManager().Bind(0, -1);
    // Packed as alpha, red, green, blue. For example, level 0.5 with R=1, G=0 and B=0 gives
    // 0x7FFF0000.
    const Color colour = (Byte(level) << 24) | (Byte(R) << 16) | (Byte(G) << 8) | Byte(B);
    WriteQuad(quadBuffer, 0.0f, 0.0f, 1.0f, 1.0f, colour, 0.0f, 0.0f, 1.0f, 1.0f);
    device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    // The result is destination plus colour times alpha, so the overlay can only add light.
    device.SetRenderState(RS_DESTBLEND, BLEND_ONE);
    DrawQuad(quadBuffer);
    // Blending and depth testing are turned back on and off as before, but the blend factors stay
    // at source alpha and one.
    device.SetRenderState(RS_ALPHABLENDENABLE, 0);
    device.SetRenderState(RS_ZENABLE, 1);
}

} // namespace voxra
