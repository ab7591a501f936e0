// The Sun node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_Sun.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_Sun_Desc& TNode_Sun_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_Sun_Desc;
    return *desc;
}

TNode* TNode_Sun_Desc::Create() const
{
    auto* node = new TNode_Sun;
    node->Init();
    return node;
}

TNode* TNode_Sun_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_Sun::Init()
{
    renderPriority = 20;
    AddToRenderQueue(this, &TNode::Render, 20);
    AddToTypeGroup(this, "Sun");
}

void TNode_Sun::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "Sun");
}

const TNode_Desc& TNode_Sun::GetDesc() const
{
    return TNode_Sun_Desc::Instance();
}

} // namespace voxra
