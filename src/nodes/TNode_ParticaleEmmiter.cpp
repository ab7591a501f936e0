// The emitters' shared simulation and file block, the quad drawing, and the point emitter's
// descriptor record.
#include "nodes/TNode_ParticaleEmmiter.h"

#include "core/Random.h"
#include "core/Text.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace voxra {

namespace {

constexpr const char* kMarkerMesh = "arrow.EMD";
constexpr const char* kMarkerFolder = "Data\\Editor\\Meshes\\";
constexpr const char* kTextureFolder = "Data\\Textures\\";
constexpr const char* kDefaultTexture = "particle.jpg";
constexpr uint32_t kQuadVertices = 6;

struct TemplateVertex {
    float x, y, u, v;
};
// Two triangles; every normal is (0, 0, 1) and every colour white before the particle's own.
constexpr TemplateVertex kQuad[kQuadVertices] = {
    {-1.0f, -1.0f, 0.0f, 1.0f}, {-1.0f, 1.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 1.0f, 0.0f},   {1.0f, -1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 0.0f, 0.0f},
};

// The rotation's nine elements in the order the file writes them.
constexpr const char* kRotationKeys[9] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};

float* RotationElement(Matrix& m, int i) { return &m.m[i / 3][i % 3]; }

// The cone gizmo: 9 rings of 10 segments, two triangles each, of position and colour.
constexpr platform::VertexElement kGizmoElements[] = {
    {0, 0, platform::DECLTYPE_FLOAT3, 0, platform::DECLUSAGE_POSITION, 0},
    {0, 12, platform::DECLTYPE_D3DCOLOR, 0, platform::DECLUSAGE_COLOR, 0},
    platform::kDeclEnd,
};
struct GizmoVertex {
    float x, y, z;
    uint32_t color;
};
constexpr int kGizmoRings = 9;
constexpr int kGizmoSegments = 10;
constexpr uint32_t kGizmoVertices = kGizmoRings * kGizmoSegments * 6;
constexpr uint32_t kGizmoTint = 0x5500FFFFu; // translucent cyan

uint32_t AlphaColor(float alpha)
{
    uint32_t a = alpha > 0.0f ? (alpha < 255.0f ? uint32_t(alpha) : 255u) : 0u;
    return a << 24 | a << 16 | a << 8 | a;
}

} // namespace

float ParticleAlpha(const Particle& p)
{
    float alpha;
    if (p.fadeStart < 0.0f) {
        float half = p.life / 2.0f;
        if (!(half > 0.0f))
            return 0.0f;
        alpha = p.age < half ? p.age * p.peakAlpha / half : p.peakAlpha * (p.life - p.age) / half;
    } else if (p.age > p.fadeStart) {
        float span = p.life - p.fadeStart;
        alpha = span > 0.0f ? p.peakAlpha * (p.life - p.age) / span : 0.0f;
    } else {
        alpha = p.peakAlpha;
    }
    // NaN (from infinite settings) and values outside the byte's range never reach a colour.
    return alpha > 0.0f ? (alpha < 255.0f ? alpha : 255.0f) : 0.0f;
}

// --- the editor panel's sliders

const EmitterSlider kEmitterSliders[11] = {
    {"TMSP_SL", 0.1f, 0.05f, 0.05f, 100},   {"SPNM_SL", 1.0f, 1.0f, 1.0f, 40},
    {"MINCONE_SL", 0.0f, 1.0f, 1.0f, 180},  {"MAXCONE_SL", 0.0f, 1.0f, 1.0f, 180},
    {"ISZ_SL", 0.1f, 0.25f, 0.75f, 100},    {"FSZ_SL", 0.1f, 0.25f, 0.75f, 100},
    {"MnSP_SL", 0.1f, 0.15f, 0.15f, 100},   {"MxSP_SL", 0.1f, 0.15f, 0.15f, 100},
    {"MnLf_SL", 0.1f, 0.1f, 0.2f, 100},     {"MxLf_SL", 0.1f, 0.1f, 0.2f, 100},
    {"GRAV_SL", 0.0f, 0.2f, 0.2f, 100},
};

