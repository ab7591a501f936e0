// The SkyBox node type: its descriptor, and what its nodes register in Init
// and undo in Release.
#include "nodes/TNode_SkyBox.h"

#include "scene/RenderQueue.h"
#include "scene/TypeGroups.h"

namespace voxra {

const TNode_SkyBox_Desc& TNode_SkyBox_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_SkyBox_Desc;
    return *desc;
}

TNode* TNode_SkyBox_Desc::Create() const
{
    auto* node = new TNode_SkyBox;
    node->Init();
    return node;
}

TNode* TNode_SkyBox_Desc::Clone(const TNode& source) const
{
    TNode* copy = Create();
    CopyNodeBase(source, *copy);
    return copy;
}

void TNode_SkyBox::Init()
{
    renderPriority = -14;
    AddToRenderQueue(this, &TNode::Render, -14);
    showBounds = false;
    AddToTypeGroup(this, "SkyBox");
}

void TNode_SkyBox::Release()
{
    RemoveFromRenderQueue(this, &TNode::Render);
    RemoveFromTypeGroup(this, "SkyBox");
}

const TNode_Desc& TNode_SkyBox::GetDesc() const
{
    return TNode_SkyBox_Desc::Instance();
}

} // namespace voxra
