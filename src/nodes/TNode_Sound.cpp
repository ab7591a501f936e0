// The Sound node: its file is tried when the scene is loaded, its sample made when the scene
// starts and freed when it stops. A 3D sound hands the sound system only a direction (distances
// are set so the library never attenuates) and sets the gain itself from the distance.
#include "nodes/TNode_Sound.h"

#include "scene/Scene.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cmath>

namespace voxra {

TNode_Sound_Desc::TNode_Sound_Desc()
    : NodeType({.typeName = "Sound",
                .listKind = kListGeomObj,
                .category = "Sound",
                .label = "SFX",
                .guiFile = "Data\\Editor\\Node GUI\\Sound_GUI.txt",
                .copyable = true,
                .drawnWhenRunning = false,
                .hasPosition = true,
                .hasScale = false,
                .drawPriority = DrawPriority::World,
                .typeGroup = GroupName::Sound},
               {Prop<&TNode_Sound::file>("SFX", "IDDSND_SFX"), Prop<&TNode_Sound::is3D>("SND3D", "IDDSND_3D"),
                Prop<&TNode_Sound::looped>("Looped", "IDDSND_Looped"),
                Prop<&TNode_Sound::distance>("Distance", "IDDSND_Dist"),
                Prop<&TNode_Sound::distToFall>("DistToFall", "IDDSND_FallDist"),
                Prop<&TNode_Sound::volume>("Volume", "IDDSND_Volume")})
{
}

namespace {

// The library keeps the gain at 1 for any distance up to this, and the direction handed to it
// is a unit vector.
constexpr float kNoAttenuationDistance = 100.0f;

int Level(float gain)
{
    float level = gain * 100.0f;
    if (!(level > 0.0f))
        return 0;
    return std::min(100, static_cast<int>(level));
}

} // namespace

float TNode_Sound::DistanceGain(float d, float distance, float fallOff)
{
    if (d <= fallOff)
        return 1.0f;
    float span = distance - fallOff;
    if (!(d <= distance) || !(span > 0.0f))
        return 0.0f;
    return std::clamp((distance - d) / span, 0.0f, 1.0f);
}

void TNode_Sound::LoadProperties(const TiXmlElement&)
{
    // The property table has read the six keys. The file is tried once now (a damaged one is
    // logged while the scene loads); the sample proper is made when the scene starts.
    SoundSystem& sound = GetSoundSystem();
    int tried = sound.LoadSample(file, 0);
    sound.StopSample(tried);
    sound.FreeSample(tried);
    sample = -1;
}

void TNode_Sound::Start()
{
    SoundSystem& sound = GetSoundSystem();
    sound.FreeSample(sample);
    if (is3D) {
        sample = sound.LoadSample(file, kSound3D);
        // Silent until the first update sets the gain for the distance.
        sound.SetSampleInfo(sample, -1, 0, -1);
    } else {
        sample = sound.LoadSample(file, 0);
        sound.SetSampleInfo(sample, -1, Level(volume), -1);
    }
}

void TNode_Sound::SetActive(bool flag)
{
    TNode::SetActive(flag);
    if (flag)
        GetSoundSystem().PlaySample(sample, looped);
    else
        GetSoundSystem().StopSample(sample);
}

void TNode_Sound::Stop()
{
    SoundSystem& sound = GetSoundSystem();
    sound.StopSample(sample);
    sound.FreeSample(sample);
}

void TNode_Sound::Update(float seconds)
{
    TNode::Update(seconds);
    if (!IsSceneRunning() || !is3D || sample < 0)
        return;
    Vector3 eye{SceneCamera.xc, SceneCamera.yc, SceneCamera.zc};
    Vector3 ahead = SceneCameraDirection();
    // Straight up or down the world's up axis gives no view basis; any other up does.
    Vector3 up = std::fabs(ahead.y) > 0.9999f ? Vector3{1.0f, 0.0f, 0.0f} : Vector3{0.0f, 1.0f, 0.0f};
    Matrix view = MatrixLookAtLH(eye, Vector3{eye.x + ahead.x, eye.y + ahead.y, eye.z + ahead.z}, up);
    Vector3 v = Vec3TransformCoord(position, view);
    float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // At the camera itself the sound comes from straight ahead.
    Vector3 dir = d > 1.0e-6f ? Vector3{v.x / d, v.y / d, v.z / d} : Vector3{0.0f, 0.0f, 1.0f};
    SoundSystem& sound = GetSoundSystem();
    sound.SetSamplePosition(sample, dir.x, dir.y, dir.z, 0.0f, 0.0f, 0.0f);
    sound.SetSample3D(sample, kNoAttenuationDistance, kNoAttenuationDistance, -1, -1, 0);
    sound.SetSampleChannel(sample, -1, Level(DistanceGain(d, distance, distToFall) * volume), -1);
}

void TNode_Sound::Release()
{
    SoundSystem& sound = GetSoundSystem();
    sound.StopSample(sample);
    sound.FreeSample(sample);
    KitNode::Release();
}

} // namespace voxra
