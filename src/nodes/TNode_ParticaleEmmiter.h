// Particle emitters. The four emitter types share one set of emission settings, one particle
// record and one simulation (ParticleEmitter, here); they differ in where a particle is born
// (the node's position or a box around it) and in what is drawn for it (a camera-facing quad,
// or an instance of a Model node: TNode_ParticaleModelEmmiter.h). This header also holds the
// point emitter, whose quads are textured and added to the picture.
#pragma once
#include "core/Math.h"
#include "render/Mesh.h"
#include "render/TextureManager.h"
#include "scene/NodeKit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voxra {

// Field order is the design's, so pools copied between emitters stay plain copies.
struct Particle {
    Vector3 position; // world space: a born particle no longer follows its emitter
    float speed = 0.0f;
    Vector3 direction; // unit at birth; gravity bends it afterwards
    uint8_t alive = 0;
    float age = 0.0f;
    float life = 0.0f;
    float peakAlpha = 0.0f;
    float fadeStart = 0.0f; // negative: fade in over the first half life, out over the second
    float currentSize = 0.0f;
    float initialSize = 0.0f;
    float finalSize = 0.0f;
};

// The record keeps room for 800 particles but only the first 400 slots are ever used.
constexpr int kParticleSlots = 800;
constexpr int kParticleCapacity = 400;
constexpr size_t kEmitterNameSize = 128;
// The panel slider's smallest spawn period; a shorter one read from a file would make a
// frame's burst loop run (almost) for ever.
constexpr float kMinSpawnPeriod = 0.1f;
// A frame spanning more bursts than this births only the last ones (see Update).
constexpr int kMaxBurstsPerFrame = 1000;

struct EmissionSettings {
    float TimeToSpawn = 0.75f; // seconds between bursts
    int32_t NumPerSpawn = 5;
    float InitSize = 0.55f;    // quad edge at birth, world units
    float FinalSize = 0.75f;   // and at death
    float MinSpeed = 2.0f;     // units per second
    float MaxSpeed = 3.0f;
    float MinTimeLife = 0.75f; // seconds
    float MaxTimeLife = 1.25f;
    float SpawnMinConus = 0.0f;   // degrees from the emitter's up axis
    float SpawnMaxConus = 180.0f;
    float spawnCountdown = 0.0f;  // seconds to the next burst; not saved
    float Gravity = 0.0f;         // taken off the direction's y per second
};

// 0 .. 255 for a live particle; 0 for one whose life is 0 or less (no 0 / 0).
float ParticleAlpha(const Particle& particle);

// One of the editor panel's eleven sliders: control "<type prefix><suffix>", integer positions
// 0 .. maxPosition, value = offset + step * position (the box quad emitter has wider steps for
// sizes and lives).
struct EmitterSlider {
    const char* suffix;
    float offset;
    float step;
    float wideStep; // box quads
    int maxPosition;
};
extern const EmitterSlider kEmitterSliders[11];

class ParticleEmitter : public TNode {
public:
    void Update(float seconds) override;
    void SaveProperties(XmlWriter& writer) override;
    void LoadProperties(const TiXmlElement& properties) override;

    // One burst: NumPerSpawn births. Births that find the pool full are dropped.
    void Burst();
    // Moves and ages every live particle by t seconds; those older than their life die.
    void Advance(float t);
    // Settings, resource name and the particle pool (a copy starts with the same particles).
    virtual void CopyEmitter(const ParticleEmitter& from);

    // The editor panel's data: the dialog, the sliders' control prefix, and moving a setting to
    // and from a slider position. SetFromSlider keeps the minimum cone and life at most the
    // maximum (and the maximum at least the minimum); false for a suffix that is no slider.
    virtual const char* PanelDialog() const = 0;
    virtual const char* PanelPrefix() const = 0;
    bool SetFromSlider(const char* suffix, int position);
    int SliderPosition(const char* suffix) const;

    // The element naming the texture or the model, and its field.
    virtual const char* ResourceKey() const = 0;
    virtual char* ResourceName() = 0;
    const char* ResourceName() const { return const_cast<ParticleEmitter*>(this)->ResourceName(); }

    EmissionSettings settings;
    Particle particles[kParticleSlots] = {};
    int32_t liveCount = 0;
    // No slot below this one is free, so a birth's search for the first free slot starts here.
    int32_t freeFrom = 0;
    bool boxBirth = false; // box types: births spread over the node's scale, centred on it
    MeshRef marker;        // the editor's arrow
    std::vector<float> markerBoxes;
    int gizmoBuffer = -1;  // made when first drawn

protected:
    // The shared part of Init, after the kit's registrations.
    void InitEmitter(bool box);
    void ReleaseEmitter();
    // Called after the resource name was read from a file.
    virtual void ResourceNameLoaded() {}
    // Box quads: the sliders' wide steps.
    virtual bool WideSliders() const { return false; }
    // The arrow at the node, drawn while the scene is not running.
    void DrawMarker();
    // The band of birth directions on a unit sphere around the node, translucent cyan, for a
    // selected node while the scene is not running.
    void DrawConeGizmo();
    // The editor visuals after the particles.
    void DrawEditorVisuals();

private:
    void Birth();
    // False when the marker mesh is missing: the frame then emits nothing.
    bool RebuildMarker();
    void PlaceMarker(Mesh& mesh) const;
};

// The kit's registrations around an emitter base (KitNode does the same around TNode).
template <class Desc, class Base>
class EmitterNode : public Base {
public:
    void Init() override
    {
        JoinScene(*this, Desc::Instance().Info());
        Base::InitEmitter(Desc::Instance().Info().hasScale);
    }
    void Release() override
    {
        Base::ReleaseEmitter();
        LeaveScene(*this, Desc::Instance().Info());
    }
    const TNode_Desc& GetDesc() const override { return Desc::Instance(); }
};

// Clone copies the pool and the names as well as the node's frame.
TNode* CloneEmitter(const TNode_Desc& desc, const TNode& source);

template <class Self, class Node>
class EmitterType : public NodeType<Self, Node> {
public:
    using NodeType<Self, Node>::NodeType;
    TNode* Clone(const TNode& source) const override { return CloneEmitter(*this, source); }
};

// The quad emitters' drawing: one buffer of six vertices per particle, updated and drawn once
// a frame, added to the picture with the node's texture.
class QuadParticleEmitter : public ParticleEmitter {
public:
    void Render() override;
    void CopyEmitter(const ParticleEmitter& from) override;
    const char* ResourceKey() const override { return "TexName"; }
    char* ResourceName() override { return TexName; }

    char TexName[kEmitterNameSize] = "none";
    TextureRef texture;
    int vertexBuffer = -1;
    // Box quads draw at 0.6 of the alpha.
    float alphaFactor = 1.0f;
    // Particles written by the last Render.
    uint32_t drawnCount = 0;

protected:
    void InitEmitter(bool box);
    void ReleaseEmitter();
    void ResourceNameLoaded() override;
    bool WideSliders() const override { return boxBirth; }

private:
    bool EnsureBuffer();
    void DrawParticles();
};

class TNode_ParticaleEmmiter;

class TNode_ParticaleEmmiter_Desc final : public EmitterType<TNode_ParticaleEmmiter_Desc, TNode_ParticaleEmmiter> {
public:
    TNode_ParticaleEmmiter_Desc();
};

class TNode_ParticaleEmmiter : public EmitterNode<TNode_ParticaleEmmiter_Desc, QuadParticleEmitter> {
public:
    const char* PanelDialog() const override { return "IDD_ParticaleEmmiter"; }
    const char* PanelPrefix() const override { return "IDPR_"; }
};

} // namespace voxra
