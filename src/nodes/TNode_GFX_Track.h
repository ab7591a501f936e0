// The track modifier: makes its node follow a named track while the scene runs, facing along it.
#pragma once
#include "core/Math.h"
#include "scene/NodeKit.h"

namespace voxra {

class TNode_GFX_Track;
class TNode_Track;

class TNode_GFX_Track_Desc final : public GfxType<TNode_GFX_Track_Desc, TNode_GFX_Track> {
public:
    TNode_GFX_Track_Desc();
};

class TNode_GFX_Track : public KitGfx<TNode_GFX_Track_Desc> {
public:
    void AttachTo(TNode& node) override;
    void Start() override;
    void Update(float seconds) override;
    void Stop() override;
    void Release() override;

    bool IsFollowing() const { return following; }

    char TrackName[128] = {};

private:
    // The first Track of the group with exactly this name, when it has two points or more.
    TNode_Track* FindTrack() const;
    bool TrackStillExists() const;
    void PlaceOwner();

    TNode_Track* track = nullptr;
    bool following = false;
    // The traversal values this modifier drives; a track shared by several modifiers keeps
    // each one's own progress here.
    float distance = 0.0f;
    int32_t segment = 0;
    float yaw = 0.0f;
    float pitch = 0.0f;
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 ownerPosition{0.0f, 0.0f, 0.0f};
    Matrix ownerRotation;
};

} // namespace voxra
