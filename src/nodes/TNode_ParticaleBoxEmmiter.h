// The box particle emitter: textured particles born at random points of a box around the node.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_ParticaleBoxEmmiter;

class TNode_ParticaleBoxEmmiter_Desc final : public NodeType<TNode_ParticaleBoxEmmiter_Desc, TNode_ParticaleBoxEmmiter> {
public:
    TNode_ParticaleBoxEmmiter_Desc();
};

class TNode_ParticaleBoxEmmiter : public KitNode<TNode_ParticaleBoxEmmiter_Desc> {};

} // namespace voxra
