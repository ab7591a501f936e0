// The DynamicLghting modifier type: its descriptor with the node types it may be attached to, and
// what attaching registers.
#include "nodes/TNode_GFX_PerPixelLighting.h"

#include "scene/RenderQueue.h"

namespace voxra {

TNode_GFX_PerPixelLighting_Desc::TNode_GFX_PerPixelLighting_Desc()
{
    AddAttachableType("Model");
}

const TNode_GFX_PerPixelLighting_Desc& TNode_GFX_PerPixelLighting_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_GFX_PerPixelLighting_Desc;
    return *desc;
}

TNode_GFX* TNode_GFX_PerPixelLighting_Desc::Create() const
{
    return new TNode_GFX_PerPixelLighting;
}

TNode_GFX* TNode_GFX_PerPixelLighting_Desc::Clone(const TNode_GFX&) const { return Create(); }

void TNode_GFX_PerPixelLighting::AttachTo(TNode& node)
{
    AddToRenderQueue(this, &TNode_GFX::Render, 10);
    owner = &node;
    // The model is drawn through this modifier, so its own entry must be skipped.
    node.drawnByModifier = true;
}

void TNode_GFX_PerPixelLighting::Release()
{
    RemoveFromRenderQueue(this, &TNode_GFX::Render);
    if (owner) {
        owner->drawnByModifier = false;
    }
}

const TNode_GFX_Desc& TNode_GFX_PerPixelLighting::GetDesc() const
{
    return TNode_GFX_PerPixelLighting_Desc::Instance();
}

} // namespace voxra
