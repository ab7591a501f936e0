// The sky box: six textured faces around the camera, drawn before everything else.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_SkyBox;

class TNode_SkyBox_Desc final : public NodeType<TNode_SkyBox_Desc, TNode_SkyBox> {
public:
    TNode_SkyBox_Desc();
};

class TNode_SkyBox : public KitNode<TNode_SkyBox_Desc> {};

} // namespace voxra
