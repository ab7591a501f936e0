// The per-pixel lighting modifier: draws its model lit by the scene's lights, in the model's place.
#pragma once
#include "core/Math.h"
#include "scene/NodeKit.h"

namespace voxra {

class Mesh;
class SkinningPose;
class TNode_GFX_PerPixelLighting;

class TNode_GFX_PerPixelLighting_Desc final
    : public GfxType<TNode_GFX_PerPixelLighting_Desc, TNode_GFX_PerPixelLighting> {
public:
    TNode_GFX_PerPixelLighting_Desc();
};

class TNode_GFX_PerPixelLighting : public KitGfx<TNode_GFX_PerPixelLighting_Desc> {
public:
    void AttachTo(TNode& node) override;
    void Render() override;
    void Release() override;
};

// What the lit passes need of a model.
struct LitModel {
    Mesh* mesh = nullptr;
    Matrix world;
    Vector4 color{1.0f, 1.0f, 1.0f, 1.0f}; // R, G, B, Alpha
    // Attached for the draws and detached after, as the model itself draws.
    SkinningPose* animGraph = nullptr;
    int alphaRef = 25; // 0..255, for the mesh's blended draws
};

// Draws the mesh additively: the ambient pass (once per ambient light, or once at 0.15 grey
// when there is none), then one draw per directional and per point light, each with its Phong
// shader (the mesh picks the skinning variant when it has a graph). The material's second
// texture is bound for the duration: the lit shaders read it as a height map for bumps.
// Returns the number of draws made.
int DrawLitModel(const LitModel& model);

} // namespace voxra
