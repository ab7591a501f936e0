// The CameraTrack node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_CameraTrack.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_CameraTrack_Desc& TNode_CameraTrack_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_CameraTrack_Desc;
    return *desc;
}

TNode* TNode_CameraTrack_Desc::Create() const
{
    auto* node = new TNode_CameraTrack;
    node->Init();
    return node;
}

TNode* TNode_CameraTrack_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_CameraTrack::Init()
{
    renderPriority = 1;
    AddToRenderQueue(this, &TNode::Render, 1);
    showBounds = false;
    AddToTypeGroup(this, "CameraTrack");
}

void TNode_CameraTrack::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "CameraTrack");
}

const TNode_Desc& TNode_CameraTrack::GetDesc() const
{
    return TNode_CameraTrack_Desc::Instance();
}

} // namespace voxra
