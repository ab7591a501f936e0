// The point light: a passive colour and radius record read by per-pixel lighting and flares.
#pragma once
#include "nodes/NodeShared.h"
#include "scene/NodeKit.h"

namespace voxra {

class TNode_PointLight;

class TNode_PointLight_Desc final : public NodeType<TNode_PointLight_Desc, TNode_PointLight> {
public:
    TNode_PointLight_Desc();
};

class TNode_PointLight : public KitNode<TNode_PointLight_Desc> {
public:
    void Init() override;
    void Update(float seconds) override;
    void Render() override;

    nodeshared::IconMesh icon;
    // World units; lit surfaces fade to nothing at this distance.
    float Radius = 10.0f;
    float R = 1.0f;
    float G = 1.0f;
    float B = 1.0f;
};

} // namespace voxra
