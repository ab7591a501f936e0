// The saver controller: plays the scene's camera tracks one after another while the scene runs.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_SaverController;

class TNode_SaverController_Desc final : public NodeType<TNode_SaverController_Desc, TNode_SaverController> {
public:
    TNode_SaverController_Desc();
};

class TNode_SaverController : public KitNode<TNode_SaverController_Desc> {};

} // namespace voxra
