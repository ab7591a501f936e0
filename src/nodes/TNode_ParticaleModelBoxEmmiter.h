// The model box emitter: instances of a named model born at random points of a box.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_ParticaleModelBoxEmmiter;

class TNode_ParticaleModelBoxEmmiter_Desc final : public NodeType<TNode_ParticaleModelBoxEmmiter_Desc, TNode_ParticaleModelBoxEmmiter> {
public:
    TNode_ParticaleModelBoxEmmiter_Desc();
};

class TNode_ParticaleModelBoxEmmiter : public KitNode<TNode_ParticaleModelBoxEmmiter_Desc> {};

} // namespace voxra
