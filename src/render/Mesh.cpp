// EMD meshes: building buffers from a parsed file, placement, bounds, drawing, and the cache.
#include "render/Mesh.h"
#include "core/Text.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "render/BufferPool.h"
#include "render/RenderDevice.h"
#include "render/ResourcePath.h"
#include "render/ShaderManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace voxra {

using namespace platform;

namespace {

// Folder that material texture names are looked up in.
constexpr const char* kTextureFolder = "Data\\Textures\\";

// Rotations written with +sin below the diagonal, as the placement code was tuned with.
Matrix AxisX(float a)
{
    // Identity with the y-z block replaced. At 90 degrees, _23 = -1 and _32 = 1, so the row vector
    // (0, 1, 0) maps to (0, 0, -1).
    Matrix m;
    float c = std::cos(a), s = std::sin(a);
    m._22 = c;
    m._23 = -s;
    m._32 = s;
    m._33 = c;
    return m;
}

// Identity with the x-z block replaced, with +sin in _13 and -sin in _31.
Matrix AxisY(float a)
{
    Matrix m;
    float c = std::cos(a), s = std::sin(a);
    m._11 = c;
    m._13 = s;
    m._31 = -s;
    m._33 = c;
    return m;
}

// Identity with the x-y block replaced, with -sin in _12 and +sin in _21.
Matrix AxisZ(float a)
{
    Matrix m;
    float c = std::cos(a), s = std::sin(a);
    m._11 = c;
    m._12 = -s;
    m._21 = s;
    m._22 = c;
    return m;
}

} // namespace

// ---------------------------------------------------------------- loading

void Mesh::Clear()
{
    // Empties geometry, materials and bones, and resets the boxes. Scale, rotation and position
    // fields stay, and buffer handles are lost with the objects, which is why Build gathers them
    // first.
    objects.clear();
    materials.clear();
    bones.clear();
    boneMatrices.clear();
    boxMax = boxMin = Vector3{};
    halfExtents = negativeHalfExtents = Vector3{};
    radiusFactor = 1.0f;
    triangleCount = 0;
}

bool Mesh::Load(const char* path, const uint8_t* bytes, size_t size)
{
    // The three matrices return to identity. Position, scale and rotationOrder are kept, and Build
    // applies them again through ComputeScaleCentre and RebuildWorld.
    rotation = Matrix();
    scaleCentre = Matrix();
    world = Matrix();
    std::vector<uint8_t> fileBytes;
    // With no bytes supplied, the file is read from `path`.
    if (!bytes) {
        if (!ReadDataFile(path, "", false, fileBytes)) {
            Clear();
            return false;
        }
        bytes = fileBytes.data();
        size = fileBytes.size();
    }
    EmdFile file;
    // Unreadable data leaves the mesh empty instead of keeping the previous file.
    if (!ParseEmd(bytes, size, file)) {
        Clear();
        return false;
    }
    return Build(file);
}

