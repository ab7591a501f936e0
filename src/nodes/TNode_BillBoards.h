// The billboards node: camera-facing textured squares at fixed points, drawn with one texture.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_BillBoards;

class TNode_BillBoards_Desc final : public NodeType<TNode_BillBoards_Desc, TNode_BillBoards> {
public:
    TNode_BillBoards_Desc();
};

class TNode_BillBoards : public KitNode<TNode_BillBoards_Desc> {};

} // namespace voxra
