// The point particle emitter: textured particles born at the node's position.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_ParticaleEmmiter;

class TNode_ParticaleEmmiter_Desc final : public NodeType<TNode_ParticaleEmmiter_Desc, TNode_ParticaleEmmiter> {
public:
    TNode_ParticaleEmmiter_Desc();
};

class TNode_ParticaleEmmiter : public KitNode<TNode_ParticaleEmmiter_Desc> {};

} // namespace voxra
