// The path both track types walk. Degenerate paths (no whole segment, segments of length 0,
// points that coincide) are handled here so that a traversal always ends and never produces a
// NaN position or angle.
#include "nodes/TrackPath.h"

#include "core/Log.h"
#include "platform/Input.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "scene/SceneFile.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>

namespace voxra {
namespace {

// Rebuild's lengths and AdvanceTraversal's chord walk both cut a segment into this many chords.
// Because the counts match, the walk's running sum reaches the stored length, so a distance
// clamped to that length lands on the end anchor.
constexpr int kLengthSteps = 150;
// The drawn curve takes this many samples per segment, from t = 1 down to t = 0, so both anchors
// lie exactly on the strip.
constexpr int kCurveSamples = 50;
constexpr int kVerticesPerSegment = 58; // the buffer's room; a Track writes 56 of them
constexpr float kRadToDegPath = 57.29578f;
constexpr float kHandleDistance = 7.0f;
constexpr uint32_t kHandleColor = 0xFFFFFF00u;
constexpr uint32_t kTargetColor = 0xFFFF0000u;
constexpr uint32_t kCurveColor = 0xFFFFFFFFu;
constexpr uint32_t kSelectedMarker = 0xAAFF00FFu;
constexpr uint32_t kAnchorMarker = 0xAA00FFFFu;
constexpr uint32_t kHandleMarker = 0xAA00FF00u;
constexpr uint32_t kTargetMarker = 0xAAFF0000u;
constexpr uint32_t kTraversalMarker = 0xAAFFFF00u;

PathMarkerDrawer markerDrawer = nullptr;

float Wrap360(float angle)
{
    // Infinite or NaN angles become 0, so one bad step cannot poison the stored yaw.
    if (!std::isfinite(angle))
        return 0.0f;
    angle = std::fmod(angle, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    // In float, a tiny negative angle plus 360 can round to exactly 360 (e.g. -1e-6 + 360). That
    // case is mapped to 0 so the result stays in [0, 360).
    return angle >= 360.0f ? 0.0f : angle;
}

// Pitch and yaw of a normalised direction; false (angles untouched) for no direction at all.
bool AnglesOf(Vector3 direction, float& yaw, float& pitch)
{
    float length = Vec3Length(direction);
    // The negated comparison rejects a NaN length as well as a zero one.
    if (!(length > 1e-12f) || !std::isfinite(length))
        return false;
    Vector3 d = direction * (1.0f / length);
    // asin of the normalised y gives pitch in [-90, 90]. The clamp stops rounding just past 1 from
    // producing NaN.
    pitch = std::asin(std::clamp(d.y, -1.0f, 1.0f)) * kRadToDegPath;
    yaw = YawOfDirection(d.x, d.z);
    return true;
}

// The eased step both angles take: the whole way when the step would pass the target.
float Approach(float current, float target, float difference, float factor)
{
    float step = difference * factor;
    // This holds exactly when |factor| >= 1 or difference is 0. For example, difference 10 with
    // factor 0.3 steps by 3, while factor 1.5 snaps to the target instead of overshooting to 15.
    if (std::fabs(difference) <= std::fabs(step))
        return target;
    return current + step;
}

Vector3 Away(Vector3 from, Vector3 towards)
{
    Vector3 d = Vec3Normalize(towards - from);
    // A NaN vector fails the > test just as a zero one does. Coinciding points therefore fall back
    // to +x, and callers always get a unit direction.
    return Vec3LengthSq(d) > 0.0f ? d : Vector3{1.0f, 0.0f, 0.0f};
}

} // namespace

float YawOfDirection(float dx, float dz)
{
    float yaw;
    // atan alone cannot handle dx = 0, so the axis cases are set directly. No direction at all
    // gives 0.
    if (dx == 0.0f)
        yaw = dz > 0.0f ? 90.0f : (dz < 0.0f ? 270.0f : 0.0f);
    else
        yaw = std::atan(dz / dx) * kRadToDegPath;
    // atan only covers (-90, 90), so the quadrant is restored from the signs. dx = -1, dz = -1
    // gives 45 + 180 = 225; dx = 1, dz = -1 gives -45 + 360 = 315.
    if (dx < 0.0f)
        yaw += 180.0f;
    else if (dx > 0.0f && dz < 0.0f)
        yaw += 360.0f;
    return Wrap360(yaw);
}

TrackPath::~TrackPath() = default;

void TrackPath::CopyFrom(const TrackPath& other)
{
    // camera and selectedTarget are not taken from other. Rebuild then recomputes lengths for the
    // new points and drops a selection that is out of range.
    looped = other.looped;
    selected = other.selected;
    points = other.points;
    traversal = other.traversal;
    Rebuild();
}

Vector3 TrackPath::Bezier(int s, float t) const
{
    // Segment s runs from anchor 3s, through its two handles, to anchor 3s + 3. Callers keep s
    // below SegmentCount, so all four indices exist.
    const Vector3 p0 = points[size_t(3 * s)].Position();
    const Vector3 p1 = points[size_t(3 * s + 1)].Position();
    const Vector3 p2 = points[size_t(3 * s + 2)].Position();
    const Vector3 p3 = points[size_t(3 * s + 3)].Position();
    // The ends exactly: the weights' sum is 1 only up to rounding.
    if (t == 1.0f)
        return p0;
    if (t == 0.0f)
        return p3;
    float u = 1.0f - t;
    // Here t weights p0 and u weights p3, the reverse of the usual form. That is why t runs from 1
    // at the start to 0 at the end.
    return p0 * (t * t * t) + p1 * (3.0f * t * t * u) + p2 * (3.0f * t * u * u) + p3 * (u * u * u);
}

float TrackPath::SegmentLength(int s) const
{
    // An out-of-range segment reads as length 0, which AdvanceTraversal treats like a collapsed
    // segment.
    return s >= 0 && s < int(lengths.size()) ? lengths[size_t(s)] : 0.0f;
}

void TrackPath::Rebuild()
{
    // Trimming first and padding to one point afterwards keeps the count in 1..kMaxPathPoints, so
    // points[0] is always there for the traversal's fallbacks.
    if (int(points.size()) > kMaxPathPoints)
        points.resize(kMaxPathPoints);
    if (points.empty())
        points.resize(1);
    if (selected >= PointCount())
        selected = -1;
    // A selected target is dropped when its anchor is gone or no longer uses a target point.
    if (selectedTarget >= PointCount() || (selectedTarget >= 0 && !points[size_t(selectedTarget)].UseTPoint))
        selectedTarget = -1;
    // One or two trailing points after the last whole segment belong to no segment and get no
    // length.
    lengths.assign(size_t(SegmentCount()), 0.0f);
    for (int s = 0; s < SegmentCount(); ++s) {
        const PathPoint* q = &points[size_t(3 * s)];
        bool collapsed = true;
        for (int k = 1; k < 4; ++k)
            collapsed = collapsed && q[k].x == q[0].x && q[k].y == q[0].y && q[k].z == q[0].z;
        if (collapsed)
            continue; // a point, not a short curve the weights' rounding would make
        // The length is the sum of kLengthSteps chords from t = 1 to t = 0, the same chords
        // AdvanceTraversal walks.
        float sum = 0.0f;
        Vector3 previous = Bezier(s, 1.0f);
        for (int k = 1; k <= kLengthSteps; ++k) {
            Vector3 next = Bezier(s, 1.0f - float(k) / float(kLengthSteps));
            sum += Vec3Length(next - previous);
            previous = next;
        }
        // Points far beyond any scene's size overflow; such a segment is walked as a point.
        lengths[size_t(s)] = std::isfinite(sum) ? sum : 0.0f;
    }
    // A traversal left on a segment the new points no longer have restarts at segment 0.
    if (traversal.segment >= SegmentCount())
        traversal.segment = 0;
    BuildCurveBuffer();
}

// Each segment writes 3 start-spike vertices, 50 curve samples and 3 end-spike vertices, 56 in
// all. The camera's target spike adds 2 more, making 58.
int TrackPath::CurveVertexCount() const { return SegmentCount() * (camera ? 58 : 56); }

void TrackPath::BuildCurveBuffer()
{
    // Each failure here returns without building anything. DrawCurve checks that the buffer is
    // valid before drawing.
    if (SegmentCount() == 0 || !GetRenderDevice().HasDevice())
        return;
    BufferPool& pool = GetBufferPool();
    if (!pool.CreateVertexBuffer(curveBuffer, FormatLit, uint32_t(SegmentCount() * kVerticesPerSegment)))
        return;
    auto* v = static_cast<VertexLit*>(pool.LockVertices(curveBuffer));
    if (!v)
        return;
    int n = 0;
    auto put = [&](Vector3 p, uint32_t color) { v[n++] = VertexLit{p.x, p.y, p.z, 0.0f, 1.0f, 0.0f, color, 0.0f, 0.0f}; };
    for (int s = 0; s < SegmentCount(); ++s) {
        const PathPoint& anchor = points[size_t(3 * s)];
        Vector3 p0 = anchor.Position(), p1 = points[size_t(3 * s + 1)].Position();
        Vector3 p2 = points[size_t(3 * s + 2)].Position(), p3 = points[size_t(3 * s + 3)].Position();
        // Going from the anchor to its out-handle and back draws the handle as a spike, and the
        // strip continues from p0.
        put(p0, kHandleColor);
        put(p1, kHandleColor);
        put(p0, kHandleColor);
        if (camera) {
            bool target = anchor.UseTPoint;
            // With a target, the spike goes to it. Without one, the two vertices repeat p0 as a
            // zero-length line, which keeps the per-segment count fixed.
            put(target ? anchor.Target() : p0, target ? kTargetColor : kHandleColor);
            put(p0, target ? kTargetColor : kHandleColor);
        }
        for (int j = 0; j < kCurveSamples; ++j)
            put(Bezier(s, 1.0f - float(j) / float(kCurveSamples - 1)), kCurveColor);
        // Next comes the end anchor's in-handle spike. The next segment starts by repeating this
        // anchor, so the joint adds only a zero-length line.
        put(p3, kHandleColor);
        put(p2, kHandleColor);
        put(p3, kHandleColor);
    }
    pool.UnlockVertices(curveBuffer);
}

void TrackPath::DrawCurve() const
{
    BufferPool& pool = GetBufferPool();
    if (SegmentCount() == 0 || !pool.IsValidVertexBuffer(curveBuffer))
        return;
    RenderDevice& device = GetRenderDevice();
    device.SetTexture(0, nullptr);
    device.SetWorld(Matrix());
    pool.BindVertices(0, curveBuffer);
    // A line strip of N vertices draws N - 1 lines.
    device.DrawPrimitive(platform::PT_LINESTRIP, 0, uint32_t(CurveVertexCount() - 1));
}

bool TrackPath::Pick(const Matrix& viewProjection, float mouseX, float mouseY, float widen)
{
    // Mouse 0..1 is mapped to clip range -1..1, with y flipped because image rows grow downward:
    // (0, 0) becomes (-1, 1).
    const float mx = mouseX * 2.0f - 1.0f, my = 1.0f - mouseY * 2.0f;
    float nearest = 0.0f;
    int hit = -1;
    bool hitTarget = false;
    auto consider = [&](Vector3 p, int index, bool target) {
        Vector4 c = Vec3Transform(p, viewProjection);
        if (!(c.z > 0.0f && c.w > 0.0f))
            return; // behind the near plane
        float depth = c.z / c.w;
        // The box is ±widen around the clip position, then divided by w. It therefore shrinks with
        // distance, as the point's image does.
        bool under = (c.x - widen) / c.w <= mx && mx <= (c.x + widen) / c.w && (c.y - widen) / c.w <= my &&
                     my <= (c.y + widen) / c.w;
        // Among the hits, the smallest depth z/w wins. Targets compete with points on equal terms.
        if (under && (hit < 0 || depth < nearest)) {
            nearest = depth;
            hit = index;
            hitTarget = target;
        }
    };
    // The last point of a looped path sits on the first, so it is not offered for picking.
    int shown = PointCount() - (looped && PointCount() > 1 ? 1 : 0);
    for (int k = 0; k < shown; ++k) {
        const PathPoint& p = points[size_t(k)];
        consider(p.Position(), k, false);
        if (camera && k % 3 == 0 && p.UseTPoint)
            consider(p.Target(), k, true);
    }
    if (hit < 0)
        return false;
    // A target hit selects that anchor's target and clears the point selection; a point hit does
    // the reverse.
    selected = hitTarget ? -1 : hit;
    selectedTarget = hitTarget ? hit : -1;
    return true;
}

void SetPathMarkerDrawer(PathMarkerDrawer drawer) { markerDrawer = drawer; }

void TrackPath::DrawMarkers() const
{
    if (!markerDrawer)
        return;
    int shown = PointCount() - (looped && PointCount() > 1 ? 1 : 0);
    for (int k = 0; k < shown; ++k) {
        const PathPoint& p = points[size_t(k)];
        uint32_t color = k == selected ? kSelectedMarker : (k % 3 == 0 ? kAnchorMarker : kHandleMarker);
        markerDrawer(p.x, p.y, p.z, 0.25f, color);
        if (camera && k % 3 == 0 && p.UseTPoint)
            markerDrawer(p.tx, p.ty, p.tz, 0.25f, k == selectedTarget ? kSelectedMarker : kTargetMarker);
    }
    const Vector3& at = traversal.position;
    // The traversal's marker is drawn larger than the point markers.
    markerDrawer(at.x, at.y, at.z, 0.35f, kTraversalMarker);
}

void TrackPath::ResetTraversal(int s)
{
    Traversal& t = traversal;
    if (s < 0 || s >= SegmentCount())
        s = 0;
    t.finished = false;
    t.distance = 0.0f;
    t.segment = s;
    // For camera paths, the pause at the start anchor is reloaded.
    if (camera)
        t.freezeTimer = points[size_t(3 * s)].FreezeTime;
    if (SegmentCount() == 0) {
        // Two or three points make no segment yet: the path is its first point.
        t.position = points[0].Position();
        t.yaw = t.pitch = 0.0f;
        return;
    }
    t.position = Bezier(s, 1.0f);
    const PathPoint& anchor = points[size_t(3 * s)];
    // The view aims at the camera target, or else at the curve point at t = 0.965, a little into
    // the segment. If that direction is zero, the angles stay 0.
    Vector3 direction = camera && anchor.UseTPoint ? anchor.Target() - t.position : Bezier(s, 0.965f) - t.position;
    float yaw = 0.0f, pitch = 0.0f;
    AnglesOf(direction, yaw, pitch);
    t.yaw = yaw;
    t.pitch = pitch;
}

float TrackPath::TurnRate() const
{
    // Camera paths turn at the RotSpeed of the current segment's start anchor.
    return camera ? points[size_t(3 * traversal.segment)].RotSpeed : traversal.turnRate;
}

void TrackPath::Turn(float targetYaw, float targetPitch, float seconds)
{
    Traversal& t = traversal;
    // f is the share of the remaining angle taken this step. For example, rate 1 over 1/60 s gives
    // about 0.167; an f of 1 or more snaps to the target in Approach.
    float f = TurnRate() * seconds * 10.0f;
    if (!std::isfinite(f))
        f = 1.0f;
    t.pitch = Approach(t.pitch, targetPitch, targetPitch - t.pitch, f);
    float yaw = Wrap360(t.yaw);
    float difference = targetYaw - yaw;
    // This folds the difference into [-180, 180] so the turn takes the short way: from 350 to 10,
    // -340 becomes +20. With both angles in [0, 360), one pass suffices.
    for (int i = 0; i < 10 && difference > 180.0f; ++i)
        difference -= 360.0f;
    for (int i = 0; i < 10 && difference < -180.0f; ++i)
        difference += 360.0f;
    // Approach gets yaw + difference as its target, so the result can pass 360; Wrap360 brings it
    // back into range.
    t.yaw = Wrap360(Approach(yaw, yaw + difference, difference, f));
}

void TrackPath::AdvanceTraversal(float dt)
{
    Traversal& t = traversal;
    t.finished = false;
    // A step of nothing still moves a hair, so a stalled frame cannot stall the path.
    if (!(dt > 0.0f))
        dt = 0.0001f;
    // With fewer than four points, the position is pinned to the first point and every advance
    // counts as finished.
    if (SegmentCount() == 0) {
        t.position = points[0].Position();
        t.finished = true;
        return;
    }
    if (t.segment < 0 || t.segment >= SegmentCount())
        t.segment = 0;
    if (!std::isfinite(t.distance) || t.distance < 0.0f)
        t.distance = 0.0f;

    bool moving = true;
    // The freeze uses up time before any movement. A timer of 0.1 with dt 0.25 ends at -0.15, and
    // those 0.15 s are then spent moving.
    if (camera && t.freezeTimer > 0.0f) {
        t.freezeTimer -= dt;
        if (t.freezeTimer < 0.0f) {
            dt = -t.freezeTimer;
            t.freezeTimer = 0.0f;
        } else {
            moving = false;
        }
    }

    if (moving) {
        float length = SegmentLength(t.segment);
        float startSpeed = points[size_t(3 * t.segment)].Speed;
        float endSpeed = points[size_t(3 * t.segment + 3)].Speed;
        // Speed blends linearly from the start anchor's Speed to the end anchor's, by the share of
        // the segment covered. Going from 2 to 4, a quarter of the way gives 2.5.
        t.speed = length > 0.0f ? startSpeed + (endSpeed - startSpeed) * t.distance / length : startSpeed;
        // This floor, which NaN also fails, keeps the traversal moving however the speeds are set.
        if (!(t.speed >= 0.01f))
            t.speed = 0.01f;
        // Distance grows by 10 units per unit of speed per second: speed 2 for 0.5 s moves 10.
        t.distance += dt * t.speed * 10.0f;
        if (!std::isfinite(t.distance))
            t.distance = 0.0f;

        // before is the length of the segments already passed, so total - before is what remains
        // to the end of the path.
        float total = 0.0f, before = 0.0f;
        for (int s = 0; s < SegmentCount(); ++s) {
            total += SegmentLength(s);
            if (s < t.segment)
                before += SegmentLength(s);
        }
        if (!(total > 0.0f)) {
            // Every segment has length 0: the path is done as soon as it starts.
            t.segment = 0;
            t.distance = 0.0f;
            t.finished = true;
            if (camera)
                t.freezeTimer = points[0].FreezeTime;
        } else {
            float remaining = total - before;
            // For example, total 100, on segment 2 with 80 before and distance 30, leaves 20
            // remaining. fmod(10, 100) then puts 10 on segment 0.
            if (t.distance > remaining) {
                // Past the end: start again from segment 0 with what is left over, at most one
                // lap of it, so a huge step cannot walk the segments for ever.
                t.distance = std::fmod(t.distance - remaining, total);
                t.segment = 0;
                t.finished = true;
                if (camera)
                    t.freezeTimer = points[0].FreezeTime;
            }
            // Whole segment lengths are handed over until the distance fits. Any positive distance
            // steps past a zero-length segment. The guard allows at most one lap plus one extra
            // step.
            for (int guard = 0; guard <= SegmentCount() && t.distance > SegmentLength(t.segment); ++guard) {
                t.distance -= SegmentLength(t.segment);
                ++t.segment;
                if (t.segment >= SegmentCount()) {
                    t.segment = 0;
                    t.finished = true;
                }
                if (camera)
                    t.freezeTimer = points[size_t(3 * t.segment)].FreezeTime;
            }
            // The clamp keeps the position on the current segment even when the guard ends the
            // loop early.
            t.distance = std::clamp(t.distance, 0.0f, SegmentLength(t.segment));
        }
    }

    // Position: the chord walk from the segment's start.
    const int s = t.segment;
    // A distance of 0 sits on the start anchor, and no turn is made.
    if (!(t.distance > 0.0f)) {
        t.position = Bezier(s, 1.0f);
        return;
    }
    float sum = 0.0f;
    float param = 0.0f;
    Vector3 previous = Bezier(s, 1.0f);
    bool found = false;
    // This finds the chord where the running sum reaches the distance and interpolates within it,
    // skipping zero-length chords. For example, halfway through chord 3 gives param = 1 - (2 +
    // 0.5) / 150 ≈ 0.983.
    for (int n = 1; n <= kLengthSteps; ++n) {
        Vector3 next = Bezier(s, 1.0f - float(n) / float(kLengthSteps));
        float chord = Vec3Length(next - previous);
        if (sum + chord >= t.distance && chord > 0.0f) {
            param = 1.0f - (float(n - 1) + (t.distance - sum) / chord) / float(kLengthSteps);
            found = true;
            break;
        }
        sum += chord;
        previous = next;
    }
    // If rounding leaves the sum short of a distance clamped to the segment length, the end anchor
    // (t = 0) is used.
    if (!found)
        param = 0.0f;
    t.position = Bezier(s, param);

    const PathPoint& anchor = points[size_t(3 * s)];
    // Unless the anchor has a camera target, the look point is a tiny step further along the curve
    // (t decreasing). The view only turns when that direction exists.
    Vector3 target = camera && anchor.UseTPoint ? anchor.Target() : Bezier(s, param - 0.035f / float(kLengthSteps));
    float targetYaw = t.yaw, targetPitch = t.pitch;
    if (AnglesOf(target - t.position, targetYaw, targetPitch))
        Turn(targetYaw, targetPitch, dt);
}

bool TrackPath::AddPoint(Vector3 at)
{
    // A new point needs a selected anchor to grow from. Only hitting the limit is logged.
    if (!SelectedIsAnchor() || PointCount() + 3 > kMaxPathPoints) {
        if (PointCount() + 3 > kMaxPathPoints)
            GetLog().Write("A path holds at most %i points; the point was not added.", kMaxPathPoints);
        return false;
    }
    PathPoint fresh;
    fresh.SetPosition(at);
    const int a = selected;
    const Vector3 anchor = points[size_t(a)].Position();
    PathPoint in = fresh, out = fresh;
    if (a == PointCount() - 1) {
        // Appended: the new anchor's in-handle points back at the previous anchor, whose new
        // out-handle mirrors its in-handle (or, with none, points at the new anchor).
        in.SetPosition(at + Away(at, anchor) * kHandleDistance);
        // If the anchor has an in-handle at a - 1, the new out-handle mirrors it through the
        // anchor.
        Vector3 outDirection = a > 0 ? Away(points[size_t(a - 1)].Position(), anchor) : Away(anchor, at);
        out.SetPosition(anchor + outDirection * kHandleDistance);
        // For example, with one point at the origin and at = (10, 0, 0), the points become 0, 7,
        // 3, 10 along x: old anchor, its out-handle, the new in-handle, the new anchor.
        points.insert(points.end(), {out, in, fresh});
        selected = a + 3;
        selectedTarget = -1;
    } else {
        // Inside the path, the new anchor goes between a's out-handle and the next anchor's
        // in-handle. Its handles lie along the line from anchor a to anchor a + 3, and the new
        // anchor ends up at a + 3.
        Vector3 along = Away(anchor, points[size_t(a + 3)].Position());
        in.SetPosition(at - along * kHandleDistance);
        out.SetPosition(at + along * kHandleDistance);
        points.insert(points.begin() + (a + 2), {in, fresh, out});
        selected = a + 3;
        selectedTarget = -1;
    }
    Rebuild();
    // Every edit restarts the traversal at segment 0.
    ResetTraversal(0);
    return true;
}

void TrackPath::MovePoint(int index, Vector3 to)
{
    const int n = PointCount();
    if (index < 0 || index >= n || !std::isfinite(to.x) || !std::isfinite(to.y) || !std::isfinite(to.z))
        return;
    Vector3 from = points[size_t(index)].Position();
    if (from.x == to.x && from.y == to.y && from.z == to.z)
        return; // the gizmo hands the point back every frame
    // lastAnchor is a looped path's closing anchor, which lies on point 0.
    const int lastAnchor = SegmentCount() * 3;
    const bool seam = looped && lastAnchor > 0;
    auto shift = [&](int k, Vector3 by) {
        if (k >= 0 && k < n)
            points[size_t(k)].SetPosition(points[size_t(k)].Position() + by);
    };
    // An anchor drags both its handles by the same offset, keeping the curve's shape around it. On
    // the seam, the closing anchor and its in-handle follow point 0.
    if (index % 3 == 0) {
        Vector3 by = to - points[size_t(index)].Position();
        shift(index, by);
        shift(index - 1, by);
        shift(index + 1, by);
        if (seam && index == 0) {
            shift(lastAnchor, by);
            shift(lastAnchor - 1, by);
        }
    } else {
        points[size_t(index)].SetPosition(to);
        // The handle's anchor and the handle on its other side.
        int anchor = index % 3 == 1 ? index - 1 : index + 1;
        int opposite = index % 3 == 1 ? index - 2 : index + 2;
        // Across the seam, point 1 and the closing anchor's in-handle are each other's partner.
        if (seam && index == 1)
            anchor = lastAnchor, opposite = lastAnchor - 1;
        else if (seam && index == lastAnchor - 1)
            anchor = 0, opposite = 1;
        // At the ends of an open path the partner does not exist, and only the handle moves.
        if (anchor >= 0 && anchor < n && opposite >= 0 && opposite < n) {
            Vector3 a = points[size_t(anchor)].Position();
            float keep = Vec3Length(points[size_t(opposite)].Position() - a);
            // The partner keeps its length and goes straight opposite. With the anchor at the
            // origin and the partner 7 away, moving the handle to (3, 4, 0) puts the partner at
            // (-4.2, -5.6, 0).
            points[size_t(opposite)].SetPosition(a + Away(to, a) * keep);
        }
    }
    Rebuild();
}

bool TrackPath::DeleteSelected()
{
    // A loop needs more than seven points, so the five that ToggleLoop requires remain after three
    // are removed.
    if (!SelectedIsAnchor() || PointCount() <= (looped ? 7 : 1))
        return false;
    const int a = selected;
    const int n = PointCount();
    int first;
    // Three points are removed: the first anchor with its out-handle and the next in-handle; the
    // last anchor with the two handles before it; or a middle anchor with its own handles, which
    // joins its two segments into one.
    if (a == 0)
        first = 0;
    else if (a >= n - 1)
        first = n - 3;
    else
        first = a - 1;
    // The clamp and min keep the erase range inside a short vector.
    first = std::clamp(first, 0, n - 1);
    int last = std::min(first + 3, n);
    points.erase(points.begin() + first, points.begin() + last);
    if (points.empty())
        points.resize(1);
    selected = selectedTarget = -1;
    // Deleting point 0 of a loop leaves the closing anchor on a point that is gone. Turning the
    // loop off and on again snaps it onto the new first anchor.
    if (looped && a == 0) {
        looped = false;
        ToggleLoop();
    }
    Rebuild();
    ResetTraversal(0);
    return true;
}

bool TrackPath::ToggleLoop()
{
    if (PointCount() < 5)
        return false;
    // Opening a loop only clears the flag; the points stay where closing put them.
    looped = !looped;
    if (looped) {
        const int lastAnchor = SegmentCount() * 3;
        PathPoint& first = points[0];
        PathPoint& last = points[size_t(lastAnchor)];
        PathPoint& lastIn = points[size_t(lastAnchor - 1)];
        // Closing moves the last anchor onto the first and copies its speed. Its in-handle keeps
        // its length but mirrors point 1 through the first anchor, so the joint is smooth.
        float distance = Vec3Length(lastIn.Position() - last.Position());
        last.SetPosition(first.Position());
        last.Speed = first.Speed;
        lastIn.SetPosition(first.Position() + Away(points[1].Position(), first.Position()) * distance);
    }
    Rebuild();
    ResetTraversal(0);
    return true;
}

void TrackPath::Save(XmlWriter& writer, const float* fov) const
{
    // "Loped" is the key Load reads, so the spelling must stay the same on both sides.
    writer.WriteBool(5, "Loped", looped);
    if (fov)
        writer.WriteFloat(5, "FOV", *fov);
    for (const PathPoint& p : points) {
        writer.WriteLine(5, "<Point>\n");
        writer.WriteFloat(6, "x", p.x);
        writer.WriteFloat(6, "y", p.y);
        writer.WriteFloat(6, "z", p.z);
        if (camera) {
            writer.WriteBool(6, "UseTPoint", p.UseTPoint);
            // Target coordinates are written only when used, matching Load, which reads them only
            // then.
            if (p.UseTPoint) {
                writer.WriteFloat(6, "tx", p.tx);
                writer.WriteFloat(6, "ty", p.ty);
                writer.WriteFloat(6, "tz", p.tz);
            }
        }
        writer.WriteFloat(6, "Speed", p.Speed);
        if (camera) {
            writer.WriteFloat(6, "FreezeTime", p.FreezeTime);
            writer.WriteFloat(6, "RotSpeed", p.RotSpeed);
        }
        writer.WriteLine(5, "</Point>\n");
    }
}

void TrackPath::Load(const TiXmlElement& properties, float* fov, const char* owner)
{
    int32_t loop = 0;
    // Only the value 1 turns looping on; a missing key leaves the path open.
    looped = ReadInt(properties, "Loped", loop) && loop == 1;
    if (fov)
        ReadFloat(properties, "FOV", *fov);
    std::vector<PathPoint> read;
    int skipped = 0;
    for (const TiXmlElement* e = properties.FirstChildElement("Point"); e; e = e->NextSiblingElement("Point")) {
        // Points past the limit are counted but not read, so the log can say how many were
        // dropped.
        if (int(read.size()) >= kMaxPathPoints) {
            ++skipped;
            continue;
        }
        PathPoint p;
        ReadFloat(*e, "x", p.x);
        ReadFloat(*e, "y", p.y);
        ReadFloat(*e, "z", p.z);
        if (camera) {
            // A point without "UseTPoint" has no target.
            int32_t use = 0;
            p.UseTPoint = ReadInt(*e, "UseTPoint", use) && use == 1;
            if (p.UseTPoint) {
                ReadFloat(*e, "tx", p.tx);
                ReadFloat(*e, "ty", p.ty);
                ReadFloat(*e, "tz", p.tz);
            }
            ReadFloat(*e, "FreezeTime", p.FreezeTime);
            ReadFloat(*e, "RotSpeed", p.RotSpeed);
        }
        ReadFloat(*e, "Speed", p.Speed);
        read.push_back(p);
    }
    if (skipped > 0)
        GetLog().Write("%s: a path holds at most %i points; %i more were skipped.", owner, kMaxPathPoints, skipped);
    // A file without points keeps the one every new path starts with.
    if (!read.empty())
        points = std::move(read);
    // Indices into the old points mean nothing now.
    selected = selectedTarget = -1;
    Rebuild();
    ResetTraversal(0);
}

bool TrackPath::PickWithMouse(const MouseState& mouse, float widen)
{
    RenderDevice& device = GetRenderDevice();
    if (!device.HasDevice() || !platform::GetInputDevice().MouseButton(0))
        return false;
    return Pick(device.GetView() * device.GetProjection(), mouse.x, mouse.y, widen);
}

} // namespace voxra
