// The Reflection modifier type: its descriptor with the node types it may be attached to, and
// what attaching registers.
#include "nodes/TNode_GFX_Reflection.h"

#include "scene/TypeGroups.h"

namespace voxra {

TNode_GFX_Reflection_Desc::TNode_GFX_Reflection_Desc()
{
    AddAttachableType("Model");
    AddAttachableType("SkyBox");
    AddAttachableType("Terrain");
}

const TNode_GFX_Reflection_Desc& TNode_GFX_Reflection_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_GFX_Reflection_Desc;
    return *desc;
}

TNode_GFX* TNode_GFX_Reflection_Desc::Create() const
{
    return new TNode_GFX_Reflection;
}

TNode_GFX* TNode_GFX_Reflection_Desc::Clone(const TNode_GFX&) const { return Create(); }

void TNode_GFX_Reflection::AttachTo(TNode& node)
{
    owner = &node;
    AddToTypeGroup(&node, "ReflectedGeometry");
}

void TNode_GFX_Reflection::Release()
{
    if (owner) {
        RemoveFromTypeGroup(owner, "ReflectedGeometry");
    }
}

const TNode_GFX_Desc& TNode_GFX_Reflection::GetDesc() const
{
    return TNode_GFX_Reflection_Desc::Instance();
}

} // namespace voxra
