// The Triger node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_Triger.h"

#include "scene/TypeGroups.h"

namespace voxra {

const TNode_Triger_Desc& TNode_Triger_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_Triger_Desc;
    return *desc;
}

TNode* TNode_Triger_Desc::Create() const
{
    auto* node = new TNode_Triger;
    node->Init();
    return node;
}

TNode* TNode_Triger_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_Triger::Init()
{
    // A trigger draws nothing: it has a priority for its group order but no queue entry.
    renderPriority = 0;
    AddToTypeGroup(this, "Triger");
}

void TNode_Triger::Release()
{
    RemoveFromTypeGroup(this, "Triger");
}

const TNode_Desc& TNode_Triger::GetDesc() const
{
    return TNode_Triger_Desc::Instance();
}

} // namespace voxra
