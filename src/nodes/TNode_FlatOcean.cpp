// The FlatOcean node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_FlatOcean.h"

#include "scene/RenderQueue.h"

namespace voxra {

const TNode_FlatOcean_Desc& TNode_FlatOcean_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_FlatOcean_Desc;
    return *desc;
}

TNode* TNode_FlatOcean_Desc::Create() const
{
    auto* node = new TNode_FlatOcean;
    node->Init();
    return node;
}

TNode* TNode_FlatOcean_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_FlatOcean::Init()
{
    renderPriority = 0;
    AddToRenderQueue(this, &TNode::Render, 0);
    showBounds = false;
}

void TNode_FlatOcean::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
}

const TNode_Desc& TNode_FlatOcean::GetDesc() const
{
    return TNode_FlatOcean_Desc::Instance();
}

} // namespace voxra
