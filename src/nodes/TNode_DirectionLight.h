// The directional light: a passive colour and direction record read by per-pixel lighting.
#pragma once
#include "nodes/NodeShared.h"
#include "scene/NodeKit.h"

namespace voxra {

class TNode_DirectionLight;

class TNode_DirectionLight_Desc final : public NodeType<TNode_DirectionLight_Desc, TNode_DirectionLight> {
public:
    TNode_DirectionLight_Desc();
    // The colour is written by the node itself (after the rotation block), so the kit's table
    // does not copy it.
    TNode* Clone(const TNode& source) const override;
};

class TNode_DirectionLight : public KitNode<TNode_DirectionLight_Desc> {
public:
    void Init() override;
    void SaveProperties(XmlWriter& writer) override;
    void LoadProperties(const TiXmlElement& properties) override;
    void Update(float seconds) override;
    void Render() override;

    // Where the light travels: (0, -1, 0) turned by the node's rotation.
    Vector3 Direction() const;

    nodeshared::IconMesh icon;
    float R = 1.0f;
    float G = 1.0f;
    float B = 1.0f;
};

} // namespace voxra
