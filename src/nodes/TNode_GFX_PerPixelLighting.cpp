// The DynamicLghting modifier type: its descriptor record, and the model it takes over.
#include "nodes/TNode_GFX_PerPixelLighting.h"

namespace voxra {

TNode_GFX_PerPixelLighting_Desc::TNode_GFX_PerPixelLighting_Desc()
    : GfxType({.typeName = "DynamicLghting",
               .guiFile = "Data\\Editor\\Node GUI\\GFX_PerPixelLight_GUI.txt",
               .drawPriority = DrawPriority::Lighting})
{
    AddAttachableType("Model");
}

void TNode_GFX_PerPixelLighting::AttachTo(TNode& node)
{
    KitGfx::AttachTo(node);
    // The model is drawn through this modifier, so its own entry must be skipped.
    node.drawnByModifier = true;
}

void TNode_GFX_PerPixelLighting::Release()
{
    KitGfx::Release();
    if (owner) {
        owner->drawnByModifier = false;
    }
}

} // namespace voxra
