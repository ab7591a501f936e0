// The fade node: a full-screen colour overlay drawn last, whose colour the value container
// carries through the scene file and the editor panel.
#pragma once
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Fade;

class TNode_Fade_Desc final : public NodeType<TNode_Fade_Desc, TNode_Fade> {
public:
    TNode_Fade_Desc();
    // The kit copies the colour; the fade state is copied here (the copy keeps its own buffer).
    TNode* Clone(const TNode& source) const override;
};

class TNode_Fade : public KitNode<TNode_Fade_Desc> {
public:
    // The shortest fade a command may ask for, in seconds.
    static constexpr float kMinFadeSeconds = 0.01f;

    void Init() override;
    void Update(float seconds) override;
    void Render() override;
    void Command(const char* name, int count, const char* parameter) override;
    void Start() override;
    void Stop() override;
    void PullEditorTransform() override;
    void PushEditorTransform() override;

    // Level change per second.
    float fadeRate = 1.0f;
    // Overlay colour, 0 to 1.
    float R = 1.0f;
    float G = 1.0f;
    float B = 1.0f;
    // Current strength, 0 to 1.
    float level = 0.0f;
    bool appearing = false;
    int quadBuffer = -1;
};

} // namespace voxra
