// The camera track: a camera path that the saver controller plays while the scene runs. In the
// editor it shows its curve while selected, and in test mode it drives the editor camera.
#pragma once
#include "nodes/TrackPath.h"
#include "scene/NodeKit.h"

namespace voxra {

class TNode_CameraTrack;

class TNode_CameraTrack_Desc final : public NodeType<TNode_CameraTrack_Desc, TNode_CameraTrack> {
public:
    TNode_CameraTrack_Desc();
    TNode* Clone(const TNode& source) const override;
};

class TNode_CameraTrack : public KitNode<TNode_CameraTrack_Desc> {
public:
    void Init() override;
    void SaveProperties(XmlWriter& writer) override;
    void LoadProperties(const TiXmlElement& properties) override;
    void Update(float seconds) override;
    void Render() override;
    void KeyboardInput() override;
    void MouseInput(const MouseState& mouse) override;
    void PushEditorTransform() override;
    void PullEditorTransform() override;

    void ResetTraversal(int segment) { path.ResetTraversal(segment); }
    void AdvanceTraversal(float seconds) { path.AdvanceTraversal(seconds); }
    Traversal& GetTraversal() { return path.traversal; }
    // The field of view to project with: FOV brought into (0, 180) degrees.
    float UsableFov() const;
    // Test mode (F12): the track drives the editor camera. Needs two points.
    void ToggleTest();
    bool InTestMode() const { return testing; }

    TrackPath path{true};
    float FOV = 45.0f;

private:
    void CopyToCamera();
    bool testing = false;
};

// The projection for a horizontal field of view in degrees (the vertical one is 0.75 of it),
// with the depth terms every projection of the program shares.
Matrix TrackProjection(float fovDegrees);

} // namespace voxra
