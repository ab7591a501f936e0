// The box model emitter: particles born at random points of a box around the node, each drawn
// as the scene's Model node of the chosen name.
#pragma once
#include "nodes/TNode_ParticaleModelEmmiter.h"

namespace voxra {

class TNode_ParticaleModelBoxEmmiter;

class TNode_ParticaleModelBoxEmmiter_Desc final
    : public EmitterType<TNode_ParticaleModelBoxEmmiter_Desc, TNode_ParticaleModelBoxEmmiter> {
public:
    TNode_ParticaleModelBoxEmmiter_Desc();
};

class TNode_ParticaleModelBoxEmmiter
    : public EmitterNode<TNode_ParticaleModelBoxEmmiter_Desc, ModelParticleEmitter> {
public:
    const char* PanelDialog() const override { return "IDD_ParticaleModelBoxEmmiter"; }
    const char* PanelPrefix() const override { return "IDPRMDB_"; }
};

} // namespace voxra
