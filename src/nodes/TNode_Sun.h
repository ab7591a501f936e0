// The sun: a corona and lens-flare sprites, faded by how much of the sun is visible.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Sun;

class TNode_Sun_Desc final : public NodeType<TNode_Sun_Desc, TNode_Sun> {
public:
    TNode_Sun_Desc();
};

class TNode_Sun : public KitNode<TNode_Sun_Desc> {};

} // namespace voxra