// Welds every object, reuses earlier buffer handles, and rebuilds materials and bone bind poses.
// It then fills vertex and index buffers and computes per-object and whole-mesh boxes before
// refreshing the placement.
bool Mesh::Build(const EmdFile& file)
{
    // Weld everything first, so that a refused object leaves no half-built mesh behind.
    std::vector<WeldedObject> welded(file.objects.size());
    // Welding turns each object into render vertices plus 16-bit indices per face group.
    for (size_t i = 0; i < file.objects.size(); ++i) {
        if (!WeldEmdObject(file.objects[i], welded[i])) {
            Clear();
            return false;
        }
    }

    // Handles of an earlier load are reused, so reloading does not grow the pool.
    std::vector<int> spareVertex, spareIndex;
    // Collected before Clear, which discards the objects that hold these handles.
    for (const MeshObject& o : objects) {
        if (o.vertexBuffer >= 0)
            spareVertex.push_back(o.vertexBuffer);
        for (const MeshFaceGroup& g : o.groups)
            if (g.indexBuffer >= 0)
                spareIndex.push_back(g.indexBuffer);
    }
    // Hands out spare handles in their old order, or -1 once none are left.
    auto take = [](std::vector<int>& spare) {
        if (spare.empty())
            return -1;
        int h = spare.front();
        spare.erase(spare.begin());
        return h;
    };
    // Only now is the old content dropped, after every object has welded.
    Clear();

    TextureManager& textures = GetTextureManager();
    materials.resize(file.materials.size());
    for (size_t i = 0; i < file.materials.size(); ++i) {
        const EmdMaterial& src = file.materials[i];
        MeshMaterial& m = materials[i];
        for (int c = 0; c < 3; ++c) {
            m.diffuse[c] = src.diffuse[c];
            m.ambient[c] = src.ambient[c];
            m.specular[c] = src.specular[c];
        }
        // Colours are taken as RGB from the file, and alpha is forced to 1.
        m.diffuse[3] = m.ambient[3] = m.specular[3] = 1.0f;
        m.tileU = src.tileU;
        m.tileV = src.tileV;
        // Both texture slots load through the texture manager from the texture folder.
        m.texture = textures.LoadTexture(src.texture, kTextureFolder, true);
        m.secondTexture = textures.LoadTexture(src.secondTexture, kTextureFolder, true);
    }

    bones.resize(file.bones.size());
    for (size_t i = 0; i < file.bones.size(); ++i) {
        const EmdBone& src = file.bones[i];
        MeshBone& b = bones[i];
        CopyName(b.name, src.name);
        b.parent = src.parent;
        // Bind poses are built only for version 0303. Bones of other versions keep their
        // default-constructed matrices.
        if (file.version == kEmdVersion0303) {
            b.bind = MatrixRotationQuaternion(src.rotation);
            b.bind._41 = src.position.x;
            b.bind._42 = src.position.y;
            b.bind._43 = src.position.z;
            // A bind matrix that cannot be inverted gets an identity inverse.
            if (!MatrixInverse(b.inverseBind, b.bind))
                b.inverseBind = Matrix();
        }
    }
    // One identity matrix per bone until Render fills them from the animation graph.
    boneMatrices.assign(bones.size(), Matrix());

    BufferPool& pool = GetBufferPool();
    objects.resize(file.objects.size());
    bool anyBox = false;
    for (size_t i = 0; i < file.objects.size(); ++i) {
        MeshObject& o = objects[i];
        const WeldedObject& w = welded[i];
        o.source = file.objects[i];
        CopyName(o.name, o.source.name);
        // The welded count is what is drawn, and it can differ from the source vertex count.
        o.renderVertices = uint32_t(w.vertices.size());
        o.groups.resize(o.source.groups.size());
        for (size_t g = 0; g < o.groups.size(); ++g) {
            o.groups[g].material = o.source.groups[g].material;
            // Face counts come from the source groups and drive both triangleCount and the draw
            // call.
            o.groups[g].faceCount = o.source.groups[g].faceCount;
        }
        if (o.renderVertices > 0) {
            o.vertexBuffer = take(spareVertex);
            // Data is copied only if creation and lock both succeed. Render checks the handle's
            // validity before drawing.
            if (pool.CreateVertexBuffer(o.vertexBuffer, FormatSkinned, o.renderVertices)) {
                if (void* data = pool.LockVertices(o.vertexBuffer)) {
                    std::memcpy(data, w.vertices.data(), w.vertices.size() * sizeof(VertexSkinned));
                    pool.UnlockVertices(o.vertexBuffer);
                }
            }
            for (size_t g = 0; g < o.groups.size(); ++g) {
                const std::vector<uint16_t>& indices = w.groupIndices[g];
                // A group with no indices gets no index buffer and is skipped in Render.
                if (indices.empty())
                    continue;
                MeshFaceGroup& group = o.groups[g];
                group.indexBuffer = take(spareIndex);
                if (pool.CreateIndexBuffer(group.indexBuffer, uint32_t(indices.size()))) {
                    if (uint16_t* data = pool.LockIndices(group.indexBuffer)) {
                        std::memcpy(data, indices.data(), indices.size() * sizeof(uint16_t));
                        pool.UnlockIndices(group.indexBuffer);
                    }
                }
            }
        }
        // The box covers every source vertex, used by a face or not.
        for (const EmdVertex& v : o.source.vertices) {
            // The first vertex seeds the box, and later ones widen it.
            if (!o.hasBox) {
                o.boxMax = o.boxMin = v.position;
                o.hasBox = true;
            } else {
                o.boxMax = Vec3Maximize(o.boxMax, v.position);
                o.boxMin = Vec3Minimize(o.boxMin, v.position);
            }
        }
        // An object with no vertices adds nothing to the mesh box.
        if (!o.hasBox)
            continue;
        // Box centre and the radius of a sphere through its corners. Box (0,0,0)-(2,2,2) gives
        // centre (1,1,1) and radius sqrt(3), about 1.732.
        o.centre = o.boxMin + (o.boxMax - o.boxMin) * 0.5f;
        o.radius = Vec3Length(o.boxMax - o.centre);
        if (!anyBox) {
            boxMax = o.boxMax;
            boxMin = o.boxMin;
            anyBox = true;
        } else {
            boxMax = Vec3Maximize(boxMax, o.boxMax);
            boxMin = Vec3Minimize(boxMin, o.boxMin);
        }
    }
    // The whole-mesh box feeds the scale-and-centre matrix, which must be ready before the world
    // matrix is rebuilt.
    ComputeScaleCentre();
    RebuildWorld();
    return true;
}

