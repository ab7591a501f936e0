// The point-light flare modifier: a camera-facing glow at its light, faded by visibility.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_GFX_PL_Flare;

class TNode_GFX_PL_Flare_Desc final : public GfxType<TNode_GFX_PL_Flare_Desc, TNode_GFX_PL_Flare> {
public:
    TNode_GFX_PL_Flare_Desc();
};

class TNode_GFX_PL_Flare : public KitGfx<TNode_GFX_PL_Flare_Desc> {};

} // namespace voxra
