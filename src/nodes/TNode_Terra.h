// The terrain: a height grid with painted materials, edited with brushes in the scene editor.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Terra;

class TNode_Terra_Desc final : public NodeType<TNode_Terra_Desc, TNode_Terra> {
public:
    TNode_Terra_Desc();
};

class TNode_Terra : public KitNode<TNode_Terra_Desc> {};

} // namespace voxra
