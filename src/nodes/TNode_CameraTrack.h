// The camera track: a camera path that the saver controller plays while the scene runs.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_CameraTrack;

class TNode_CameraTrack_Desc final : public NodeType<TNode_CameraTrack_Desc, TNode_CameraTrack> {
public:
    TNode_CameraTrack_Desc();
};

class TNode_CameraTrack : public KitNode<TNode_CameraTrack_Desc> {};

} // namespace voxra
