// The model point emitter: instances of a named model born at the node's position.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_ParticaleModelEmmiter;

class TNode_ParticaleModelEmmiter_Desc final : public NodeType<TNode_ParticaleModelEmmiter_Desc, TNode_ParticaleModelEmmiter> {
public:
    TNode_ParticaleModelEmmiter_Desc();
};

class TNode_ParticaleModelEmmiter : public KitNode<TNode_ParticaleModelEmmiter_Desc> {};

} // namespace voxra
