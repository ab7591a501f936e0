// The music node: background music, an optional start piece followed by a loop.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Music;

class TNode_Music_Desc final : public NodeType<TNode_Music_Desc, TNode_Music> {
public:
    TNode_Music_Desc();
};

class TNode_Music : public KitNode<TNode_Music_Desc> {};

} // namespace voxra