// ---------------------------------------------------------------- placement

void Mesh::ComputeScaleCentre()
{
    // Zero scale on an axis counts as 1.
    Vector3 s{scale.x == 0.0f ? 1.0f : scale.x, scale.y == 0.0f ? 1.0f : scale.y, scale.z == 0.0f ? 1.0f : scale.z};
    Vector3 centre = boxMin + (boxMax - boxMin) * 0.5f;
    scaleCentre = MatrixScaling(s.x, s.y, s.z);
    // Scales about the box centre and moves that centre to the origin: with s = 2 and centre x =
    // 3, a point at 4 becomes 8 - 6 = 2.
    scaleCentre._41 = -s.x * centre.x;
    scaleCentre._42 = -s.y * centre.y;
    scaleCentre._43 = -s.z * centre.z;
    Vector3 half = (boxMax - boxMin) * 0.5f;
    halfExtents = {s.x * half.x, s.y * half.y, s.z * half.z};
    negativeHalfExtents = -halfExtents;
    float unscaled = Vec3Length(half);
    // Ratio of the scaled half diagonal to the unscaled one: half (1,1,0) at scale 2 gives 2. A
    // zero-size box gives 1.
    radiusFactor = unscaled > 0.0f ? Vec3Length(halfExtents) / unscaled : 1.0f;
}

void Mesh::RebuildWorld()
{
    // Centring and scaling come first, then rotation, then the position added to the translation
    // row.
    world = scaleCentre * rotation;
    world._41 += position.x;
    world._42 += position.y;
    world._43 += position.z;
}

void Mesh::SetScale(float x, float y, float z)
{
    scale = {x, y, z};
    ComputeScaleCentre();
    RebuildWorld();
}

// Scales uniformly so that the box height becomes `height`: a native height of 4 fitted to 2 gives
// 0.5. A flat box falls back to a fixed factor.
float Mesh::FitHeight(float height)
{
    float native = boxMax.y - boxMin.y;
    float s = native != 0.0f ? height / native : height * 0.019996002f;
    SetScale(s, s, s);
    return s;
}

void Mesh::SetRotation(float x, float y, float z)
{
    rotationAngles = {x, y, z};
    // Angles are given in degrees. rotationOrder picks the product, and with row vectors the
    // leftmost applies first: order 1 turns about x, then z, then y. Any other order uses x, y, z.
    Matrix rx = AxisX(x * kDegToRad), ry = AxisY(y * kDegToRad), rz = AxisZ(z * kDegToRad);
    switch (rotationOrder) {
    case 1: rotation = rx * rz * ry; break;
    case 2: rotation = ry * rx * rz; break;
    case 3: rotation = ry * rz * rx; break;
    case 4: rotation = rz * rx * ry; break;
    case 5: rotation = rz * ry * rx; break;
    default: rotation = rx * ry * rz; break;
    }
    RebuildWorld();
}

// Takes 16 floats in row-major order as given and leaves rotationAngles unchanged. A null pointer
// is ignored.
void Mesh::SetRotationMatrix(const float m[16])
{
    if (!m)
        return;
    std::memcpy(rotation.Data(), m, sizeof(float) * 16);
    RebuildWorld();
}

