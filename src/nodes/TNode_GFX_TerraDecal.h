// The terrain decal modifier: textured rectangles laid on a terrain, following its relief.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_GFX_TerraDecal;

class TNode_GFX_TerraDecal_Desc final : public GfxType<TNode_GFX_TerraDecal_Desc, TNode_GFX_TerraDecal> {
public:
    TNode_GFX_TerraDecal_Desc();
};

class TNode_GFX_TerraDecal : public KitGfx<TNode_GFX_TerraDecal_Desc> {};

} // namespace voxra
