// The fade node: a full-screen colour overlay drawn last, whose colour the value container
// carries through the scene file and the editor panel.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Fade;

class TNode_Fade_Desc final : public NodeType<TNode_Fade_Desc, TNode_Fade> {
public:
    TNode_Fade_Desc();
};

class TNode_Fade : public KitNode<TNode_Fade_Desc> {
public:
    // Overlay colour, 0 to 1.
    float R = 1.0f;
    float G = 1.0f;
    float B = 1.0f;
};

} // namespace voxra