void Mesh::SetPosition(float x, float y, float z)
{
    position = {x, y, z};
    RebuildWorld();
}

// Gives the graph the bind and inverse bind of each bone both sides share, so it belongs after
// Build. Bones beyond the graph's count are not passed.
void Mesh::AttachAnimGraph(SkinningPose* graph)
{
    animGraph = graph;
    if (!graph)
        return;
    int n = std::min(int(bones.size()), graph->PoseBoneCount());
    for (int i = 0; i < n; ++i)
        graph->SetBindPose(i, bones[size_t(i)].bind, bones[size_t(i)].inverseBind);
}

// Appends "_anim" to the caller's shader name only while a graph is attached, writing back into
// the same buffer.
void Mesh::AnimatedShaderName(char* name, size_t size) const
{
    if (!animGraph || !name || size == 0)
        return;
    std::string text = std::string(name) + "_anim";
    CopyName(name, size, text.c_str());
}

// For each object, transforms its 8 box corners by the world matrix and writes the corners of
// their axis-aligned hull, 24 floats per object. Returns the object count even when `out` is null
// or too small.
int Mesh::WorldBoxCorners(float* out, size_t capacity) const
{
    size_t written = 0;
    for (const MeshObject& o : objects) {
        Vector3 mn = o.boxMin, mx = o.boxMax;
        Vector3 corners[8] = {{mx.x, mx.y, mx.z}, {mn.x, mn.y, mn.z}, {mn.x, mx.y, mx.z}, {mx.x, mn.y, mx.z},
                              {mx.x, mx.y, mn.z}, {mx.x, mn.y, mn.z}, {mn.x, mx.y, mn.z}, {mn.x, mn.y, mx.z}};
        Vector3 wmin, wmax;
        for (int c = 0; c < 8; ++c) {
            Vector3 p = Vec3TransformCoord(corners[c], world);
            // The first transformed corner seeds both the minimum and the maximum.
            wmin = c == 0 ? p : Vec3Minimize(wmin, p);
            wmax = c == 0 ? p : Vec3Maximize(wmax, p);
        }
        const Vector3 box[8] = {{wmax.x, wmax.y, wmax.z}, {wmin.x, wmin.y, wmin.z}, {wmin.x, wmax.y, wmax.z},
                                {wmax.x, wmin.y, wmax.z}, {wmax.x, wmax.y, wmin.z}, {wmax.x, wmin.y, wmin.z},
                                {wmin.x, wmax.y, wmin.z}, {wmin.x, wmin.y, wmax.z}};
        for (const Vector3& p : box) {
            // Stops writing once another corner would pass `capacity`. Later objects are still
            // visited, but they write nothing more.
            if (!out || written + 3 > capacity)
                break;
            out[written++] = p.x;
            out[written++] = p.y;
            out[written++] = p.z;
        }
    }
    return int(objects.size());
}

// Releases both textures of every material by index. The materials keep their names and folders,
// so ReloadTextures can load them again.
void Mesh::ReleaseTextures()
{
    TextureManager& textures = GetTextureManager();
    for (const MeshMaterial& m : materials) {
        textures.ReleaseTexture(m.texture.index);
        textures.ReleaseTexture(m.secondTexture.index);
    }
}

// ---------------------------------------------------------------- drawing

