// The ocean: a wave surface from a statistical spectrum, tiled around the camera.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Ocean;

class TNode_Ocean_Desc final : public NodeType<TNode_Ocean_Desc, TNode_Ocean> {
public:
    TNode_Ocean_Desc();
};

class TNode_Ocean : public KitNode<TNode_Ocean_Desc> {};

} // namespace voxra
