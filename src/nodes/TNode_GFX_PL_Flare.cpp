// The PtL Flare modifier type: its descriptor with the node types it may be attached to, and
// what attaching registers.
#include "nodes/TNode_GFX_PL_Flare.h"

#include "scene/RenderQueue.h"

namespace voxra {

TNode_GFX_PL_Flare_Desc::TNode_GFX_PL_Flare_Desc()
{
    AddAttachableType("PointLight");
}

const TNode_GFX_PL_Flare_Desc& TNode_GFX_PL_Flare_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_GFX_PL_Flare_Desc;
    return *desc;
}

TNode_GFX* TNode_GFX_PL_Flare_Desc::Create() const
{
    return new TNode_GFX_PL_Flare;
}

TNode_GFX* TNode_GFX_PL_Flare_Desc::Clone(const TNode_GFX&) const { return Create(); }

void TNode_GFX_PL_Flare::AttachTo(TNode& node)
{
    AddToRenderQueue(this, &TNode_GFX::Render, 12);
    owner = &node;
}

void TNode_GFX_PL_Flare::Release()
{
    RemoveFromRenderQueue(this, &TNode_GFX::Render);
}

const TNode_GFX_Desc& TNode_GFX_PL_Flare::GetDesc() const
{
    return TNode_GFX_PL_Flare_Desc::Instance();
}

} // namespace voxra