namespace {

// Slider order is the table's: the field each slider moves.
float* SliderField(EmissionSettings& s, int slider)
{
    float* fields[11] = {&s.TimeToSpawn, nullptr,        &s.SpawnMinConus, &s.SpawnMaxConus,
                         &s.InitSize,    &s.FinalSize,   &s.MinSpeed,      &s.MaxSpeed,
                         &s.MinTimeLife, &s.MaxTimeLife, &s.Gravity};
    return fields[slider];
}

int FindSlider(const char* suffix)
{
    for (int i = 0; i < 11; ++i)
        if (suffix && std::strcmp(kEmitterSliders[i].suffix, suffix) == 0)
            return i;
    return -1;
}

} // namespace

bool ParticleEmitter::SetFromSlider(const char* suffix, int position)
{
    const int i = FindSlider(suffix);
    if (i < 0)
        return false;
    const EmitterSlider& slider = kEmitterSliders[i];
    position = std::clamp(position, 0, slider.maxPosition);
    EmissionSettings& s = settings;
    if (i == 1) {
        s.NumPerSpawn = position + 1;
        return true;
    }
    *SliderField(s, i) = slider.offset + (WideSliders() ? slider.wideStep : slider.step) * float(position);
    // Each bound of a pair gives way to the one the user just moved.
    if (i == 2)
        s.SpawnMinConus = std::min(s.SpawnMinConus, s.SpawnMaxConus);
    else if (i == 3)
        s.SpawnMaxConus = std::max(s.SpawnMaxConus, s.SpawnMinConus);
    else if (i == 8)
        s.MinTimeLife = std::min(s.MinTimeLife, s.MaxTimeLife);
    else if (i == 9)
        s.MaxTimeLife = std::max(s.MaxTimeLife, s.MinTimeLife);
    return true;
}

int ParticleEmitter::SliderPosition(const char* suffix) const
{
    const int i = FindSlider(suffix);
    if (i < 0)
        return 0;
    const EmitterSlider& slider = kEmitterSliders[i];
    float value = i == 1 ? float(settings.NumPerSpawn) : *SliderField(const_cast<EmissionSettings&>(settings), i);
    const float step = WideSliders() ? slider.wideStep : slider.step;
    // A hair over the exact quotient, so a value a slider made (0.1 + 0.05 * 13) shows at the
    // position that made it and not one below.
    const float position = (value - slider.offset) / step + 1e-3f;
    if (!(position > 0.0f))
        return 0;
    return position >= float(slider.maxPosition) ? slider.maxPosition : int(position);
}

// --- the shared simulation

void ParticleEmitter::InitEmitter(bool box)
{
    boxBirth = box;
    settings = EmissionSettings{};
    if (box)
        scale = {1.0f, 1.0f, 1.0f};
    marker = GetMeshManager().LoadMesh(kMarkerMesh, kMarkerFolder);
    dirtyCount = 2;
}

void ParticleEmitter::ReleaseEmitter()
{
    if (gizmoBuffer >= 0)
        GetBufferPool().ReleaseVertexBuffer(gizmoBuffer);
    markerBoxes.clear();
    markerBoxes.shrink_to_fit();
}

void ParticleEmitter::PlaceMarker(Mesh& mesh) const
{
    float s = boxBirth ? 1.0f : scale.x;
    mesh.SetScale(s, s, s);
    mesh.SetRotationMatrix(rotation.Data());
    mesh.SetPosition(position.x, position.y, position.z);
}

bool ParticleEmitter::RebuildMarker()
{
    Mesh* mesh = GetMeshManager().GetMesh(marker.index);
    if (!mesh)
        return false;
    PlaceMarker(*mesh);
    world = mesh->world;
    markerBoxes.resize(mesh->objects.size() * 24);
    mesh->WorldBoxCorners(markerBoxes.data(), markerBoxes.size());
    if (boxBirth) {
        const float half[3] = {scale.x / 2.0f, scale.y / 2.0f, scale.z / 2.0f};
        for (int axis = 0; axis < 3; ++axis) {
            bounds[axis * 2] = half[axis];
            bounds[axis * 2 + 1] = -half[axis];
        }
    } else {
        const float high[3] = {mesh->boxMax.x, mesh->boxMax.y, mesh->boxMax.z};
        const float low[3] = {mesh->boxMin.x, mesh->boxMin.y, mesh->boxMin.z};
        for (int axis = 0; axis < 3; ++axis) {
            bounds[axis * 2] = high[axis];
            bounds[axis * 2 + 1] = low[axis];
        }
    }
    return true;
}

