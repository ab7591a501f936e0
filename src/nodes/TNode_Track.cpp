// The Track node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_Track.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_Track_Desc& TNode_Track_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_Track_Desc;
    return *desc;
}

TNode* TNode_Track_Desc::Create() const
{
    auto* node = new TNode_Track;
    node->Init();
    return node;
}

TNode* TNode_Track_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_Track::Init()
{
    renderPriority = 1;
    AddToRenderQueue(this, &TNode::Render, 1);
    showBounds = false;
    AddToTypeGroup(this, "Track");
}

void TNode_Track::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "Track");
}

const TNode_Desc& TNode_Track::GetDesc() const
{
    return TNode_Track_Desc::Instance();
}

} // namespace voxra
