// The trigger: a one-shot timer that sends named commands to other nodes when it fires.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Triger;

class TNode_Triger_Desc final : public NodeType<TNode_Triger_Desc, TNode_Triger> {
public:
    TNode_Triger_Desc();
};

class TNode_Triger : public KitNode<TNode_Triger_Desc> {};

} // namespace voxra