void ParticleEmitter::DrawMarker()
{
    if (Mesh* mesh = GetMeshManager().GetMesh(marker.index)) {
        // The mesh is shared by every emitter, so each places it again before drawing.
        PlaceMarker(*mesh);
        mesh->Render();
    }
}

void ParticleEmitter::DrawEditorVisuals()
{
    if (selected && !IsSceneRunning())
        DrawConeGizmo();
}

void ParticleEmitter::DrawConeGizmo()
{
    RenderDevice& device = GetRenderDevice();
    BufferPool& pool = GetBufferPool();
    if (!device.HasDevice())
        return;
    if (!pool.IsValidVertexBuffer(gizmoBuffer) &&
        !pool.CreateVertexBuffer(gizmoBuffer, platform::FVF_XYZ | platform::FVF_DIFFUSE, 3, kGizmoElements,
                                 sizeof(GizmoVertex), kGizmoVertices))
        return;
    auto* out = static_cast<GizmoVertex*>(pool.LockVertices(gizmoBuffer));
    if (!out)
        return;
    // Polar angles from the bottom: a cone angle c from the up axis is the polar angle 180 - c.
    const float low = 180.0f - settings.SpawnMaxConus, high = 180.0f - settings.SpawnMinConus;
    auto at = [&](int ring, int segment) {
        float polar = std::max(low, std::min(high, 20.0f * float(ring)));
        float p = polar * kDegToRad - 1.5707964f, az = 36.0f * float(segment) * kDegToRad;
        GizmoVertex v{std::cos(p) * std::cos(az), std::sin(p), std::cos(p) * std::sin(az), 0};
        // Lit from one side so the band reads as a solid.
        float light = (std::max(0.0f, (v.x + v.y + v.z) / 2.0f) + 1.0f) / 2.0f;
        uint32_t g = uint32_t(light * 250.0f);
        v.color = 0xFF000000u | g << 16 | g << 8 | g;
        return v;
    };
    uint32_t n = 0;
    for (int i = 0; i < kGizmoRings; ++i) {
        for (int j = 0; j < kGizmoSegments; ++j) {
            const GizmoVertex a = at(i, j), b = at(i, j + 1), c = at(i + 1, j), d = at(i + 1, j + 1);
            for (const GizmoVertex& v : {a, b, c, c, b, d})
                out[n++] = v;
        }
    }
    pool.UnlockVertices(gizmoBuffer);

    const Matrix savedWorld = device.GetWorld();
    Matrix placed = rotation;
    placed._41 = position.x;
    placed._42 = position.y;
    placed._43 = position.z;
    device.SetWorld(placed);
    pool.BindVertices(0, gizmoBuffer);
    device.SetTexture(0, nullptr);
    device.SetRenderState(platform::RS_TEXTUREFACTOR, kGizmoTint);
    device.SetTextureStageState(0, platform::TSS_COLORARG1, platform::TA_TFACTOR);
    device.SetTextureStageState(0, platform::TSS_ALPHAARG1, platform::TA_TFACTOR);
    device.SetRenderState(platform::RS_DESTBLEND, platform::BLEND_INVSRCALPHA);
    device.SetRenderState(platform::RS_ALPHABLENDENABLE, 1);
    device.DrawPrimitive(platform::PT_TRIANGLELIST, 0, kGizmoVertices / 3);
    device.SetRenderState(platform::RS_ALPHABLENDENABLE, 0);
    device.SetRenderState(platform::RS_DESTBLEND, platform::BLEND_ONE);
    device.SetTextureStageState(0, platform::TSS_COLORARG1, platform::TA_TEXTURE);
    device.SetTextureStageState(0, platform::TSS_ALPHAARG1, platform::TA_TEXTURE);
    device.SetWorld(savedWorld);
}

