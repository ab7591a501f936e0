// The DirectionLight node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_DirectionLight.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_DirectionLight_Desc& TNode_DirectionLight_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_DirectionLight_Desc;
    return *desc;
}

TNode* TNode_DirectionLight_Desc::Create() const
{
    auto* node = new TNode_DirectionLight;
    node->Init();
    return node;
}

TNode* TNode_DirectionLight_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_DirectionLight::Init()
{
    renderPriority = 0;
    AddToRenderQueue(this, &TNode::Render, 0);
    AddToTypeGroup(this, "DirectionLight");
}

void TNode_DirectionLight::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "DirectionLight");
}

const TNode_Desc& TNode_DirectionLight::GetDesc() const
{
    return TNode_DirectionLight_Desc::Instance();
}

} // namespace voxra
