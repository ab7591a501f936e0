// The ambient light: a passive colour record that per-pixel lighting reads from its type group.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_AmbientLight;

class TNode_AmbientLight_Desc final : public NodeType<TNode_AmbientLight_Desc, TNode_AmbientLight> {
public:
    TNode_AmbientLight_Desc();
};

class TNode_AmbientLight : public KitNode<TNode_AmbientLight_Desc> {};

} // namespace voxra