void ParticleEmitter::Update(float dt)
{
    if (dirtyCount > 0) {
        --dirtyCount;
        if (!RebuildMarker())
            return;
    }
    if (!std::isfinite(dt))
        return;
    // Files are clamped on reading; this keeps a value set in code from hanging the loop.
    const float period = settings.TimeToSpawn >= kMinSpawnPeriod ? settings.TimeToSpawn : kMinSpawnPeriod;
    float countdown = settings.spawnCountdown - dt;
    if (countdown < 0.0f) {
        int bursts = 0;
        // A frame of hours (a suspended machine) would run millions of bursts. Births of all
        // but the last kMaxBurstsPerFrame are skipped: with lives shorter than that many
        // periods they would have died within the frame. Time still passes for the living.
        const double owed = double(dt) - double(settings.spawnCountdown);
        if (owed > double(kMaxBurstsPerFrame) * period) {
            // Worked in double: a float of hours cannot hold a period's fraction.
            const double keep = double(kMaxBurstsPerFrame - 1) * period + std::fmod(owed, double(period));
            const float skipped = float(owed - keep);
            Advance(skipped);
            countdown = float(-keep);
            dt = float(double(dt) - (owed - keep));
            bursts = 1; // every burst from here on ages the living first
        }
        do {
            countdown += period;
            ++bursts;
            Burst();
            if (bursts > 1) {
                Advance(period);
                dt -= period;
            }
        } while (countdown < 0.0f);
    }
    settings.spawnCountdown = countdown;
    Advance(dt);
}

void ParticleEmitter::Burst()
{
    for (int32_t i = 0; i < settings.NumPerSpawn; ++i) {
        // Once the pool is full every further birth of the burst would be dropped.
        if (liveCount >= kParticleCapacity)
            return;
        Birth();
    }
}

void ParticleEmitter::Birth()
{
    const EmissionSettings& s = settings;
    float speed = s.MinSpeed + RandUnit() * (s.MaxSpeed - s.MinSpeed);
    float life = s.MinTimeLife + RandUnit() * (s.MaxTimeLife - s.MinTimeLife);
    float azimuth = 360.0f * RandUnit() * kDegToRad;
    // The 0.02 degree offset keeps cone 0 off the exact pole, so the direction stays defined
    // by its azimuth.
    float low = s.SpawnMinConus - 0.02f;
    float cone = low + RandUnit() * (s.SpawnMaxConus - 0.02f - low);
    float elevation = (89.99f - cone) * kDegToRad;
    Vector3 direction{std::cos(elevation) * std::cos(azimuth), std::sin(elevation),
                      std::cos(elevation) * std::sin(azimuth)};
    direction = Vec3TransformNormal(direction, rotation);
    Vector3 at = position;
    if (boxBirth) {
        at.x += RandUnit() * scale.x - scale.x / 2.0f;
        at.y += RandUnit() * scale.y - scale.y / 2.0f;
        at.z += RandUnit() * scale.z - scale.z / 2.0f;
    }
    for (int i = freeFrom < 0 ? 0 : freeFrom; i < kParticleCapacity; ++i) {
        Particle& p = particles[i];
        if (p.alive)
            continue;
        freeFrom = i + 1;
        p.position = at;
        p.speed = speed;
        p.direction = direction;
        p.age = 0.0f;
        p.life = life;
        p.peakAlpha = 255.0f;
        p.fadeStart = -1.0f;
        p.initialSize = s.InitSize;
        p.finalSize = s.FinalSize;
        p.currentSize = s.InitSize;
        p.alive = 1;
        ++liveCount;
        return;
    }
}

void ParticleEmitter::Advance(float t)
{
    const float fall = t * settings.Gravity;
    for (int i = 0; i < kParticleCapacity; ++i) {
        Particle& p = particles[i];
        if (!p.alive)
            continue;
        p.direction.y -= fall;
        const float step = t * p.speed;
        p.position.x += step * p.direction.x;
        p.position.y += step * p.direction.y;
        p.position.z += step * p.direction.z;
        p.age += t;
        // Equal to its life a particle still lives this frame.
        if (p.age > p.life) {
            p.alive = 0;
            --liveCount;
            if (i < freeFrom)
                freeFrom = i;
        }
    }
}

void ParticleEmitter::CopyEmitter(const ParticleEmitter& from)
{
    settings = from.settings;
    std::memcpy(particles, from.particles, sizeof particles);
    liveCount = from.liveCount;
    freeFrom = from.freeFrom;
    CopyName(ResourceName(), kEmitterNameSize, from.ResourceName());
}

