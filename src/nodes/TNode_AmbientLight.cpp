// The AmbientLight node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_AmbientLight.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_AmbientLight_Desc& TNode_AmbientLight_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_AmbientLight_Desc;
    return *desc;
}

TNode* TNode_AmbientLight_Desc::Create() const
{
    auto* node = new TNode_AmbientLight;
    node->Init();
    return node;
}

TNode* TNode_AmbientLight_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_AmbientLight::Init()
{
    renderPriority = 0;
    AddToRenderQueue(this, &TNode::Render, 0);
    AddToTypeGroup(this, "AmbientLight");
}

void TNode_AmbientLight::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "AmbientLight");
}

const TNode_Desc& TNode_AmbientLight::GetDesc() const
{
    return TNode_AmbientLight_Desc::Instance();
}

} // namespace voxra
