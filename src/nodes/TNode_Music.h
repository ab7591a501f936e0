// The music node: background music, an optional start piece played once and then a loop piece
// repeated while the node is active; without a start piece the loop fades in over two seconds.
#pragma once
#include "scene/NodeKit.h"

#include <cstdint>

namespace voxra {

class TNode_Music;

class TNode_Music_Desc final : public NodeType<TNode_Music_Desc, TNode_Music> {
public:
    TNode_Music_Desc();
    // The copy shares the source's streams, as two nodes naming the same files do.
    TNode* Clone(const TNode& source) const override;
};

class TNode_Music : public KitNode<TNode_Music_Desc> {
public:
    static constexpr float kFadeInPerSecond = 0.5f;

    void LoadProperties(const TiXmlElement& properties) override;
    void Update(float seconds) override;
    void SetActive(bool flag) override;
    void Start() override;
    void Stop() override;
    void Release() override;

    int32_t startStream = -1;
    int32_t loopStream = -1;
    float fadeLevel = 0.0f;
    float volume = 1.0f;
    char startFile[128] = {};
    char loopFile[128] = {};

private:
    static void StartPieceEnded(int stream, void* user);
    void StopStreams();
    int VolumeLevel(float factor) const;
};

} // namespace voxra
