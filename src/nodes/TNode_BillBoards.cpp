// The BillBoards node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_BillBoards.h"

#include "scene/RenderQueue.h"

namespace voxra {

const TNode_BillBoards_Desc& TNode_BillBoards_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_BillBoards_Desc;
    return *desc;
}

TNode* TNode_BillBoards_Desc::Create() const
{
    auto* node = new TNode_BillBoards;
    node->Init();
    return node;
}

TNode* TNode_BillBoards_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_BillBoards::Init()
{
    renderPriority = 11;
    AddToRenderQueue(this, &TNode::Render, 11);
}

void TNode_BillBoards::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
}

const TNode_Desc& TNode_BillBoards::GetDesc() const
{
    return TNode_BillBoards_Desc::Instance();
}

} // namespace voxra
