// The Model node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_Model.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_Model_Desc& TNode_Model_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_Model_Desc;
    return *desc;
}

TNode* TNode_Model_Desc::Create() const
{
    auto* node = new TNode_Model;
    node->Init();
    return node;
}

TNode* TNode_Model_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_Model::Init()
{
    renderPriority = 1;
    AddToRenderQueue(this, &TNode::Render, 1);
    AddToTypeGroup(this, "Model");
}

void TNode_Model::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "Model");
}

const TNode_Desc& TNode_Model::GetDesc() const
{
    return TNode_Model_Desc::Instance();
}

} // namespace voxra
