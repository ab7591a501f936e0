// The Music node: its streams come from loading, play and fade while the scene runs, and the
// switch from the start piece to the loop happens in the sound system's end callback, which runs
// on the main thread.
#include "nodes/TNode_Music.h"

#include "scene/Scene.h"
#include "sound/SoundSystem.h"

#include <algorithm>

namespace voxra {

TNode_Music_Desc::TNode_Music_Desc()
    : NodeType({.typeName = "Music",
                .listKind = kListGeomObj,
                .category = "Sound",
                .label = "Music",
                .guiFile = "Data\\Editor\\Node GUI\\Music_GUI.txt",
                .copyable = true,
                .drawnWhenRunning = false,
                .hasPosition = false,
                .hasScale = false,
                .typeGroup = GroupName::Sound},
               {Prop<&TNode_Music::startFile>("Start", "IDDMSC_Start"),
                Prop<&TNode_Music::loopFile>("Loop", "IDDMSC_Loop"),
                Prop<&TNode_Music::volume>("Volume", "IDDMSC_Volume")})
{
}

TNode* TNode_Music_Desc::Clone(const TNode& source) const
{
    TNode* copy = NodeType::Clone(source);
    auto* to = dynamic_cast<TNode_Music*>(copy);
    auto* from = dynamic_cast<const TNode_Music*>(&source);
    if (to && from) {
        to->startStream = from->startStream;
        to->loopStream = from->loopStream;
        to->fadeLevel = from->fadeLevel;
    }
    return copy;
}

void TNode_Music::LoadProperties(const TiXmlElement&)
{
    // The property table has read the names and the volume.
    SoundSystem& sound = GetSoundSystem();
    startStream = startFile[0] ? sound.LoadStream(startFile, 0) : -1;
    loopStream = loopFile[0] ? sound.LoadStream(loopFile, kSoundLoop) : -1;
}

int TNode_Music::VolumeLevel(float factor) const
{
    float level = volume * factor * 100.0f;
    if (!(level > 0.0f))
        return 0;
    return std::min(100, static_cast<int>(level));
}

void TNode_Music::StartPieceEnded(int, void* user)
{
    auto* node = static_cast<TNode_Music*>(user);
    GetSoundSystem().PlayStream(node->loopStream, true);
}

void TNode_Music::SetActive(bool flag)
{
    TNode::SetActive(flag);
    SoundSystem& sound = GetSoundSystem();
    if (!flag) {
        StopStreams();
        return;
    }
    if (startFile[0]) {
        sound.PlayStream(startStream, false);
        sound.SetStreamEndCallback(startStream, kStreamSyncEnd, &TNode_Music::StartPieceEnded, this);
    } else {
        sound.PlayStream(loopStream, true);
    }
}

void TNode_Music::Start()
{
    SoundSystem& sound = GetSoundSystem();
    if (startFile[0]) {
        fadeLevel = 1.0f;
        sound.SetStreamAttributes(startStream, -1, VolumeLevel(1.0f), -1);
        sound.SetStreamAttributes(loopStream, -1, VolumeLevel(1.0f), -1);
    } else {
        fadeLevel = 0.0f;
        sound.SetStreamAttributes(loopStream, -1, 0, -1);
    }
}

void TNode_Music::Update(float seconds)
{
    TNode::Update(seconds);
    if (!IsSceneRunning())
        return;
    fadeLevel = std::min(1.0f, fadeLevel + seconds * kFadeInPerSecond);
    GetSoundSystem().SetStreamAttributes(loopStream, -1, VolumeLevel(fadeLevel), -1);
}

void TNode_Music::StopStreams()
{
    SoundSystem& sound = GetSoundSystem();
    sound.StopStream(startStream);
    sound.StopStream(loopStream);
}

void TNode_Music::Stop() { StopStreams(); }

void TNode_Music::Release()
{
    // Streams are shared by name: a node made later on the same start piece must never be
    // called back through this one.
    SoundSystem& sound = GetSoundSystem();
    sound.ClearStreamEndCallback(startStream, this);
    if (active)
        StopStreams();
    KitNode::Release();
}

} // namespace voxra
