// The directional light: a passive colour and direction record read by per-pixel lighting.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_DirectionLight;

class TNode_DirectionLight_Desc final : public NodeType<TNode_DirectionLight_Desc, TNode_DirectionLight> {
public:
    TNode_DirectionLight_Desc();
};

class TNode_DirectionLight : public KitNode<TNode_DirectionLight_Desc> {};

} // namespace voxra
