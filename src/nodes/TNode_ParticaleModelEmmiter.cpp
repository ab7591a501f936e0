// The model emitters' drawing and the point model emitter's descriptor record.
#include "nodes/TNode_ParticaleModelEmmiter.h"

#include "core/Text.h"
#include "nodes/TNode_Model.h"
#include "scene/Scene.h"

#include <cstring>

namespace voxra {

namespace {

// The Model node's alpha, which the instances fade; null for a node of another type in the
// group (drawn unfaded).
float* ModelAlphaField(TNode& model)
{
    auto* typed = dynamic_cast<TNode_Model*>(&model);
    return typed ? &typed->Alpha : nullptr;
}

// Set while any model emitter draws its instances: a draw reached from inside one (a model
// whose drawing leads back to an emitter) draws nothing instead of recursing.
bool drawingInstances = false;

} // namespace

void ModelParticleEmitter::InitEmitter(bool box)
{
    ParticleEmitter::InitEmitter(box);
    ModelName[0] = '\0';
}

TNode* ModelParticleEmitter::FindModel()
{
    // No name chosen yet means no model, even if some Model node has no name either.
    if (!ModelName[0])
        return nullptr;
    TypeGroup* group = FindTypeGroup(GroupName::Model);
    if (!group)
        return nullptr;
    for (TNode* node : group->members)
        if (node && std::strcmp(node->GetName(), ModelName) == 0)
            return node == this ? nullptr : node;
    return nullptr;
}

std::vector<std::string> ModelParticleEmitter::ModelChoices() const
{
    std::vector<std::string> names;
    if (TypeGroup* group = FindTypeGroup(GroupName::Model))
        for (TNode* node : group->members)
            if (node)
                names.emplace_back(node->GetName());
    return names;
}

void ModelParticleEmitter::ChooseModel(const char* entry) { CopyName(ModelName, entry ? entry : ""); }

void ModelParticleEmitter::Render()
{
    if (drawingInstances)
        return;
    drawnCount = 0;
    if (!IsSceneRunning())
        DrawMarker();
    TNode* model = liveCount > 0 ? FindModel() : nullptr;
    if (!model) {
        DrawEditorVisuals();
        return;
    }
    drawingInstances = true;
    float* alphaField = ModelAlphaField(*model);
    const float savedAlpha = alphaField ? *alphaField : 1.0f;
    const Vector3 savedPosition = model->position;
    for (int i = 0; i < kParticleCapacity && drawnCount < uint32_t(liveCount); ++i) {
        const Particle& p = particles[i];
        if (!p.alive)
            continue;
        if (alphaField)
            *alphaField = ParticleAlpha(p) * savedAlpha / 255.0f;
        model->SetPosition(p.position.x, p.position.y, p.position.z);
        model->Update(0.0f);
        model->Render();
        ++drawnCount;
    }
    model->SetPosition(savedPosition.x, savedPosition.y, savedPosition.z);
    if (alphaField)
        *alphaField = savedAlpha;
    drawingInstances = false;
    DrawEditorVisuals();
}

TNode_ParticaleModelEmmiter_Desc::TNode_ParticaleModelEmmiter_Desc()
    : EmitterType({.typeName = "ParticaleModelEmmiter",
          .listKind = kListGeomObj,
          .category = "Particals",
          .label = "EMD Point",
          .guiFile = "Data\\Editor\\Node GUI\\ParticaleModelEmmiter_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::Particles,
          .typeGroup = GroupName::ParticleEmitter})
{
}

} // namespace voxra
