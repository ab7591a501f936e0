// The point light: a passive colour and radius record read by per-pixel lighting and flares.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_PointLight;

class TNode_PointLight_Desc final : public NodeType<TNode_PointLight_Desc, TNode_PointLight> {
public:
    TNode_PointLight_Desc();
};

class TNode_PointLight : public KitNode<TNode_PointLight_Desc> {};

} // namespace voxra
