// The track modifier: makes its node follow a named track while the scene runs.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_GFX_Track;

class TNode_GFX_Track_Desc final : public GfxType<TNode_GFX_Track_Desc, TNode_GFX_Track> {
public:
    TNode_GFX_Track_Desc();
};

class TNode_GFX_Track : public KitGfx<TNode_GFX_Track_Desc> {};

} // namespace voxra
