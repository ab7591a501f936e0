// The box particle emitter: textured particles born at random points of a box around the node
// (the node's scale is the box's size), drawn at 0.6 of the point emitter's brightness.
#pragma once
#include "nodes/TNode_ParticaleEmmiter.h"

namespace voxra {

class TNode_ParticaleBoxEmmiter;

class TNode_ParticaleBoxEmmiter_Desc final
    : public EmitterType<TNode_ParticaleBoxEmmiter_Desc, TNode_ParticaleBoxEmmiter> {
public:
    TNode_ParticaleBoxEmmiter_Desc();
};

class TNode_ParticaleBoxEmmiter : public EmitterNode<TNode_ParticaleBoxEmmiter_Desc, QuadParticleEmitter> {
public:
    const char* PanelDialog() const override { return "IDD_ParticaleBoxEmmiter"; }
    const char* PanelPrefix() const override { return "IDPRB_"; }
};

} // namespace voxra
