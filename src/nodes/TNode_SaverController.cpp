// The SaverController node type's descriptor. Its nodes join neither the render queue nor a
// type group.
#include "nodes/TNode_SaverController.h"

namespace voxra {

const TNode_SaverController_Desc& TNode_SaverController_Desc::Instance()
{
    // Never destroyed: nodes may still ask for their descriptor while the program exits.
    static const auto* desc = new TNode_SaverController_Desc;
    return *desc;
}

TNode* TNode_SaverController_Desc::Create() const
{
    auto* node = new TNode_SaverController;
    node->Init();
    return node;
}

// The controller is one per scene and is never copied.
TNode* TNode_SaverController_Desc::Clone(const TNode&) const { return nullptr; }

const TNode_Desc& TNode_SaverController::GetDesc() const
{
    return TNode_SaverController_Desc::Instance();
}

} // namespace voxra
