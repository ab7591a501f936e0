// The Music node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_Music.h"

#include "scene/TypeGroups.h"

namespace voxra {

const TNode_Music_Desc& TNode_Music_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_Music_Desc;
    return *desc;
}

TNode* TNode_Music_Desc::Create() const
{
    auto* node = new TNode_Music;
    node->Init();
    return node;
}

TNode* TNode_Music_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_Music::Init()
{
    AddToTypeGroup(this, "SFX");
}

void TNode_Music::Release()
{
    RemoveFromTypeGroup(this, "SFX");
}

const TNode_Desc& TNode_Music::GetDesc() const
{
    return TNode_Music_Desc::Instance();
}

} // namespace voxra
