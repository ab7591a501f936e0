// The Track modifier type: its descriptor with the node types it may be attached to, and
// what attaching registers.
#include "nodes/TNode_GFX_Track.h"

namespace voxra {

TNode_GFX_Track_Desc::TNode_GFX_Track_Desc()
{
    AddAttachableType("Model");
    AddAttachableType("PointLight");
    AddAttachableType("ParticaleEmmiter");
    AddAttachableType("ParticaleBoxEmmiter");
    AddAttachableType("ParticaleModelEmmiter");
    AddAttachableType("ParticaleModelBoxEmmiter");
}

const TNode_GFX_Track_Desc& TNode_GFX_Track_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_GFX_Track_Desc;
    return *desc;
}

TNode_GFX* TNode_GFX_Track_Desc::Create() const
{
    return new TNode_GFX_Track;
}

TNode_GFX* TNode_GFX_Track_Desc::Clone(const TNode_GFX&) const { return Create(); }

const TNode_GFX_Desc& TNode_GFX_Track::GetDesc() const
{
    return TNode_GFX_Track_Desc::Instance();
}

} // namespace voxra
