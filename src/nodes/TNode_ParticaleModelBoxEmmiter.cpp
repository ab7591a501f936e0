// The ParticaleModelBoxEmmiter node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_ParticaleModelBoxEmmiter.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_ParticaleModelBoxEmmiter_Desc& TNode_ParticaleModelBoxEmmiter_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_ParticaleModelBoxEmmiter_Desc;
    return *desc;
}

TNode* TNode_ParticaleModelBoxEmmiter_Desc::Create() const
{
    auto* node = new TNode_ParticaleModelBoxEmmiter;
    node->Init();
    return node;
}

TNode* TNode_ParticaleModelBoxEmmiter_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_ParticaleModelBoxEmmiter::Init()
{
    renderPriority = 12;
    AddToRenderQueue(this, &TNode::Render, 12);
    AddToTypeGroup(this, "ParticaleEmmiter");
}

void TNode_ParticaleModelBoxEmmiter::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "ParticaleEmmiter");
}

const TNode_Desc& TNode_ParticaleModelBoxEmmiter::GetDesc() const
{
    return TNode_ParticaleModelBoxEmmiter_Desc::Instance();
}

} // namespace voxra
