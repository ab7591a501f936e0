// The reflection modifier: puts its node into the group the water types mirror.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_GFX_Reflection;

class TNode_GFX_Reflection_Desc final : public GfxType<TNode_GFX_Reflection_Desc, TNode_GFX_Reflection> {
public:
    TNode_GFX_Reflection_Desc();
};

class TNode_GFX_Reflection : public KitGfx<TNode_GFX_Reflection_Desc> {};

} // namespace voxra
