// The Track node: its descriptor record, file I/O and editor behaviour around the shared path.
#include "nodes/TNode_Track.h"

#include "core/MouseState.h"
#include "platform/Input.h"
#include "render/RenderDevice.h"
#include "scene/EditedTransform.h"
#include "scene/Scene.h"

namespace voxra {

TNode_Track_Desc::TNode_Track_Desc()
    : NodeType({.typeName = "Track",
          .listKind = kListGeomObj,
          .category = "Track",
          .label = "Track",
          .guiFile = "Data\\Editor\\Node GUI\\Track_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::Objects,
          .typeGroup = GroupName::Track,
          .showBounds = false})
{
}

// After the base copy, the path is copied through CopyFrom.
TNode* TNode_Track_Desc::Clone(const TNode& source) const
{
    TNode* copy = NodeType::Clone(source);
    auto* from = dynamic_cast<const TNode_Track*>(&source);
    auto* to = dynamic_cast<TNode_Track*>(copy);
    if (from && to)
        to->path.CopyFrom(from->path);
    return copy;
}

// The node starts at the origin with a one-point path at that position, a turn rate of 0.1 and a
// freshly rebuilt path.
void TNode_Track::Init()
{
    KitNode::Init();
    position = {0.0f, 0.0f, 0.0f};
    path.points.assign(1, PathPoint{});
    path.points[0].SetPosition(position);
    path.traversal.turnRate = 0.1f;
    dirtyCount = 2;
    path.Rebuild();
}

void TNode_Track::SaveProperties(XmlWriter& writer) { path.Save(writer, nullptr); }

void TNode_Track::LoadProperties(const TiXmlElement& properties) { path.Load(properties, nullptr, GetName()); }

// The traversal is previewed only while selected and with at least two points. When it finishes it
// restarts at segment 0, so the preview loops.
void TNode_Track::Update(float seconds)
{
    if (dirtyCount > 0)
        --dirtyCount;
    if (selected && path.PointCount() >= 2) {
        path.AdvanceTraversal(seconds);
        if (path.traversal.finished)
            path.ResetTraversal(0);
    }
}

// Draws nothing unless selected. The curve needs two or more points; the markers are always drawn.
void TNode_Track::Render()
{
    if (!selected)
        return;
    if (path.PointCount() > 1)
        path.DrawCurve();
    path.DrawMarkers();
}

void TNode_Track::KeyboardInput()
{
    using namespace platform;
    InputDevice& input = GetInputDevice();
    // P adds a point at the camera and, on success, moves the gizmo to match. Y deletes the
    // selected point and T toggles looping.
    if (input.KeyDown(DIK_P, 1) && path.AddPoint({SceneCamera.xc, SceneCamera.yc, SceneCamera.zc}))
        PushEditorTransform();
    if (input.KeyDown(DIK_Y, 1))
        path.DeleteSelected();
    if (input.KeyDown(DIK_T, 1))
        path.ToggleLoop();
}

void TNode_Track::MouseInput(const MouseState& mouse)
{
    // The editor hands the mouse on only when neither its GUI nor the gizmo took the click.
    if (selected && path.PickWithMouse(mouse, scale.z))
        PushEditorTransform();
}

// The gizmo goes to the selected point when its index is valid, otherwise to the node itself.
void TNode_Track::PushEditorTransform()
{
    if (!editContext)
        return;
    editContext->enabled = true;
    if (path.selected >= 0 && path.selected < path.PointCount())
        editContext->position = path.points[size_t(path.selected)].Position();
    else
        editContext->position = position;
}

// The inverse of PushEditorTransform: the gizmo moves the selected point if one is valid,
// otherwise the node.
void TNode_Track::PullEditorTransform()
{
    if (!editContext)
        return;
    if (path.selected >= 0 && path.selected < path.PointCount())
        path.MovePoint(path.selected, editContext->position);
    else
        position = editContext->position;
}

} // namespace voxra
