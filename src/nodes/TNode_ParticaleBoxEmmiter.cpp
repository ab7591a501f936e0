// The ParticaleBoxEmmiter node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_ParticaleBoxEmmiter.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_ParticaleBoxEmmiter_Desc& TNode_ParticaleBoxEmmiter_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_ParticaleBoxEmmiter_Desc;
    return *desc;
}

TNode* TNode_ParticaleBoxEmmiter_Desc::Create() const
{
    auto* node = new TNode_ParticaleBoxEmmiter;
    node->Init();
    return node;
}

TNode* TNode_ParticaleBoxEmmiter_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_ParticaleBoxEmmiter::Init()
{
    renderPriority = 12;
    AddToRenderQueue(this, &TNode::Render, 12);
    AddToTypeGroup(this, "ParticaleEmmiter");
}

void TNode_ParticaleBoxEmmiter::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "ParticaleEmmiter");
}

const TNode_Desc& TNode_ParticaleBoxEmmiter::GetDesc() const
{
    return TNode_ParticaleBoxEmmiter_Desc::Instance();
}

} // namespace voxra
