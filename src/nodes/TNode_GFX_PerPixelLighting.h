// The per-pixel lighting modifier: draws its model lit by the scene's lights, in the model's place.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_GFX_PerPixelLighting;

class TNode_GFX_PerPixelLighting_Desc final
    : public GfxType<TNode_GFX_PerPixelLighting_Desc, TNode_GFX_PerPixelLighting> {
public:
    TNode_GFX_PerPixelLighting_Desc();
};

class TNode_GFX_PerPixelLighting : public KitGfx<TNode_GFX_PerPixelLighting_Desc> {
public:
    void AttachTo(TNode& node) override;
    void Release() override;
};

} // namespace voxra
