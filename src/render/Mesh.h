// EMD meshes as the engine draws them: one skinned vertex buffer per object and one 16-bit
// index buffer per face group, materials with their textures, the bind-pose skeleton,
// placement (scale about the box centre, rotation in one of six orders, position), bounds and
// the two-pass Render. MeshManager shares meshes by name and folder.
#pragma once
#include "render/EmdFormat.h"
#include "core/Math.h"
#include "render/TextureManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace voxra {

namespace platform {
class Window;
}

// What a mesh needs of an attached animation graph (the graph type implements it): the bind
// pose goes in, the skinning matrices of the current pose come out.
class SkinningPose {
public:
    virtual ~SkinningPose() = default;
    virtual int PoseBoneCount() const = 0;
    virtual void SetBindPose(int bone, const Matrix& bind, const Matrix& inverseBind) = 0;
    // Fills the final skinning matrices for the current time.
    virtual void ComputeSkinning() = 0;
    virtual Matrix SkinningMatrix(int bone) const = 0;
};

// The skinning shaders declare this many bone matrices in "Bones".
constexpr int kShaderBones = 55;

struct MeshMaterial {
    TextureRef texture;
    TextureRef secondTexture;
    int tileU = 1;
    int tileV = 1;
    float diffuse[4] = {1, 1, 1, 1};
    float ambient[4] = {1, 1, 1, 1};
    float specular[4] = {1, 1, 1, 1};
    float emissive[4] = {0, 0, 0, 0};
    float power = 50.0f;
};

struct MeshBone {
    char name[128] = "";
    int parent = -1;
    Matrix bind;
    Matrix inverseBind;
};

struct MeshFaceGroup {
    int material = -1;
    uint32_t faceCount = 0;
    int indexBuffer = -1;
    bool pass = true; // set: drawn in pass 1; clear: pass 0
};

struct MeshObject {
    char name[128] = "";
    EmdObject source;
    std::vector<MeshFaceGroup> groups;
    int vertexBuffer = -1;
    uint32_t renderVertices = 0;
    Vector3 boxMax, boxMin, centre;
    float radius = 0.0f;
    bool hasBox = false;
};

class Mesh {
public:
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // From `bytes` when given, else from the file at the stored path (folder + name form, see
    // MakeHostPath). False for a missing or damaged file; the mesh is then empty.
    bool Load(const char* path, const uint8_t* bytes = nullptr, size_t size = 0);
    // As Load, from a parsed file; the textures come from "Data\Textures\".
    bool Build(const EmdFile& file);

    void Render();
    void SetScale(float x, float y, float z);
    float FitHeight(float height);
    void SetRotation(float x, float y, float z);
    void SetRotationMatrix(const float m[16]);
    void SetPosition(float x, float y, float z);
    void AttachAnimGraph(SkinningPose* graph);
    // Appends "_anim" when a graph is attached; the name field holds `size` bytes.
    void AnimatedShaderName(char* name, size_t size) const;
    template <size_t N> void AnimatedShaderName(char (&name)[N]) const { AnimatedShaderName(name, N); }
    // 24 floats per object into `out` (room for `capacity` floats); returns the object count.
    int WorldBoxCorners(float* out, size_t capacity) const;
    void ReleaseTextures();

    std::vector<MeshObject> objects;
    std::vector<MeshMaterial> materials;
    std::vector<MeshBone> bones;
    std::vector<Matrix> boneMatrices;
    SkinningPose* animGraph = nullptr;

    Vector3 position;
    Vector3 rotationAngles; // degrees
    int rotationOrder = 0;  // 0 = X*Y*Z ... 5 = Z*Y*X
    Vector3 scale{1.0f, 1.0f, 1.0f};

    Matrix rotation;
    Matrix scaleCentre;
    Matrix world;

    Vector3 boxMax, boxMin;
    Vector3 halfExtents, negativeHalfExtents;
    float radiusFactor = 1.0f;

    bool UseTextures = true;
    bool UseSecondTexture = true;
    bool AlphaBlend = false;
    bool CustomAlpha = false;
    int AlphaRef = 0;
    int triangleCount = 0;

private:
    void Clear();
    void RebuildWorld();
    void ComputeScaleCentre();
};

struct MeshRef {
    char name[128] = "";
    char folder[128] = "";
    int index = -1;
};

struct MeshEntry {
    std::unique_ptr<Mesh> mesh;
    char name[128] = "";
    char folder[128] = "";
    bool loaded = false;
    bool warned = false;
};

class MeshManager {
public:
    void Init(platform::Window* window) { this->window = window; }
    MeshRef LoadMesh(const char* name, const char* folder);
    // The mesh of a loaded entry, or null.
    Mesh* GetMesh(int index) const;
    const MeshEntry* Entry(int index) const;
    int EntryCount() const { return int(entries.size()); }
    // Every mesh's material textures released and loaded again.
    void ReloadTextures(int index);
    // Forgets every entry and restores the flags (tests start from nothing).
    void ResetForTests();

    bool Quiet = false;
    bool UseArchive = false;

private:
    std::vector<std::unique_ptr<MeshEntry>> entries;
    platform::Window* window = nullptr;
};

// The process's mesh cache.
MeshManager& GetMeshManager();

} // namespace voxra
