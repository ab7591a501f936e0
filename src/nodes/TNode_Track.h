// The track: a path of points that Track modifiers make their nodes follow. In the editor it
// shows its curve and walks its traversal while selected; while the scene runs it draws nothing.
#pragma once
#include "nodes/TrackPath.h"
#include "scene/NodeKit.h"

namespace voxra {

class TNode_Track;

class TNode_Track_Desc final : public NodeType<TNode_Track_Desc, TNode_Track> {
public:
    TNode_Track_Desc();
    TNode* Clone(const TNode& source) const override;
};

class TNode_Track : public KitNode<TNode_Track_Desc> {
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

    TrackPath path{false};
};

} // namespace voxra
