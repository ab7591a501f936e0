// The saver controller: plays the scene's camera tracks one after another, in shuffled order,
// as the camera of a running scene.
#pragma once
#include "scene/NodeKit.h"

#include <vector>

namespace voxra {

class TNode_CameraTrack;
class TNode_SaverController;

class TNode_SaverController_Desc final : public NodeType<TNode_SaverController_Desc, TNode_SaverController> {
public:
    TNode_SaverController_Desc();
};

class TNode_SaverController : public KitNode<TNode_SaverController_Desc> {
public:
    void Init() override;
    void Update(float seconds) override;
    void Start() override;
    void Stop() override;
    void PushEditorTransform() override;

    // -1: idle, no track to play.
    int32_t currentTrack = -1;
    // The scene's camera tracks with a whole segment, shuffled; the scene owns them.
    std::vector<TNode_CameraTrack*> playlist;
    float savedYaw = 0.0f;
    float savedPitch = 0.0f;
    float savedDistance = 0.0f;
    int32_t savedSegment = 0;

private:
    void BuildPlaylist();
    // False when the playing track is no longer in the scene.
    bool CurrentStillExists() const;
};

} // namespace voxra
