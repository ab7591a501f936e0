// The SaverController node: its descriptor record, the shuffled playlist of camera tracks, and
// the per-frame copy of the playing track into the scene camera and the projection.
#include "nodes/TNode_SaverController.h"

#include "core/Random.h"
#include "nodes/TNode_CameraTrack.h"
#include "render/RenderDevice.h"
#include "scene/EditedTransform.h"
#include "scene/Scene.h"

#include <algorithm>
#include <utility>

namespace voxra {

// This node is a scene controller with no position or scale, and it can be neither copied nor
// cloned.
TNode_SaverController_Desc::TNode_SaverController_Desc()
    : NodeType({.typeName = "SaverController",
          .listKind = kListSceneController,
          .category = "Screen Saver",
          .label = "Controller",
          .guiFile = "Data\\Editor\\Node GUI\\SaverController_GUI.txt",
          .copyable = false,
          .drawnWhenRunning = true,
          .hasPosition = false,
          .hasScale = false,
          .clones = false})
{
}

void TNode_SaverController::Init()
{
    KitNode::Init();
    position = {0.0f, 0.0f, 0.0f};
    scale = {1.0f, 1.0f, 1.0f};
}

void TNode_SaverController::BuildPlaylist()
{
    // A currentTrack of -1 means there is no playlist. Start and Update test it before indexing
    // the playlist.
    currentTrack = -1;
    playlist.clear();
    TypeGroup* group = FindTypeGroup(GroupName::CameraTrack);
    if (!group)
        return;
    for (TNode* member : group->members) {
        // A track without a whole segment has nowhere to fly; hidden and inactive ones play.
        auto* track = dynamic_cast<TNode_CameraTrack*>(member);
        // dynamic_cast skips group members that are not camera tracks.
        if (track && track->path.SegmentCount() > 0)
            playlist.push_back(track);
    }
    if (playlist.empty())
        return;
    currentTrack = 0;
    const float n = float(playlist.size());
    // For RandUnit in 0..1 this gives 25 to 125 random swaps.
    const int swaps = int(RandUnit() * 100.0f + 25.0f);
    for (int i = 0; i < swaps; ++i) {
        // Scaling by n - 0.01 keeps the index below n. With n = 3 and RandUnit = 1 it gives
        // int(2.99) = 2.
        int a = int(RandUnit() * (n - 0.01f));
        int b = int(RandUnit() * (n - 0.01f));
        std::swap(playlist[size_t(a)], playlist[size_t(b)]);
    }
}

// Requires currentTrack != -1, since the playlist is indexed without a check.
bool TNode_SaverController::CurrentStillExists() const
{
    TypeGroup* group = FindTypeGroup(GroupName::CameraTrack);
    TNode* current = playlist[size_t(currentTrack)];
    return group && std::find(group->members.begin(), group->members.end(), current) != group->members.end();
}

void TNode_SaverController::Start()
{
    BuildPlaylist();
    if (currentTrack == -1)
        return;
    // After BuildPlaylist, currentTrack is 0, so the first entry plays first. The saved state is
    // seeded from its reset traversal.
    TNode_CameraTrack* first = playlist[0];
    first->ResetTraversal(0);
    savedYaw = first->GetTraversal().yaw;
    savedPitch = first->GetTraversal().pitch;
    savedDistance = 0.0f;
    savedSegment = 0;
}

void TNode_SaverController::Update(float seconds)
{
    if (dirtyCount > 0)
        --dirtyCount;
    if (!IsSceneRunning() || currentTrack == -1)
        return;
    if (!CurrentStillExists()) {
        // A track deleted while the scene plays: start over with the tracks that are left.
        Start();
        if (currentTrack == -1)
            return;
    }
    // The controller's saved state is written back into the track before advancing. Playback
    // therefore resumes from where this controller left off, not from whatever the track's
    // traversal holds.
    TNode_CameraTrack* track = playlist[size_t(currentTrack)];
    Traversal& t = track->GetTraversal();
    t.yaw = savedYaw;
    t.pitch = savedPitch;
    t.distance = savedDistance;
    t.segment = savedSegment;
    t.finished = false;
    track->AdvanceTraversal(seconds);
    if (t.finished) {
        ++currentTrack;
        // Passing the end reshuffles, and BuildPlaylist leaves currentTrack at 0, or at -1 when no
        // usable track remains.
        if (currentTrack >= int32_t(playlist.size()))
            BuildPlaylist();
        if (currentTrack == -1)
            return;
        // A newly started track begins from its start. Its state is then copied into the saved
        // fields below.
        playlist[size_t(currentTrack)]->ResetTraversal(0);
    }
    TNode_CameraTrack* now = playlist[size_t(currentTrack)];
    const Traversal& c = now->GetTraversal();
    savedDistance = c.distance;
    savedSegment = c.segment;
    savedYaw = c.yaw;
    savedPitch = c.pitch;
    SceneCamera.xc = c.position.x;
    SceneCamera.yc = c.position.y;
    SceneCamera.zc = c.position.z;
    SceneCamera.alpha = savedYaw;
    SceneCamera.betta = savedPitch;
    RenderDevice& device = GetRenderDevice();
    // The track's field of view is applied only when a render device exists.
    if (device.HasDevice())
        device.SetProjection(TrackProjection(now->UsableFov()));
}

void TNode_SaverController::Stop()
{
    playlist.clear();
    currentTrack = -1;
    RenderDevice& device = GetRenderDevice();
    // The playlist is dropped and the fixed projection is restored in place of the last track's.
    if (device.HasDevice())
        device.SetProjection(MakeProjection(0.70685834f, 0.57595867f));
}

void TNode_SaverController::PushEditorTransform()
{
    // The node has no position, so the editor's transform context is disabled when one exists.
    if (editContext)
        editContext->enabled = false;
}

} // namespace voxra
