// The ambient light: a passive colour record that per-pixel lighting reads from its type group.
#pragma once
#include "nodes/NodeShared.h"
#include "scene/NodeKit.h"

namespace voxra {

class TNode_AmbientLight;

class TNode_AmbientLight_Desc final : public NodeType<TNode_AmbientLight_Desc, TNode_AmbientLight> {
public:
    TNode_AmbientLight_Desc();
};

class TNode_AmbientLight : public KitNode<TNode_AmbientLight_Desc> {
public:
    void Init() override;
    void Update(float seconds) override;
    void Render() override;

    nodeshared::IconMesh icon;
    float R = 0.2f;
    float G = 0.2f;
    float B = 0.2f;
};

} // namespace voxra
