// The Terrain node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_Terra.h"

#include "scene/RenderQueue.h"

namespace voxra {

const TNode_Terra_Desc& TNode_Terra_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_Terra_Desc;
    return *desc;
}

TNode* TNode_Terra_Desc::Create() const
{
    auto* node = new TNode_Terra;
    node->Init();
    return node;
}

TNode* TNode_Terra_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_Terra::Init()
{
    renderPriority = 0;
    AddToRenderQueue(this, &TNode::Render, 0);
}

void TNode_Terra::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
}

const TNode_Desc& TNode_Terra::GetDesc() const
{
    return TNode_Terra_Desc::Instance();
}

} // namespace voxra
