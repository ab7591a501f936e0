// What the Track and CameraTrack nodes share: a path of cubic Bezier segments (every third point
// an anchor, the two between them its handles), its segment lengths and line-strip buffer, and
// the traversal that walks it at the anchors' speeds, easing its view towards the path.
#pragma once
#include "core/Math.h"
#include "core/MouseState.h"

#include <cstdint>
#include <vector>

class TiXmlElement;

namespace voxra {

class XmlWriter;

// Beyond this a path takes no more points, whether added in the editor or read from a file.
constexpr int kMaxPathPoints = 150;

// One point of either path type. The Track saves only x, y, z and Speed; FreezeTime, the target
// and RotSpeed belong to camera points. Only anchors' values take part in the traversal.
struct PathPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float FreezeTime = 0.0f;
    bool UseTPoint = false;
    float tx = 0.0f, ty = 0.0f, tz = 0.0f;
    float Speed = 2.0f;
    float RotSpeed = 1.0f;

    Vector3 Position() const { return {x, y, z}; }
    void SetPosition(Vector3 p) { x = p.x, y = p.y, z = p.z; }
    Vector3 Target() const { return {tx, ty, tz}; }
};

struct Traversal {
    float speed = 0.0f;
    float distance = 0.0f; // within the current segment
    bool finished = false; // wrapped past the last segment in the last advance
    float turnRate = 0.1f; // the Track's; camera paths turn at their anchors' RotSpeed
    int32_t segment = 0;
    float yaw = 0.0f;      // degrees, [0, 360)
    float pitch = 0.0f;    // degrees
    Vector3 position{0.0f, 0.0f, 0.0f};
    float freezeTimer = 0.0f; // camera paths only
};

class TrackPath {
public:
    explicit TrackPath(bool camera) : camera(camera) { points.resize(1); }
    ~TrackPath();
    TrackPath(const TrackPath&) = delete;
    TrackPath& operator=(const TrackPath&) = delete;
    // Points, flags, traversal; the copy makes its own buffer.
    void CopyFrom(const TrackPath& other);

    int PointCount() const { return int(points.size()); }
    int SegmentCount() const { return (PointCount() - 1) / 3; }
    // B(t) of segment s: t = 1 is its start anchor, t = 0 its end anchor.
    Vector3 Bezier(int segment, float t) const;
    float SegmentLength(int segment) const;
    // Lengths and the line-strip buffer, after any change of points.
    void Rebuild();

    void ResetTraversal(int segment);
    void AdvanceTraversal(float seconds);

    // Editing. Each refuses what the path cannot take and says whether it changed anything.
    bool AddPoint(Vector3 at);
    bool DeleteSelected();
    bool ToggleLoop();
    // The editor's move of one point: an anchor takes its handles along, a moved handle puts
    // its anchor's other handle opposite it, across the seam of a looped path too.
    void MovePoint(int index, Vector3 to);
    // Selects the point, or the camera target, under the mouse (0..1 of the image) that is
    // nearest the camera, each point widened by `widen` in clip space; false when none is there.
    bool Pick(const Matrix& viewProjection, float mouseX, float mouseY, float widen);
    // A left-button pick under the mouse through the device's current camera; false without a
    // device or a press.
    bool PickWithMouse(const MouseState& mouse, float widen);
    bool SelectedIsAnchor() const { return selected >= 0 && selected < PointCount() && selected % 3 == 0; }

    // The properties after the node's frame items: "Loped", (camera: "FOV"), the points.
    void Save(XmlWriter& writer, const float* fov) const;
    // Points past the limit are skipped and logged. `owner` names the node in the log.
    void Load(const TiXmlElement& properties, float* fov, const char* owner);

    // The line strip: the buffer made by Rebuild (none without a device).
    void DrawCurve() const;
    // A sphere per point (not the last of a looped path, which is the first again), one per
    // camera target, and one where the traversal is.
    void DrawMarkers() const;
    int CurveBuffer() const { return curveBuffer; }
    int CurveVertexCount() const;

    bool camera;
    bool looped = false;
    int selected = -1;
    // The anchor whose camera target is selected instead of a point; -1 none.
    int selectedTarget = -1;
    std::vector<PathPoint> points;
    std::vector<float> lengths;
    Traversal traversal;

private:
    void BuildCurveBuffer();
    float TurnRate() const;
    void Turn(float targetYaw, float targetPitch, float seconds);

    int curveBuffer = -1;
};

// How the editor draws a marker sphere (world position, scale, colour 0xAARRGGBB). The editor
// installs it; without one the markers are not drawn.
using PathMarkerDrawer = void (*)(float x, float y, float z, float scale, uint32_t color);
void SetPathMarkerDrawer(PathMarkerDrawer drawer);

// Yaw of a direction in degrees, [0, 360), as the camera reads it: 0 along +x, 90 along +z.
float YawOfDirection(float dx, float dz);

} // namespace voxra