void ParticleEmitter::SaveProperties(XmlWriter& writer)
{
    for (int i = 0; i < 9; ++i)
        writer.WriteFloat(5, kRotationKeys[i], *RotationElement(rotation, i));
    const EmissionSettings& s = settings;
    writer.WriteFloat(5, "TimeToSpawn", s.TimeToSpawn);
    writer.WriteInt(5, "NumPerSpawn", s.NumPerSpawn);
    writer.WriteFloat(5, "SpawnMinConus", s.SpawnMinConus);
    writer.WriteFloat(5, "SpawnMaxConus", s.SpawnMaxConus);
    writer.WriteFloat(5, "InitSize", s.InitSize);
    writer.WriteFloat(5, "FinalSize", s.FinalSize);
    writer.WriteFloat(5, "MinSpeed", s.MinSpeed);
    writer.WriteFloat(5, "MaxSpeed", s.MaxSpeed);
    writer.WriteFloat(5, "MinTimeLife", s.MinTimeLife);
    writer.WriteFloat(5, "MaxTimeLife", s.MaxTimeLife);
    writer.WriteFloat(5, "Gravity", s.Gravity);
    writer.WriteText(5, ResourceKey(), ResourceName());
}

void ParticleEmitter::LoadProperties(const TiXmlElement& e)
{
    for (int i = 0; i < 9; ++i)
        ReadFloat(e, kRotationKeys[i], *RotationElement(rotation, i));
    EmissionSettings& s = settings;
    ReadFloat(e, "TimeToSpawn", s.TimeToSpawn);
    if (!(s.TimeToSpawn >= kMinSpawnPeriod))
        s.TimeToSpawn = kMinSpawnPeriod;
    ReadInt(e, "NumPerSpawn", s.NumPerSpawn);
    ReadFloat(e, "SpawnMinConus", s.SpawnMinConus);
    ReadFloat(e, "SpawnMaxConus", s.SpawnMaxConus);
    ReadFloat(e, "InitSize", s.InitSize);
    ReadFloat(e, "FinalSize", s.FinalSize);
    ReadFloat(e, "MinSpeed", s.MinSpeed);
    ReadFloat(e, "MaxSpeed", s.MaxSpeed);
    ReadFloat(e, "MinTimeLife", s.MinTimeLife);
    ReadFloat(e, "MaxTimeLife", s.MaxTimeLife);
    ReadFloat(e, "Gravity", s.Gravity);
    // Names longer than the field's 127 bytes are cut (at a whole UTF-8 character).
    if (ReadText(e, ResourceKey(), ResourceName(), kEmitterNameSize))
        ResourceNameLoaded();
}

TNode* CloneEmitter(const TNode_Desc& desc, const TNode& source)
{
    TNode* copy = desc.Create();
    CopyNodeBase(source, *copy);
    auto* from = dynamic_cast<const ParticleEmitter*>(&source);
    auto* to = dynamic_cast<ParticleEmitter*>(copy);
    if (from && to)
        to->CopyEmitter(*from);
    return copy;
}

// --- quads

void QuadParticleEmitter::InitEmitter(bool box)
{
    ParticleEmitter::InitEmitter(box);
    alphaFactor = box ? 0.6f : 1.0f;
    CopyName(TexName, kDefaultTexture);
    texture = GetTextureManager().LoadTexture(TexName, kTextureFolder);
    // Without a device (tools, the fuzzer) the buffer is made on the first draw instead.
    if (GetRenderDevice().HasDevice())
        EnsureBuffer();
}

void QuadParticleEmitter::ReleaseEmitter()
{
    if (vertexBuffer >= 0)
        GetBufferPool().ReleaseVertexBuffer(vertexBuffer);
    ParticleEmitter::ReleaseEmitter();
}

void QuadParticleEmitter::ResourceNameLoaded()
{
    // Without a device (a tool or the fuzzer reading scenes) nothing could be made; the first
    // draw loads it instead. A name that leaves the Data folder is refused by the texture
    // manager as missing.
    if (GetRenderDevice().HasDevice())
        texture = GetTextureManager().LoadTexture(TexName, kTextureFolder);
}

void QuadParticleEmitter::CopyEmitter(const ParticleEmitter& from)
{
    ParticleEmitter::CopyEmitter(from);
    if (auto* quad = dynamic_cast<const QuadParticleEmitter*>(&from))
        texture = quad->texture;
}

