// The model node: one mesh placed in the scene, static or driven by an animation graph.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Model;

class TNode_Model_Desc final : public NodeType<TNode_Model_Desc, TNode_Model> {
public:
    TNode_Model_Desc();
};

class TNode_Model : public KitNode<TNode_Model_Desc> {};

} // namespace voxra
