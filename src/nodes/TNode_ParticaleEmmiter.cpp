// The ParticaleEmmiter node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_ParticaleEmmiter.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_ParticaleEmmiter_Desc& TNode_ParticaleEmmiter_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_ParticaleEmmiter_Desc;
    return *desc;
}

TNode* TNode_ParticaleEmmiter_Desc::Create() const
{
    auto* node = new TNode_ParticaleEmmiter;
    node->Init();
    return node;
}

TNode* TNode_ParticaleEmmiter_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_ParticaleEmmiter::Init()
{
    renderPriority = 12;
    AddToRenderQueue(this, &TNode::Render, 12);
    AddToTypeGroup(this, "ParticaleEmmiter");
}

void TNode_ParticaleEmmiter::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "ParticaleEmmiter");
}

const TNode_Desc& TNode_ParticaleEmmiter::GetDesc() const
{
    return TNode_ParticaleEmmiter_Desc::Instance();
}

} // namespace voxra
