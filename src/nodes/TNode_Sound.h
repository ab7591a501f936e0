// The sound node: a sound effect played at its position in the scene.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Sound;

class TNode_Sound_Desc final : public NodeType<TNode_Sound_Desc, TNode_Sound> {
public:
    TNode_Sound_Desc();
};

class TNode_Sound : public KitNode<TNode_Sound_Desc> {};

} // namespace voxra
