// The sun: a corona and lens-flare sprites, faded by how much of the sun is visible.
#pragma once
#include "nodes/NodeShared.h"
#include "render/OcclusionQueries.h"
#include "render/TextureManager.h"
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Sun;

class TNode_Sun_Desc final : public NodeType<TNode_Sun_Desc, TNode_Sun> {
public:
    TNode_Sun_Desc();
    // The colour is written by the node itself (after the rotation block).
    TNode* Clone(const TNode& source) const override;
};

struct SunFlareElement {
    float position = 0.0f; // along the line from the sun through the screen centre
    int32_t texture = 0;
    float size = 0.0f;     // screen units
    int32_t r = 0, g = 0, b = 0;
};

class TNode_Sun : public KitNode<TNode_Sun_Desc> {
public:
    static constexpr int kTextures = 4;
    static constexpr int kMaxElements = 6;
    // How far the sun is drawn from the camera, in world units.
    static constexpr float kSunDistance = 350.0f;

    void Init() override;
    void SaveProperties(XmlWriter& writer) override;
    void LoadProperties(const TiXmlElement& properties) override;
    void Update(float seconds) override;
    void Render() override;
    void PullEditorTransform() override;
    void Release() override;

    // Degrees between the view axis and a point in view space; no NaN for any input (atan2).
    static float AngleFromViewAxis(const Vector3& viewSpace);
    // The corona's size in screen units at that angle, 0 beyond visibleAngle (nothing drawn).
    float CoronaSize(float angle) const;
    // Where an element at `position` along the sun-centre line sits on screen (0..1, top left
    // origin) for the sun at (sx, sy). A sun at the exact centre puts every element there.
    static void ElementCentre(float sx, float sy, float position, float& cx, float& cy);
    // Visibility the last Render drew with, 0 to 1.
    float LastVisibility() const { return visibility; }

    OcclusionQueries queries;
    int quadBuffer = -1;
    int32_t elementCount = kMaxElements;
    TextureRef textures[kTextures];
    SunFlareElement elements[kMaxElements];
    float coronaBase = 0.35f;
    float coronaGrowth = 0.75f;
    float growthAngle = 22.0f;
    float visibleAngle = 35.0f;
    int32_t coronaColour[3] = {230, 180, 55};
    float sunAngle = 0.0f;
    nodeshared::IconMesh icon;
    // Saved and loaded; nothing draws with them.
    float R = 0.2f;
    float G = 0.2f;
    float B = 0.2f;

private:
    float visibility = 1.0f;
};

} // namespace voxra
