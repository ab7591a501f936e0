// The ParticaleModelEmmiter node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_ParticaleModelEmmiter.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_ParticaleModelEmmiter_Desc& TNode_ParticaleModelEmmiter_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_ParticaleModelEmmiter_Desc;
    return *desc;
}

TNode* TNode_ParticaleModelEmmiter_Desc::Create() const
{
    auto* node = new TNode_ParticaleModelEmmiter;
    node->Init();
    return node;
}

TNode* TNode_ParticaleModelEmmiter_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_ParticaleModelEmmiter::Init()
{
    renderPriority = 12;
    AddToRenderQueue(this, &TNode::Render, 12);
    AddToTypeGroup(this, "ParticaleEmmiter");
}

void TNode_ParticaleModelEmmiter::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "ParticaleEmmiter");
}

const TNode_Desc& TNode_ParticaleModelEmmiter::GetDesc() const
{
    return TNode_ParticaleModelEmmiter_Desc::Instance();
}

} // namespace voxra
