// The Grass modifier type: its descriptor with the node types it may be attached to, and
// what attaching registers.
#include "nodes/TNode_GFX_TerraGrass.h"

#include "scene/RenderQueue.h"

namespace voxra {

TNode_GFX_TerraGrass_Desc::TNode_GFX_TerraGrass_Desc()
{
    AddAttachableType("Terrain");
}

const TNode_GFX_TerraGrass_Desc& TNode_GFX_TerraGrass_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_GFX_TerraGrass_Desc;
    return *desc;
}

TNode_GFX* TNode_GFX_TerraGrass_Desc::Create() const
{
    return new TNode_GFX_TerraGrass;
}

TNode_GFX* TNode_GFX_TerraGrass_Desc::Clone(const TNode_GFX&) const { return Create(); }

void TNode_GFX_TerraGrass::AttachTo(TNode& node)
{
    AddToRenderQueue(this, &TNode_GFX::Render, 11);
    owner = &node;
}

void TNode_GFX_TerraGrass::Release()
{
    RemoveFromRenderQueue(this, &TNode_GFX::Render);
}

const TNode_GFX_Desc& TNode_GFX_TerraGrass::GetDesc() const
{
    return TNode_GFX_TerraGrass_Desc::Instance();
}

} // namespace voxra
