// The track: a path of points that Track modifiers make their nodes follow.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Track;

class TNode_Track_Desc final : public NodeType<TNode_Track_Desc, TNode_Track> {
public:
    TNode_Track_Desc();
};

class TNode_Track : public KitNode<TNode_Track_Desc> {};

} // namespace voxra
