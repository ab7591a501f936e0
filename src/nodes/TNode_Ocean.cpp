// The Ocean node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_Ocean.h"

#include "scene/RenderQueue.h"

namespace voxra {

const TNode_Ocean_Desc& TNode_Ocean_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_Ocean_Desc;
    return *desc;
}

TNode* TNode_Ocean_Desc::Create() const
{
    auto* node = new TNode_Ocean;
    node->Init();
    return node;
}

TNode* TNode_Ocean_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_Ocean::Init()
{
    renderPriority = 0;
    AddToRenderQueue(this, &TNode::Render, 0);
    showBounds = false;
}

void TNode_Ocean::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
}

const TNode_Desc& TNode_Ocean::GetDesc() const
{
    return TNode_Ocean_Desc::Instance();
}

} // namespace voxra
