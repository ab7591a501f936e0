// The terrain grass modifier: layers of swaying grass blades painted onto a terrain.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_GFX_TerraGrass;

class TNode_GFX_TerraGrass_Desc final : public GfxType<TNode_GFX_TerraGrass_Desc, TNode_GFX_TerraGrass> {
public:
    TNode_GFX_TerraGrass_Desc();
};

class TNode_GFX_TerraGrass : public KitGfx<TNode_GFX_TerraGrass_Desc> {};

} // namespace voxra
