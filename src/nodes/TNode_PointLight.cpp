// The PointLight node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_PointLight.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_PointLight_Desc& TNode_PointLight_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_PointLight_Desc;
    return *desc;
}

TNode* TNode_PointLight_Desc::Create() const
{
    auto* node = new TNode_PointLight;
    node->Init();
    return node;
}

TNode* TNode_PointLight_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_PointLight::Init()
{
    renderPriority = 0;
    AddToRenderQueue(this, &TNode::Render, 0);
    AddToTypeGroup(this, "PointLight");
}

void TNode_PointLight::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "PointLight");
}

const TNode_Desc& TNode_PointLight::GetDesc() const
{
    return TNode_PointLight_Desc::Instance();
}

} // namespace voxra
