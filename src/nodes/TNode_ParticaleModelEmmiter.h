// The model emitters' drawing, and the point model emitter: particles born at the node, each
// drawn as the scene's Model node of the chosen name, moved to the particle and faded with it.
#pragma once
#include "nodes/TNode_ParticaleEmmiter.h"

#include <string>
#include <vector>

namespace voxra {

class ModelParticleEmitter : public ParticleEmitter {
public:
    void Render() override;
    const char* ResourceKey() const override { return "ModelName"; }
    char* ResourceName() override { return ModelName; }

    // The first node of the "Model" group with exactly this name; null when there is none
    // (or it would be the emitter itself).
    TNode* FindModel();
    // The panel's model list: the names of the "Model" group's nodes in group order. Choosing
    // an entry names that model; choosing none (null) clears the name.
    std::vector<std::string> ModelChoices() const;
    void ChooseModel(const char* entry);

    char ModelName[kEmitterNameSize] = "";
    // Model instances drawn by the last Render.
    uint32_t drawnCount = 0;

protected:
    void InitEmitter(bool box);
    void ReleaseEmitter() { ParticleEmitter::ReleaseEmitter(); }
};

class TNode_ParticaleModelEmmiter;

class TNode_ParticaleModelEmmiter_Desc final
    : public EmitterType<TNode_ParticaleModelEmmiter_Desc, TNode_ParticaleModelEmmiter> {
public:
    TNode_ParticaleModelEmmiter_Desc();
};

class TNode_ParticaleModelEmmiter : public EmitterNode<TNode_ParticaleModelEmmiter_Desc, ModelParticleEmitter> {
public:
    const char* PanelDialog() const override { return "IDD_ParticaleModelEmmiter"; }
    const char* PanelPrefix() const override { return "IDPRMD_"; }
};

} // namespace voxra
