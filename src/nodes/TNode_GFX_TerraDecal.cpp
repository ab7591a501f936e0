// The Decals modifier type: its descriptor with the node types it may be attached to, and
// what attaching registers.
#include "nodes/TNode_GFX_TerraDecal.h"

#include "scene/RenderQueue.h"

namespace voxra {

TNode_GFX_TerraDecal_Desc::TNode_GFX_TerraDecal_Desc()
{
    AddAttachableType("Terrain");
}

const TNode_GFX_TerraDecal_Desc& TNode_GFX_TerraDecal_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_GFX_TerraDecal_Desc;
    return *desc;
}

TNode_GFX* TNode_GFX_TerraDecal_Desc::Create() const
{
    return new TNode_GFX_TerraDecal;
}

TNode_GFX* TNode_GFX_TerraDecal_Desc::Clone(const TNode_GFX&) const { return Create(); }

void TNode_GFX_TerraDecal::AttachTo(TNode& node)
{
    AddToRenderQueue(this, &TNode_GFX::Render, 11);
    owner = &node;
}

void TNode_GFX_TerraDecal::Release()
{
    RemoveFromRenderQueue(this, &TNode_GFX::Render);
}

const TNode_GFX_Desc& TNode_GFX_TerraDecal::GetDesc() const
{
    return TNode_GFX_TerraDecal_Desc::Instance();
}

} // namespace voxra