bool QuadParticleEmitter::EnsureBuffer()
{
    BufferPool& pool = GetBufferPool();
    if (pool.IsValidVertexBuffer(vertexBuffer) && pool.VertexCount(vertexBuffer) == kParticleCapacity * kQuadVertices)
        return true;
    return pool.CreateVertexBuffer(vertexBuffer, FormatLit, kParticleCapacity * kQuadVertices);
}

void QuadParticleEmitter::Render()
{
    DrawParticles();
    DrawEditorVisuals();
}

void QuadParticleEmitter::DrawParticles()
{
    drawnCount = 0;
    RenderDevice& device = GetRenderDevice();
    if (!device.HasDevice())
        return;
    if (!IsSceneRunning())
        DrawMarker();
    if (std::strcmp(texture.name, TexName) != 0)
        texture = GetTextureManager().LoadTexture(TexName, kTextureFolder);
    if (liveCount <= 0 || !EnsureBuffer())
        return;
    BufferPool& pool = GetBufferPool();
    const uint32_t live = uint32_t(liveCount < kParticleCapacity ? liveCount : kParticleCapacity);
    // Only the live particles' vertices are locked, so only they travel to the GPU.
    auto* out = static_cast<VertexLit*>(pool.LockVertices(vertexBuffer, 0, live * kQuadVertices));
    if (!out)
        return;
    // The camera's axes: the view's rotation inverted.
    Matrix view = device.GetView();
    view._41 = view._42 = view._43 = 0.0f;
    Matrix axes;
    if (!MatrixInverse(axes, view))
        axes = Matrix();
    const Vector3 right{axes._11, axes._12, axes._13};
    const Vector3 up{axes._21, axes._22, axes._23};
    const Vector3 facing{axes._31, axes._32, axes._33};
    uint32_t count = 0;
    for (int i = 0; i < kParticleCapacity && count < live; ++i) {
        Particle& p = particles[i];
        if (!p.alive)
            continue;
        float size = p.initialSize;
        if (p.life > 0.0f)
            size += (p.finalSize - p.initialSize) * p.age / p.life;
        p.currentSize = size;
        const float half = size / 2.0f;
        const uint32_t color = AlphaColor(ParticleAlpha(p) * alphaFactor);
        VertexLit* v = out + count * kQuadVertices;
        for (uint32_t k = 0; k < kQuadVertices; ++k) {
            const float a = kQuad[k].x * half, b = kQuad[k].y * half;
            v[k] = VertexLit{p.position.x + a * right.x + b * up.x,
                             p.position.y + a * right.y + b * up.y,
                             p.position.z + a * right.z + b * up.z,
                             facing.x, facing.y, facing.z, color, kQuad[k].u, kQuad[k].v};
        }
        ++count;
    }
    pool.UnlockVertices(vertexBuffer);
    if (count == 0)
        return;
    drawnCount = count;
    // The vertices are in world space.
    const Matrix savedWorld = device.GetWorld();
    device.SetWorld(Matrix());
    pool.BindVertices(0, vertexBuffer);
    // The standing blend factors (source alpha, one) make the quads add light; no sorting.
    device.SetRenderState(platform::RS_ZWRITEENABLE, 0);
    device.SetRenderState(platform::RS_ALPHABLENDENABLE, 1);
    GetTextureManager().Bind(0, texture.index);
    device.DrawPrimitive(platform::PT_TRIANGLELIST, 0, 2 * count);
    device.SetRenderState(platform::RS_ZWRITEENABLE, 1);
    device.SetRenderState(platform::RS_ALPHABLENDENABLE, 0);
    device.SetWorld(savedWorld);
}

TNode_ParticaleEmmiter_Desc::TNode_ParticaleEmmiter_Desc()
    : EmitterType({.typeName = "ParticaleEmmiter",
          .listKind = kListGeomObj,
          .category = "Particals",
          .label = "Point",
          .guiFile = "Data\\Editor\\Node GUI\\ParticaleEmmiter_GUI.txt",
          .copyable = true,
          .drawnWhenRunning = true,
          .hasPosition = true,
          .hasScale = false,
          .drawPriority = DrawPriority::Particles,
          .typeGroup = GroupName::ParticleEmitter})
{
}

} // namespace voxra
