// The Sound node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_Sound.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_Sound_Desc& TNode_Sound_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_Sound_Desc;
    return *desc;
}

TNode* TNode_Sound_Desc::Create() const
{
    auto* node = new TNode_Sound;
    node->Init();
    return node;
}

TNode* TNode_Sound_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_Sound::Init()
{
    renderPriority = 0;
    AddToRenderQueue(this, &TNode::Render, 0);
    AddToTypeGroup(this, "SFX");
}

void TNode_Sound::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "SFX");
}

const TNode_Desc& TNode_Sound::GetDesc() const
{
    return TNode_Sound_Desc::Instance();
}

} // namespace voxra
