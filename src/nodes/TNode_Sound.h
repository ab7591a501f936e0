// The sound node: a sound effect played at its position in the scene. As a 3D sound it is
// panned by its direction from the camera and faded linearly between two distances.
#pragma once
#include "scene/NodeKit.h"

#include <cstdint>

namespace voxra {

class TNode_Sound;

class TNode_Sound_Desc final : public NodeType<TNode_Sound_Desc, TNode_Sound> {
public:
    TNode_Sound_Desc();
};

class TNode_Sound : public KitNode<TNode_Sound_Desc> {
public:
    void LoadProperties(const TiXmlElement& properties) override;
    void Update(float seconds) override;
    void SetActive(bool flag) override;
    void Start() override;
    void Stop() override;
    void Release() override;

    // 1 within the fall-off distance, 0 beyond the distance, linear between; 0 for a distance
    // at or inside the fall-off distance once past the fall-off.
    static float DistanceGain(float d, float distance, float fallOff);

    bool is3D = true;
    float distance = 30.0f;
    float distToFall = 10.0f;
    bool looped = false;
    char file[128] = {};
    int32_t sample = -1;
    float volume = 1.0f;
};

} // namespace voxra