void Mesh::Render()
{
    // Draws every object's groups in two passes, binding textures only when the material changes.
    // The world matrix and stage settings are restored at the end.
    RenderDevice& device = GetRenderDevice();
    if (!device.HasDevice())
        return;
    TextureManager& textures = GetTextureManager();
    BufferPool& pool = GetBufferPool();
    ShaderManager& shaders = GetShaderManager();

    // Skinning runs only with an attached graph, a bound vertex shader and at least one bone.
    if (animGraph && shaders.HasBoundVertexShader() && !bones.empty()) {
        animGraph->ComputeSkinning();
        int shared = std::min(int(bones.size()), animGraph->PoseBoneCount());
        // Reset to identity, so bones the graph does not cover upload as identity.
        boneMatrices.assign(bones.size(), Matrix());
        for (int i = 0; i < shared; ++i)
            boneMatrices[size_t(i)] = animGraph->SkinningMatrix(i);
        // The shaders hold kShaderBones matrices; more would only be cut by the device.
        uint32_t upload = uint32_t(std::min<size_t>(boneMatrices.size(), kShaderBones));
        shaders.SetMatrixArray(shaders.BoundVertexShader(), "Bones", boneMatrices.data(), upload);
    }

    // The caller's world matrix is saved here and restored after drawing.
    Matrix savedWorld = device.GetWorld();
    device.SetWorld(world);
    // Alpha testing with a reference of 20 is on for both passes unless changed below.
    device.SetRenderState(RS_ALPHAREF, 20);
    device.SetRenderState(RS_ALPHATESTENABLE, 1);
    triangleCount = 0;

    // Pass 0 draws groups whose `pass` flag is false, and pass 1 draws those where it is true.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            if (AlphaBlend)
                device.SetRenderState(RS_ALPHABLENDENABLE, 1);
        } else if (AlphaBlend) {
            device.SetRenderState(RS_ALPHABLENDENABLE, 1);
            device.SetRenderState(RS_ALPHATESTENABLE, 1);
        } else {
            // Without AlphaBlend, the second pass multiplies texture alpha by vertex alpha and
            // blends by source alpha.
            device.SetTextureStageState(0, TSS_ALPHAOP, TOP_MODULATE);
            device.SetTextureStageState(0, TSS_ALPHAARG1, TA_TEXTURE);
            device.SetTextureStageState(0, TSS_ALPHAARG2, TA_DIFFUSE);
            device.SetRenderState(RS_ALPHABLENDENABLE, 1);
            device.SetRenderState(RS_ALPHATESTENABLE, 1);
            device.SetRenderState(RS_ALPHAREF, uint32_t(AlphaRef));
            device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
            device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        }
        // CustomAlpha applies AlphaRef and source-alpha blending in either pass.
        if (CustomAlpha) {
            device.SetRenderState(RS_ALPHAREF, uint32_t(AlphaRef));
            device.SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
            device.SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
        }

        // -2 matches no material, not even -1, so the first group drawn in each pass always binds.
        int lastMaterial = -2;
        for (const MeshObject& o : objects) {
            if (o.renderVertices == 0 || !pool.IsValidVertexBuffer(o.vertexBuffer))
                continue;
            pool.BindVertices(0, o.vertexBuffer);
            for (const MeshFaceGroup& g : o.groups) {
                // Groups are skipped when empty, when in the other pass, or when their index
                // buffer is not valid.
                if (g.faceCount == 0 || g.pass != (pass == 1) || !pool.IsValidIndexBuffer(g.indexBuffer))
                    continue;
                triangleCount += int(g.faceCount);
                // With UseTextures off, whatever is bound stays bound.
                if (UseTextures && g.material != lastMaterial) {
                    const MeshMaterial* m =
                        g.material >= 0 && g.material < int(materials.size()) ? &materials[size_t(g.material)] : nullptr;
                    textures.Bind(0, m ? m->texture.index : -1);
                    if (m) {
                        // A tile value of 0 mirrors, and any other value wraps.
                        device.SetSamplerState(0, SAMP_ADDRESSU, m->tileU == 0 ? TADDRESS_MIRROR : TADDRESS_WRAP);
                        device.SetSamplerState(0, SAMP_ADDRESSV, m->tileV == 0 ? TADDRESS_MIRROR : TADDRESS_WRAP);
                    }
                    if (UseSecondTexture)
                        textures.Bind(1, m ? m->secondTexture.index : -1);
                    lastMaterial = g.material;
                }
                pool.BindIndices(g.indexBuffer);
                // Each draw covers the object's whole vertex range and the group's face count.
                device.DrawIndexedPrimitive(PT_TRIANGLELIST, 0, o.renderVertices, 0, g.faceCount);
            }
        }

        // After each pass, blending is turned off and the destination blend returns to ONE.
        if (pass == 0) {
            if (AlphaBlend)
                device.SetRenderState(RS_ALPHABLENDENABLE, 0);
            device.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        } else {
            device.SetRenderState(RS_ALPHATESTENABLE, 0);
            device.SetRenderState(RS_ALPHABLENDENABLE, 0);
            device.SetRenderState(RS_DESTBLEND, BLEND_ONE);
        }
    }

    // Wrap addressing, the saved world matrix and an empty stage 1 are restored whatever the
    // materials set.
    device.SetSamplerState(0, SAMP_ADDRESSU, TADDRESS_WRAP);
    device.SetSamplerState(0, SAMP_ADDRESSV, TADDRESS_WRAP);
    device.SetWorld(savedWorld);
    textures.Bind(1, -1);
}

