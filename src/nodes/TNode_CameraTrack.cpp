// The CameraTrack node: its descriptor record, file I/O, test mode and editor keys around the
// shared path.
#include "nodes/TNode_CameraTrack.h"

#include "core/MouseState.h"
#include "platform/Input.h"
#include "render/RenderDevice.h"
#include "scene/EditedTransform.h"
#include "scene/Scene.h"

#include <cmath>

namespace voxra {
namespace {

// A FOV of 0 or below, or of 180 degrees or more, has no usable tangent: the first kind gets
// the default, the second the widest the panel allows.
constexpr float kDefaultFov = 45.0f;
// FOV values of 180 degrees or more are replaced by this.
constexpr float kWidestFov = 120.0f;

} // namespace

// Both angles are the degrees turned into radians, the second being 0.75 of the first. A fov of 60
// gives about 1.047 and 0.785.
Matrix TrackProjection(float fov) { return MakeProjection(fov * 0.017453292f, fov * 0.01308997f); }

// This type is copyable, draws no bounds and is not drawn while the scene runs. It has no table
// properties, because the path and FOV go through SaveProperties and LoadProperties.
TNode_CameraTrack_Desc::TNode_CameraTrack_Desc()
    : NodeType({.typeName = "CameraTrack",
          .listKind = kListGeomObj,
          .category = "Cameras",
          .label = "TrackCam",
          .guiFile = "Data\\Editor\\Node GUI\\CameraTrack_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = false,
          .hasPosition = false,
          .hasScale = false,
          .drawPriority = DrawPriority::Objects,
          .typeGroup = GroupName::CameraTrack,
          .showBounds = false})
{
}

// The path and FOV are copied here, since the base clone knows nothing of them.
TNode* TNode_CameraTrack_Desc::Clone(const TNode& source) const
{
    TNode* copy = NodeType::Clone(source);
    auto* from = dynamic_cast<const TNode_CameraTrack*>(&source);
    auto* to = dynamic_cast<TNode_CameraTrack*>(copy);
    if (from && to) {
        to->path.CopyFrom(from->path);
        to->FOV = from->FOV;
    }
    return copy;
}

// The track starts with a single default point. Test mode and the editor preview both need a
// second point.
void TNode_CameraTrack::Init()
{
    KitNode::Init();
    position = {0.0f, 0.0f, 0.0f};
    testing = false;
    dirtyCount = 2;
    FOV = kDefaultFov;
    path.points.assign(1, PathPoint{});
    path.Rebuild();
}

// 200 gives 120, -5 or NaN gives 45, 0.3 gives 1, and 90 stays 90.
float TNode_CameraTrack::UsableFov() const
{
    if (FOV >= 180.0f)
        return kWidestFov;
    if (!(FOV > 0.0f))
        return kDefaultFov;
    return FOV < 1.0f ? 1.0f : FOV; // a hair above 0 would make the scale infinite
}

void TNode_CameraTrack::SaveProperties(XmlWriter& writer) { path.Save(writer, &FOV); }

void TNode_CameraTrack::LoadProperties(const TiXmlElement& properties) { path.Load(properties, &FOV, GetName()); }

void TNode_CameraTrack::CopyToCamera()
{
    const Traversal& t = path.traversal;
    SceneCamera.xc = t.position.x;
    SceneCamera.yc = t.position.y;
    SceneCamera.zc = t.position.z;
    SceneCamera.alpha = t.yaw;
    SceneCamera.betta = t.pitch;
}

// In test mode the traversal drives the editor camera. Otherwise a selected track with two or more
// points runs its traversal as a preview without moving the camera.
void TNode_CameraTrack::Update(float seconds)
{
    if (dirtyCount > 0)
        --dirtyCount;
    if (testing) {
        path.AdvanceTraversal(seconds);
        CopyToCamera();
        // At the end the traversal restarts at segment 0, and the camera is placed there in the
        // same update, so it never holds the finished position for a frame.
        if (path.traversal.finished) {
            path.ResetTraversal(0);
            CopyToCamera();
        }
    } else if (selected && path.PointCount() >= 2) {
        path.AdvanceTraversal(seconds);
        if (path.traversal.finished)
            path.ResetTraversal(0);
    }
}

// Nothing is drawn unless the track is selected, and nothing is drawn in test mode, where the
// camera rides the curve.
void TNode_CameraTrack::Render()
{
    if (!selected || testing)
        return;
    if (path.PointCount() > 1)
        path.DrawCurve();
    // The camera model at the traversal position waits for the editor's meshes; the traversal
    // marker stands in for it.
    path.DrawMarkers();
}

// Entering test mode puts the camera at the start of segment 0. The projection switches only when
// a device exists: the track's FOV going in, and a fixed projection coming out.
void TNode_CameraTrack::ToggleTest()
{
    if (path.PointCount() < 2)
        return;
    testing = !testing;
    if (testing) {
        path.ResetTraversal(0);
        CopyToCamera();
    }
    RenderDevice& device = GetRenderDevice();
    if (device.HasDevice())
        device.SetProjection(testing ? TrackProjection(UsableFov()) : MakeProjection(0.70685834f, 0.57595867f));
}

void TNode_CameraTrack::KeyboardInput()
{
    using namespace platform;
    InputDevice& input = GetInputDevice();
    // The point is added at the editor camera. The gizmo follows only when AddPoint reports
    // success.
    if (input.KeyDown(DIK_P, 1) && path.AddPoint({SceneCamera.xc, SceneCamera.yc, SceneCamera.zc}))
        PushEditorTransform();
    if (input.KeyDown(DIK_Y, 1))
        path.DeleteSelected();
    if (input.KeyDown(DIK_T, 1))
        path.ToggleLoop();
    // The last point's target would be that of an anchor no segment starts from.
    bool anchor = path.SelectedIsAnchor() && path.selected != path.PointCount() - 1;
    // Toggling UseTPoint changes the segment shape, so the path is rebuilt.
    if (input.KeyDown(DIK_R, 1) && anchor) {
        PathPoint& p = path.points[size_t(path.selected)];
        p.UseTPoint = !p.UseTPoint;
        path.Rebuild();
    }
    // E is not limited to anchors other than the last one. It moves the target of any selected
    // anchor whose UseTPoint is on to the camera.
    if (input.KeyDown(DIK_E, 1) && path.SelectedIsAnchor() && path.points[size_t(path.selected)].UseTPoint) {
        PathPoint& p = path.points[size_t(path.selected)];
        p.tx = SceneCamera.xc;
        p.ty = SceneCamera.yc;
        p.tz = SceneCamera.zc;
        path.Rebuild();
    }
    if (input.KeyDown(DIK_F12, 1))
        ToggleTest();
}

void TNode_CameraTrack::MouseInput(const MouseState& mouse)
{
    // The editor hands the mouse on only when neither its GUI nor the gizmo took the click.
    if (selected && path.PickWithMouse(mouse, scale.z))
        PushEditorTransform();
}

void TNode_CameraTrack::PushEditorTransform()
{
    if (!editContext)
        return;
    // A point selection wins over a target selection.
    bool point = path.selected >= 0 && path.selected < path.PointCount();
    bool target = path.selectedTarget >= 0 && path.selectedTarget < path.PointCount();
    editContext->enabled = point || target;
    if (point)
        editContext->position = path.points[size_t(path.selected)].Position();
    else if (target)
        editContext->position = path.points[size_t(path.selectedTarget)].Target();
}

void TNode_CameraTrack::PullEditorTransform()
{
    if (!editContext)
        return;
    // Moving a point goes through MovePoint, which handles the rebuild for it.
    if (path.selected >= 0 && path.selected < path.PointCount()) {
        path.MovePoint(path.selected, editContext->position);
    } else if (path.selectedTarget >= 0 && path.selectedTarget < path.PointCount()) {
        PathPoint& p = path.points[size_t(path.selectedTarget)];
        Vector3 to = editContext->position;
        // The target is rewritten and the path rebuilt only when the gizmo actually moved it, so
        // an unchanged gizmo costs no rebuild each frame.
        if (p.tx != to.x || p.ty != to.y || p.tz != to.z) {
            p.tx = to.x, p.ty = to.y, p.tz = to.z;
            path.Rebuild();
        }
    }
}

} // namespace voxra
