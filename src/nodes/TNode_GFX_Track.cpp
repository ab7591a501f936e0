// The Track modifier: its descriptor record with the node types it attaches to, and the
// following that moves its owner along the track while the scene runs.
#include "nodes/TNode_GFX_Track.h"

#include "nodes/TNode_Track.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cstring>

namespace voxra {
namespace {

// A modifier driving a track turns its view at this rate instead of the track's own.
constexpr float kFollowTurnRate = 12.5f;
constexpr float kTrackTurnRate = 0.1f;

} // namespace

TNode_GFX_Track_Desc::TNode_GFX_Track_Desc()
    : GfxType({.typeName = "Track",
          .guiFile = "Data\\Editor\\Node GUI\\GFX_Track_GUI.txt"},
          {Prop<&TNode_GFX_Track::TrackName>("TrackName", "IDGFTRName")})
{
    AddAttachableType("Model");
    AddAttachableType("PointLight");
    AddAttachableType("ParticaleEmmiter");
    AddAttachableType("ParticaleBoxEmmiter");
    AddAttachableType("ParticaleModelEmmiter");
    AddAttachableType("ParticaleModelBoxEmmiter");
}

void TNode_GFX_Track::AttachTo(TNode& node)
{
    KitGfx::AttachTo(node);
    TrackName[0] = '\0';
    following = false;
    track = nullptr;
}

TNode_Track* TNode_GFX_Track::FindTrack() const
{
    TypeGroup* group = FindTypeGroup(GroupName::Track);
    if (!group)
        return nullptr;
    for (TNode* member : group->members) {
        if (std::strcmp(member->GetName(), TrackName) != 0)
            continue;
        auto* found = dynamic_cast<TNode_Track*>(member);
        return found && found->path.PointCount() >= 2 ? found : nullptr;
    }
    return nullptr;
}

void TNode_GFX_Track::Start()
{
    if (!owner)
        return;
    track = FindTrack();
    if (!track)
        return;
    following = true;
    distance = 0.0f;
    segment = 0;
    track->ResetTraversal(0);
    const Traversal& t = track->GetTraversal();
    yaw = t.yaw;
    pitch = t.pitch;
    position = t.position;
    ownerPosition = owner->position;
    // The path turns the owner; a node that saves its rotation gets its own back at Stop, so
    // playing the scene never changes what the editor saves.
    ownerRotation = owner->rotation;
}

void TNode_GFX_Track::Update(float seconds)
{
    if (!following || !owner || !track)
        return;
    // The track may have been deleted while its follower ran.
    if (!TrackStillExists()) {
        track = nullptr;
        return;
    }
    Traversal& t = track->GetTraversal();
    t.distance = distance;
    t.segment = segment;
    t.yaw = yaw;
    t.pitch = pitch;
    t.turnRate = kFollowTurnRate;
    track->AdvanceTraversal(seconds);
    distance = t.distance;
    segment = t.segment;
    yaw = t.yaw;
    pitch = t.pitch;
    position = t.position;
    PlaceOwner();
}

void TNode_GFX_Track::PlaceOwner()
{
    owner->position = position;
    // Row vectors: the owner's +x axis ends up along the path.
    owner->rotation = MatrixRotationX(0.0f) * MatrixRotationZ(-pitch * kDegToRad) * MatrixRotationY(yaw * kDegToRad);
    owner->dirtyCount = 1;
    owner->Update(0.0f);
}

bool TNode_GFX_Track::TrackStillExists() const
{
    TypeGroup* group = FindTypeGroup(GroupName::Track);
    return track && group && std::find(group->members.begin(), group->members.end(), track) != group->members.end();
}

void TNode_GFX_Track::Stop()
{
    if (!following || !owner)
        return;
    following = false;
    // Outside a run the track turns at its own editor rate again.
    if (TrackStillExists())
        track->GetTraversal().turnRate = kTrackTurnRate;
    track = nullptr;
    owner->position = ownerPosition;
    owner->rotation = ownerRotation;
    owner->dirtyCount = 1;
    owner->Update(0.0f);
}

void TNode_GFX_Track::Release()
{
    following = false;
    track = nullptr;
    KitGfx::Release();
}

} // namespace voxra