// ---------------------------------------------------------------- cache

MeshManager& GetMeshManager()
{
    // Never destroyed, like the buffers and textures its meshes refer to.
    static MeshManager* manager = new MeshManager();
    // Created on first use and handed out by reference.
    return *manager;
}

// Entries are keyed by name and folder. A failed load keeps its entry and is retried on the next
// request, and the returned index is set either way. GetMesh yields null until a load succeeds.
MeshRef MeshManager::LoadMesh(const char* name, const char* folder)
{
    MeshRef ref;
    CopyName(ref.name, name ? name : "");
    CopyName(ref.folder, folder ? folder : "");
    // An empty name returns without touching the cache.
    if (!ref.name[0])
        return ref;

    int index = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (std::strcmp(entries[i]->name, ref.name) == 0 && std::strcmp(entries[i]->folder, ref.folder) == 0) {
            index = int(i);
            break;
        }
    if (index >= 0 && entries[size_t(index)]->loaded) {
        ref.index = index;
        return ref;
    }
    if (index < 0) {
        entries.push_back(std::make_unique<MeshEntry>());
        index = int(entries.size() - 1);
        MeshEntry& e = *entries.back();
        e.mesh = std::make_unique<Mesh>();
        CopyName(e.name, ref.name);
        CopyName(e.folder, ref.folder);
    }
    MeshEntry& entry = *entries[size_t(index)];
    std::string path = std::string(ref.folder) + ref.name;
    bool ok;
    // With UseArchive, the bytes are read first and empty data counts as failure. Otherwise Load
    // reads the path itself.
    if (UseArchive) {
        std::vector<uint8_t> bytes;
        ok = ReadDataFile(ref.folder, ref.name, true, bytes) && !bytes.empty() &&
             entry.mesh->Load(path.c_str(), bytes.data(), bytes.size());
    } else {
        ok = entry.mesh->Load(path.c_str());
    }
    entry.loaded = ok;
    // Quiet suppresses the warning entirely.
    if (!ok && !Quiet && !entry.warned) {
        // Reported once per entry, however often the name is asked for again.
        entry.warned = true;
        MessageBox(window, std::string("EMD file ") + ref.name + " not loaded. There why some objects will be missed.",
                   "Warning!", MB_ICONWARNING);
        // The cursor is hidden again after the message box.
        SetCursorVisible(false);
    }
    ref.index = index;
    return ref;
}

// Null for an index out of range or an entry whose last load failed.
Mesh* MeshManager::GetMesh(int index) const
{
    if (index < 0 || index >= int(entries.size()) || !entries[size_t(index)]->loaded)
        return nullptr;
    return entries[size_t(index)]->mesh.get();
}

// Returns the entry whether or not it loaded, unlike GetMesh.
const MeshEntry* MeshManager::Entry(int index) const
{
    return index >= 0 && index < int(entries.size()) ? entries[size_t(index)].get() : nullptr;
}

// Destroys every entry and its mesh, so indices handed out earlier no longer refer to anything.
void MeshManager::ResetForTests()
{
    entries.clear();
    Quiet = false;
    UseArchive = false;
    window = nullptr;
}

// Releases, then reloads each material's textures from the name and folder stored with them.
// Unloaded indices are ignored.
void MeshManager::ReloadTextures(int index)
{
    Mesh* mesh = GetMesh(index);
    if (!mesh)
        return;
    mesh->ReleaseTextures();
    TextureManager& textures = GetTextureManager();
    for (MeshMaterial& m : mesh->materials) {
        m.texture = textures.LoadTexture(m.texture.name, m.texture.folder, true);
        m.secondTexture = textures.LoadTexture(m.secondTexture.name, m.secondTexture.folder, true);
    }
}

} // namespace voxra
