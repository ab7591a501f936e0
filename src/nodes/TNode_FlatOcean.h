// The flat ocean: a water plane at y = 0 with a bump texture and a reflection image.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_FlatOcean;

class TNode_FlatOcean_Desc final : public NodeType<TNode_FlatOcean_Desc, TNode_FlatOcean> {
public:
    TNode_FlatOcean_Desc();
};

class TNode_FlatOcean : public KitNode<TNode_FlatOcean_Desc> {};

} // namespace voxra
