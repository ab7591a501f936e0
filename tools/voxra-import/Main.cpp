// voxra-import: turns a model made in a common 3D tool into our own files: an EMD mesh, one ESA
// clip per animation (keys every 100 ms plus an exact end key), an EAP graph with one node per
// clip (the first looped) and the textures, copied or unpacked into Data/Textures. Assimp reads
// the model; everything is converted to the engine's left-handed, row-vector convention.
#include "anim/EapFormat.h"
#include "anim/EsaFormat.h"
#include "core/FileIO.h"
#include "core/Text.h"
#include "render/EmdWriter.h"

#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace voxra;

namespace {

// The skinning shaders hold this many bone matrices.
constexpr size_t kMaxBones = 55;
// SampleClip puts keys at every multiple of this below the clip length and then one at the exact
// length. For example, 2500 ms gives keys at 0, 100, …, 2400 and 2500, which is 26 keys per bone.
// A length that is a multiple of 100 gets no duplicate key, because the loop stops short of it.
constexpr int32_t kKeyInterval = 100; // ms
// A bone transform whose scale differs from 1 by more than this cannot be stored as a rotation
// and a position; the importer says so.
constexpr float kScaleTolerance = 1e-3f;

// Printed to stdout for --help, and to stderr when no model is given. The bone count it states
// must stay equal to kMaxBones.
const char kUsage[] =
    "usage: voxra-import MODEL [--data DIR] [--name NAME]\n"
    "\n"
    "  Reads MODEL (glTF 2 .gltf/.glb, Collada .dae, DirectX .x, B3D, FBX, IQM, MD5, OBJ and the\n"
    "  other formats Assimp reads) and writes into the Data folder DIR (default \"Data\"):\n"
    "    DIR/Meshes/NAME.emd        the mesh (objects, materials, skeleton, weights)\n"
    "    DIR/Meshes/NAME_CLIP.esa   one clip per animation, keys every 100 ms\n"
    "    DIR/Meshes/NAME.eap        a graph with one node per clip, the first looped\n"
    "    DIR/Textures/...           the textures the materials name\n"
    "  NAME defaults to the model's file name without its extension. A skinned model may use\n"
    "  at most 55 bones.\n"
    "\n"
    "Exit status: 0 written, 1 the model could not be read or converted or a file not written,\n"
    "2 bad arguments.\n";

// Because of the transpose, Assimp's translation column (a4, b4, c4) lands in the fourth row,
// m[3][0..2]. That is the same _41.._43 slot Compose writes.
Matrix FromAi(const aiMatrix4x4& a)
{
    // Assimp's matrices act on column vectors; ours on row vectors: the transpose.
    Matrix m;
    const float src[4][4] = {{a.a1, a.a2, a.a3, a.a4}, {a.b1, a.b2, a.b3, a.b4}, {a.c1, a.c2, a.c3, a.c4},
                             {a.d1, a.d2, a.d3, a.d4}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = src[c][r];
    return m;
}

// The rigid part of an affine matrix: its rotation and translation.
bool Rigid(const Matrix& m, Quaternion& q, Vector3& t, float* scaleError = nullptr)
{
    // MatrixDecompose splits the matrix into scale, rotation and translation. It fails when the
    // matrix cannot be split, which callers report as a singular or collapsed bone. The scale is
    // then dropped.
    Vector3 s;
    if (!MatrixDecompose(s, q, t, m))
        return false;
    // Normalising keeps rounding in the decomposition from leaving a quaternion of non-unit
    // length.
    q = QuaternionNormalize(q);
    // The error is the largest distance of any axis's absolute scale from 1. For example, scale
    // (1, 1.02, -0.99) gives 0.02; a mirrored axis with magnitude 1 counts as no error.
    if (scaleError)
        *scaleError = std::max({std::fabs(std::fabs(s.x) - 1.0f), std::fabs(std::fabs(s.y) - 1.0f),
                                std::fabs(std::fabs(s.z) - 1.0f)});
    return true;
}

// Builds a rigid row-vector matrix: the rotation, with the translation put in the fourth row.
Matrix Compose(const Quaternion& q, const Vector3& t)
{
    Matrix m = MatrixRotationQuaternion(q);
    m._41 = t.x;
    m._42 = t.y;
    m._43 = t.z;
    return m;
}

// Linear scan for the last key whose time is at or before tick, which assumes keys sorted by time.
// For key times 0, 10, 20: tick 15 gives 1, tick 25 gives 2, and tick -5 gives 0. Callers handle a
// count of zero before calling.
template <class Key> size_t KeyBefore(const Key* keys, unsigned count, double tick)
{
    size_t k = 0;
    while (k + 1 < count && keys[k + 1].mTime <= tick)
        ++k;
    return k;
}

// The node's local transform at `tick` from the channel's keys (linear, spherical for rotations;
// held before the first and after the last key).
aiMatrix4x4 SampleChannel(const aiNodeAnim& ch, double tick, const aiMatrix4x4& rest)
{
    // The node's own transform is split so that a channel lacking position, scale or rotation keys
    // falls back to that part of the rest pose.
    aiVector3D restScale, restPosition;
    aiQuaternion restRotation;
    rest.Decompose(restScale, restRotation, restPosition);
    // Interpolates between key k and the next one; k1 is clamped to the last key. After the last
    // key the span is 0 and f is 0, so the value holds. Before the first key the clamp gives f =
    // 0. For example, keys x=0 at tick 0 and x=4 at tick 10, sampled at tick 2.5, give f = 0.25
    // and x = 1.
    auto vec = [&](const aiVectorKey* keys, unsigned n, const aiVector3D& fallback) {
        if (n == 0)
            return fallback;
        size_t k = KeyBefore(keys, n, tick);
        size_t k1 = std::min<size_t>(k + 1, n - 1);
        double span = keys[k1].mTime - keys[k].mTime;
        float f = span > 0.0 ? float(std::clamp((tick - keys[k].mTime) / span, 0.0, 1.0)) : 0.0f;
        return keys[k].mValue + (keys[k1].mValue - keys[k].mValue) * f;
    };
    aiVector3D position = vec(ch.mPositionKeys, ch.mNumPositionKeys, restPosition);
    aiVector3D scale = vec(ch.mScalingKeys, ch.mNumScalingKeys, restScale);
    aiQuaternion rotation = restRotation;
    if (ch.mNumRotationKeys > 0) {
        size_t k = KeyBefore(ch.mRotationKeys, ch.mNumRotationKeys, tick);
        size_t k1 = std::min<size_t>(k + 1, ch.mNumRotationKeys - 1);
        double span = ch.mRotationKeys[k1].mTime - ch.mRotationKeys[k].mTime;
        float f = span > 0.0 ? float(std::clamp((tick - ch.mRotationKeys[k].mTime) / span, 0.0, 1.0)) : 0.0f;
        // Rotations use Assimp's spherical interpolation with the same clamped factor. The result
        // is renormalised.
        aiQuaternion::Interpolate(rotation, ch.mRotationKeys[k].mValue, ch.mRotationKeys[k1].mValue, f);
        rotation.Normalize();
    }
    // Rebuilds a column-vector local matrix from scale, rotation and position. FromAi later
    // transposes it.
    return aiMatrix4x4(scale, rotation, position);
}

// Assimp reports reading progress as a fraction. A line is printed only when the tens digit of the
// percentage changes, and \r overwrites it in place. Returning true lets reading continue.
class Progress : public Assimp::ProgressHandler {
public:
    explicit Progress(bool show) : show(show) {}
    bool Update(float percentage) override
    {
        if (show && percentage >= 0.0f) {
            int p = int(percentage * 100.0f);
            if (p / 10 != shown / 10) {
                std::fprintf(stderr, "\rvoxra-import: reading %3d%%", p);
                shown = p;
            }
        }
        return true;
    }
    // shown stays -1 until something was printed, so the line is ended only if a progress line
    // exists.
    ~Progress() override
    {
        if (show && shown >= 0)
            std::fputs("\n", stderr);
    }

private:
    bool show;
    int shown = -1;
};

// Parallel vectors indexed by bone number, in the order bones first appear across the scene's
// meshes. index maps a name back to that number.
struct Skeleton {
    std::vector<std::string> names;
    std::vector<const aiNode*> nodes;
    std::vector<Matrix> offsets; // mesh space to bone space (row vectors)
    std::vector<int32_t> parents;
    std::map<std::string, int> index;
    int staticBone = -1; // carries meshes without weights in a skinned model
};

// Run drives every step. It collects nodes, builds the skeleton, computes rest-pose globals and
// bind poses, builds the mesh, writes textures, writes and checks the EMD, then writes one clip
// per animation and the graph. The scene is held by reference and must outlive the converter.
class Converter {
public:
    Converter(const aiScene& scene, fs::path modelPath) : scene(scene), modelPath(std::move(modelPath)) {}

    bool Run(const fs::path& dataDir, const std::string& name, std::string& error);

private:
    void CollectNodes(const aiNode* node);
    bool BuildSkeleton(std::string& error);
    void GlobalTransforms(const aiAnimation* anim, double tick, std::vector<Matrix>& out) const;
    bool Bind(std::vector<Matrix>& bind, std::string& error) const;
    bool WriteTextures(const fs::path& dataDir, const std::string& name, EmdDocument& doc, std::string& error);
    EmdDocument BuildMesh(const std::vector<Matrix>& globals) const;
    bool SampleClip(const aiAnimation& anim, const std::vector<Matrix>& bind, EsaClip& clip, std::string& error) const;

    const aiScene& scene;
    fs::path modelPath;
    // allNodes is in depth-first pre-order and nodeParent holds indices into it. Every parent
    // index is smaller than its child's, which lets GlobalTransforms work in one pass.
    std::vector<const aiNode*> allNodes;
    std::map<const aiNode*, int> nodeIndex;
    std::vector<int> nodeParent;
    Skeleton skeleton;
};

// Pre-order recursion: a node gets its index before its children are visited, so a child always
// finds its parent in nodeIndex. The root gets -1.
void Converter::CollectNodes(const aiNode* node)
{
    int parent = node->mParent && nodeIndex.count(node->mParent) ? nodeIndex[node->mParent] : -1;
    nodeIndex[node] = int(allNodes.size());
    allNodes.push_back(node);
    nodeParent.push_back(parent);
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        CollectNodes(node->mChildren[i]);
}

// A bone name met again in a later mesh reuses the first entry, so the first mesh's offset matrix
// is the one kept. A name that matches no node fails the import.
bool Converter::BuildSkeleton(std::string& error)
{
    bool anyStatic = false;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        if (mesh.mNumBones == 0)
            anyStatic = true;
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone& bone = *mesh.mBones[b];
            std::string n = bone.mName.C_Str();
            if (skeleton.index.count(n))
                continue;
            const aiNode* node = scene.mRootNode->FindNode(bone.mName);
            if (!node) {
                error = "bone \"" + n + "\" names no node of the model";
                return false;
            }
            skeleton.index[n] = int(skeleton.names.size());
            skeleton.names.push_back(n);
            skeleton.nodes.push_back(node);
            skeleton.offsets.push_back(FromAi(bone.mOffsetMatrix));
        }
    }
    // With no bones the model is unskinned: no static bone is added and parents stays empty.
    if (skeleton.names.empty())
        return true;
    // The static bone is appended last, and only in a model that has real bones as well as a mesh
    // without any.
    if (anyStatic) {
        skeleton.staticBone = int(skeleton.names.size());
        skeleton.names.push_back("Static");
        skeleton.nodes.push_back(nullptr);
        skeleton.offsets.push_back(Matrix());
    }
    // The static bone counts toward the limit. For example, 55 real bones plus an unweighted mesh
    // make 56 and fail.
    if (skeleton.names.size() > kMaxBones) {
        error = "the model uses " + std::to_string(skeleton.names.size()) + " bones" +
                (skeleton.staticBone >= 0 ? " (one of them for its unskinned parts)" : "") +
                "; a skinned model may use at most " + std::to_string(kMaxBones);
        return false;
    }
    // The parent is the nearest ancestor node that is itself a bone.
    for (const aiNode* node : skeleton.nodes) {
        int parent = -1;
        for (const aiNode* p = node ? node->mParent : nullptr; p && parent < 0; p = p->mParent) {
            auto it = skeleton.index.find(p->mName.C_Str());
            if (it != skeleton.index.end() && skeleton.nodes[size_t(it->second)] == p)
                parent = it->second;
        }
        skeleton.parents.push_back(parent);
    }
    return true;
}

// Every node's model-space transform, with the animation's channels at `tick` (or the rest
// pose without an animation).
void Converter::GlobalTransforms(const aiAnimation* anim, double tick, std::vector<Matrix>& out) const
{
    // Channels are keyed by node name; a later channel for the same name replaces an earlier one.
    std::map<std::string, const aiNodeAnim*> channels;
    if (anim)
        for (unsigned c = 0; c < anim->mNumChannels; ++c)
            channels[anim->mChannels[c]->mNodeName.C_Str()] = anim->mChannels[c];
    // Row vectors compose as local times parent. The parent's entry is already filled because
    // allNodes is in pre-order.
    out.assign(allNodes.size(), Matrix());
    for (size_t i = 0; i < allNodes.size(); ++i) {
        const aiNode* node = allNodes[i];
        auto it = channels.find(node->mName.C_Str());
        aiMatrix4x4 local = it != channels.end() ? SampleChannel(*it->second, tick, node->mTransformation)
                                                 : node->mTransformation;
        Matrix m = FromAi(local);
        out[i] = nodeParent[i] >= 0 ? m * out[size_t(nodeParent[i])] : m;
    }
}

// Each bone's bind pose in model space: the rigid part of the inverse of its offset.
bool Converter::Bind(std::vector<Matrix>& bind, std::string& error) const
{
    // The static bone keeps the default matrix. For every other bone, the offset maps mesh space
    // to bone space, so its inverse is the bone's model-space pose at bind time. Its scale is
    // discarded.
    bind.assign(skeleton.names.size(), Matrix());
    for (size_t b = 0; b < skeleton.names.size(); ++b) {
        if (int(b) == skeleton.staticBone)
            continue;
        Matrix inverse;
        Quaternion q;
        Vector3 t;
        if (!MatrixInverse(inverse, skeleton.offsets[b]) || !Rigid(inverse, q, t)) {
            error = "bone \"" + skeleton.names[b] + "\" has a singular offset matrix";
            return false;
        }
        bind[b] = Compose(q, t);
    }
    return true;
}

// Run has already called Bind successfully, so the error from the repeated call is ignored.
EmdDocument Converter::BuildMesh(const std::vector<Matrix>& globals) const
{
    EmdDocument doc;
    std::vector<Matrix> bind;
    std::string ignored;
    Bind(bind, ignored);
    for (size_t b = 0; b < skeleton.names.size(); ++b) {
        EmdBone bone;
        CopyName(bone.name, skeleton.names[b].c_str());
        bone.parent = skeleton.parents[b];
        Vector3 s;
        // Bones keep only rotation and position; the decomposed scale goes unused.
        MatrixDecompose(s, bone.rotation, bone.position, bind[b]);
        doc.bones.push_back(bone);
    }
    const bool skinned = !skeleton.names.empty();
    // Each mesh once per node that places it.
    for (size_t n = 0; n < allNodes.size(); ++n) {
        const aiNode* node = allNodes[n];
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            const aiMesh& mesh = *scene.mMeshes[node->mMeshes[i]];
            if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
                continue;
            // Skinned vertices stay in mesh space (the offsets lead from there); the others are
            // placed by their node now, as nothing moves them later.
            const bool own = mesh.mNumBones > 0;
            // Skinned meshes use the default matrix here; unskinned ones are baked into the node's
            // rest-pose placement.
            const Matrix place = own ? Matrix() : globals[n];
            // Normals go through the inverse transpose of the placement without its translation,
            // so non-uniform scale keeps them perpendicular to surfaces. If that part is singular,
            // tr stays a default Matrix.
            const Matrix turn = [&] {
                Matrix r = place;
                r._41 = r._42 = r._43 = 0.0f;
                Matrix inv, tr;
                if (MatrixInverse(inv, r))
                    tr = MatrixTranspose(inv);
                return tr;
            }();
            // Weights are gathered per vertex from each bone's list. Out-of-range vertex ids and
            // non-positive weights are dropped. at() cannot miss, since BuildSkeleton added every
            // bone name.
            std::vector<std::vector<EmdWeight>> weights(mesh.mNumVertices);
            for (unsigned b = 0; b < mesh.mNumBones; ++b) {
                const aiBone& bone = *mesh.mBones[b];
                int index = skeleton.index.at(bone.mName.C_Str());
                for (unsigned w = 0; w < bone.mNumWeights; ++w)
                    if (bone.mWeights[w].mVertexId < mesh.mNumVertices && bone.mWeights[w].mWeight > 0.0f)
                        weights[bone.mWeights[w].mVertexId].push_back({index, bone.mWeights[w].mWeight});
            }
            EmdWriteObject object;
            object.name = mesh.mName.length ? mesh.mName.C_Str() : node->mName.C_Str();
            for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
                EmdWriteVertex vertex;
                const aiVector3D& p = mesh.mVertices[v];
                vertex.position = Vec3TransformCoord({p.x, p.y, p.z}, place);
                std::vector<EmdWeight>& w = weights[v];
                // At most four influences, the strongest, summing to 1.
                std::sort(w.begin(), w.end(), [](const EmdWeight& a, const EmdWeight& b) { return a.weight > b.weight; });
                if (w.size() > 4)
                    w.resize(4);
                float sum = 0.0f;
                for (const EmdWeight& e : w)
                    sum += e.weight;
                for (EmdWeight& e : w)
                    e.weight /= sum;
                // In a skinned model, an unweighted vertex goes fully to the static bone if its
                // mesh has no bones. Otherwise it goes to bone 0.
                if (skinned && w.empty())
                    w.push_back({own ? 0 : skeleton.staticBone, 1.0f});
                vertex.weights = w;
                // Up is the fallback when the mesh carries no normals.
                Vector3 normal{0.0f, 1.0f, 0.0f};
                if (mesh.mNormals)
                    normal = Vec3Normalize(Vec3TransformNormal({mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z}, turn));
                // Each vertex carries a single normal and a single entry per texture channel. This
                // is why every face corner below indexes entry 0.
                vertex.normals = {normal};
                // At most two texture coordinate sets are kept, and v is not flipped.
                for (unsigned c = 0; c < 2; ++c)
                    if (mesh.mTextureCoords[c])
                        vertex.channels.push_back({{mesh.mTextureCoords[c][v].x, mesh.mTextureCoords[c][v].y}});
                object.vertices.push_back(std::move(vertex));
            }
            EmdWriteGroup group;
            group.material = int32_t(mesh.mMaterialIndex);
            unsigned channels = 0;
            while (channels < 2 && mesh.mTextureCoords[channels])
                ++channels;
            group.channelIndex.resize(channels);
            // Faces that are not triangles are skipped. Indices stay local to the mesh because
            // each object holds exactly one mesh.
            for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
                const aiFace& face = mesh.mFaces[f];
                if (face.mNumIndices != 3)
                    continue;
                for (unsigned k = 0; k < 3; ++k) {
                    group.vertexIndex.push_back(int32_t(face.mIndices[k]));
                    group.normalIndex.push_back(0);
                    for (unsigned c = 0; c < channels; ++c)
                        group.channelIndex[c].push_back(0);
                }
            }
            object.groups.push_back(std::move(group));
            doc.objects.push_back(std::move(object));
        }
    }
    return doc;
}

// One EMD material per scene material, in scene order, so mesh.mMaterialIndex stays valid. Colours
// override MakeEmdMaterial's defaults only when the material has them. written makes a texture
// shared by several materials stored once.
bool Converter::WriteTextures(const fs::path& dataDir, const std::string& name, EmdDocument& doc, std::string& error)
{
    fs::path textures = dataDir / "Textures";
    std::map<std::string, std::string> written; // source -> stored name
    for (unsigned m = 0; m < scene.mNumMaterials; ++m) {
        const aiMaterial& mat = *scene.mMaterials[m];
        EmdMaterial out = MakeEmdMaterial("");
        aiColor4D c;
        if (aiGetMaterialColor(&mat, AI_MATKEY_COLOR_DIFFUSE, &c) == AI_SUCCESS)
            out.diffuse[0] = c.r, out.diffuse[1] = c.g, out.diffuse[2] = c.b;
        if (aiGetMaterialColor(&mat, AI_MATKEY_COLOR_AMBIENT, &c) == AI_SUCCESS)
            out.ambient[0] = c.r, out.ambient[1] = c.g, out.ambient[2] = c.b;
        if (aiGetMaterialColor(&mat, AI_MATKEY_COLOR_SPECULAR, &c) == AI_SUCCESS)
            out.specular[0] = c.r, out.specular[1] = c.g, out.specular[2] = c.b;
        // Returns false only for a name that does not fit or a failed write. A missing or
        // uncompressed texture prints a warning and leaves the field as it was. Mirror wrap gives
        // a tile flag of 0, any other mode 1.
        auto texture = [&](aiTextureType type, char* field, size_t size, int32_t* tileU, int32_t* tileV) -> bool {
            aiString path;
            aiTextureMapMode modes[2] = {aiTextureMapMode_Wrap, aiTextureMapMode_Wrap};
            if (mat.GetTexture(type, 0, &path, nullptr, nullptr, nullptr, nullptr, modes) != AI_SUCCESS)
                return true;
            if (tileU) {
                *tileU = modes[0] == aiTextureMapMode_Mirror ? 0 : 1;
                *tileV = modes[1] == aiTextureMapMode_Mirror ? 0 : 1;
            }
            std::string source = path.C_Str();
            auto done = written.find(source);
            if (done != written.end()) {
                CopyName(field, size, done->second.c_str());
                return true;
            }
            std::vector<uint8_t> bytes;
            std::string stored;
            if (const aiTexture* embedded = scene.GetEmbeddedTexture(path.C_Str())) {
                // A zero height marks an embedded texture kept as compressed file bytes, mWidth
                // bytes long. Others are raw texels and are skipped.
                if (embedded->mHeight != 0) {
                    std::fprintf(stderr, "voxra-import: %s: texture %s is stored uncompressed; not written\n",
                                 modelPath.string().c_str(), source.c_str());
                    return true;
                }
                const auto* p = reinterpret_cast<const uint8_t*>(embedded->pcData);
                bytes.assign(p, p + embedded->mWidth);
                std::string hint = embedded->achFormatHint;
                // For example, model name Robot, with two textures already written and format hint
                // jpg, gives Robot_2.jpg. An empty hint falls back to png.
                stored = name + "_" + std::to_string(written.size()) + "." + (hint.empty() ? "png" : hint);
            } else {
                // The path is looked up relative to the model's folder with backslashes turned
                // into slashes. Failing that, only the file name is tried next to the model.
                std::string relative = source;
                std::replace(relative.begin(), relative.end(), '\\', '/');
                fs::path found = modelPath.parent_path() / relative;
                std::error_code ec;
                if (!fs::is_regular_file(found, ec))
                    found = modelPath.parent_path() / fs::path(relative).filename();
                std::string readError;
                if (!ReadWholeFile(found.string(), bytes, readError)) {
                    std::fprintf(stderr, "voxra-import: %s: texture %s not found; the material is left untextured\n",
                                 modelPath.string().c_str(), source.c_str());
                    return true;
                }
                stored = fs::path(relative).filename().string();
            }
            // size is the whole field, so the name plus its terminator must fit.
            if (stored.size() >= size) {
                error = "texture name " + stored + " is longer than 127 bytes";
                return false;
            }
            std::error_code ec;
            fs::create_directories(textures, ec);
            if (!WriteFileReplacing((textures / stored).string(), bytes, error))
                return false;
            std::printf("%s: texture, %zu bytes\n", (textures / stored).string().c_str(), bytes.size());
            written[source] = stored;
            CopyName(field, size, stored.c_str());
            return true;
        };
        if (!texture(aiTextureType_DIFFUSE, out.texture, sizeof out.texture, &out.tileU, &out.tileV) ||
            !texture(aiTextureType_LIGHTMAP, out.secondTexture, sizeof out.secondTexture, nullptr, nullptr))
            return false;
        doc.materials.push_back(out);
    }
    // Even a model without materials gets one default material.
    if (doc.materials.empty())
        doc.materials.push_back(MakeEmdMaterial(""));
    return true;
}

bool Converter::SampleClip(const aiAnimation& anim, const std::vector<Matrix>& bind, EsaClip& clip,
                           std::string& error) const
{
    // A missing tick rate defaults to 25 per second. The negated test also rejects a NaN duration,
    // and the upper bound rejects anything over a day.
    double tps = anim.mTicksPerSecond > 0.0 ? anim.mTicksPerSecond : 25.0;
    double seconds = anim.mDuration / tps;
    if (!(seconds >= 0.0) || seconds > 24.0 * 3600.0) {
        error = std::string("animation \"") + anim.mName.C_Str() + "\" has an unusable duration";
        return false;
    }
    // For example, 60 ticks at 24 ticks per second is 2.5 s, so length 2500. A zero-length clip
    // gets one key at 0.
    clip.length = int32_t(std::lround(seconds * 1000.0));
    clip.interval = kKeyInterval;
    clip.tracks.resize(skeleton.names.size());
    for (size_t b = 0; b < skeleton.names.size(); ++b) {
        CopyName(clip.tracks[b].name, skeleton.names[b].c_str());
        clip.tracks[b].parent = skeleton.parents[b];
    }
    std::vector<int32_t> times;
    for (int32_t t = 0; t < clip.length; t += kKeyInterval)
        times.push_back(t);
    times.push_back(clip.length);
    std::vector<Matrix> globals;
    float worstScale = 0.0f;
    for (int32_t t : times) {
        GlobalTransforms(&anim, double(t) / 1000.0 * tps, globals);
        for (size_t b = 0; b < skeleton.names.size(); ++b) {
            Quaternion q;
            Vector3 p;
            // The static bone holds a zero position and default rotation at every key.
            if (int(b) == skeleton.staticBone) {
                q = Quaternion();
                p = Vector3{};
            } else {
                // The skinning matrix Assimp implies, moved back onto the bone's bind pose.
                Matrix skin = skeleton.offsets[b] * globals[size_t(nodeIndex.at(skeleton.nodes[b]))];
                float scaleError = 0.0f;
                if (!Rigid(bind[b] * skin, q, p, &scaleError)) {
                    error = "bone \"" + skeleton.names[b] + "\" collapses to zero size in \"" + anim.mName.C_Str() + "\"";
                    return false;
                }
                worstScale = std::max(worstScale, scaleError);
            }
            clip.tracks[b].positions.push_back({t, p});
            clip.tracks[b].rotations.push_back({t, q});
        }
    }
    // One warning per clip reports the worst scale dropped from any bone at any key.
    if (worstScale > kScaleTolerance)
        std::fprintf(stderr, "voxra-import: %s: animation \"%s\" scales bones (by up to %.3f); clips keep rotation and "
                             "position only\n",
                     modelPath.string().c_str(), anim.mName.C_Str(), double(worstScale));
    return true;
}

// Each byte other than a letter, digit, underscore, hyphen or dot becomes an underscore. For
// example, "Walk Cycle#2" becomes "Walk_Cycle_2".
std::string SafeName(std::string s)
{
    for (char& c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'))
            c = '_';
    return s;
}

bool Converter::Run(const fs::path& dataDir, const std::string& name, std::string& error)
{
    // CollectNodes must come first, since the global transforms read allNodes. Bind is checked
    // here, before BuildMesh repeats it and ignores its error.
    CollectNodes(scene.mRootNode);
    if (!BuildSkeleton(error))
        return false;
    std::vector<Matrix> rest;
    GlobalTransforms(nullptr, 0.0, rest);
    std::vector<Matrix> bind;
    if (!Bind(bind, error))
        return false;
    EmdDocument doc = BuildMesh(rest);
    if (doc.objects.empty()) {
        error = "the model has no triangles";
        return false;
    }
    if (!WriteTextures(dataDir, name, doc, error))
        return false;

    fs::path meshes = dataDir / "Meshes";
    std::error_code ec;
    fs::create_directories(meshes, ec);
    std::vector<uint8_t> bytes = WriteEmd(doc);
    EmdFile check;
    std::string why;
    // The serialised mesh is parsed back and every object welded. A mesh that the loading code
    // would reject is never written, although textures may already be on disk.
    bool loads = ParseEmd(bytes.data(), bytes.size(), check, &why);
    for (size_t i = 0; loads && i < check.objects.size(); ++i) {
        WeldedObject welded;
        loads = WeldEmdObject(check.objects[i], welded, &why);
    }
    if (!loads) {
        error = "the mesh would not load (" + why + ")";
        return false;
    }
    fs::path meshPath = meshes / (name + ".emd");
    if (!WriteFileReplacing(meshPath.string(), bytes, error))
        return false;
    size_t vertices = 0, triangles = 0;
    Vector3 mn, mx;
    bool first = true;
    for (const EmdWriteObject& o : doc.objects) {
        vertices += o.vertices.size();
        for (const EmdWriteGroup& g : o.groups)
            triangles += g.vertexIndex.size() / 3;
        for (const EmdWriteVertex& v : o.vertices) {
            // The first vertex seeds both corners of the box; later ones widen it.
            mn = first ? v.position : Vec3Minimize(mn, v.position);
            mx = first ? v.position : Vec3Maximize(mx, v.position);
            first = false;
        }
    }
    std::printf("%s: mesh, %zu objects, %zu vertices, %zu triangles, %zu bones, box (%g %g %g) to (%g %g %g)\n",
                meshPath.string().c_str(), doc.objects.size(), vertices, triangles, doc.bones.size(), double(mn.x),
                double(mn.y), double(mn.z), double(mx.x), double(mx.y), double(mx.z));

    // Clips and the graph are written only for skinned models that have animations.
    if (skeleton.names.empty() || scene.mNumAnimations == 0)
        return true;
    EapGraph graph;
    for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
        const aiAnimation& anim = *scene.mAnimations[a];
        EsaClip clip;
        if (!SampleClip(anim, bind, clip, error))
            return false;
        // Unnamed animations become clipN. If the file name reaches 128 bytes it falls back to the
        // index. For example, Robot with unnamed animation 3 gives Robot_clip3.esa.
        std::string clipName = anim.mName.length ? SafeName(anim.mName.C_Str()) : "clip" + std::to_string(a);
        std::string file = name + "_" + clipName + ".esa";
        if (file.size() >= 128) {
            file = name + "_" + std::to_string(a) + ".esa";
        }
        fs::path clipPath = meshes / file;
        if (!WriteFileReplacing(clipPath.string(), WriteEsa(clip), error))
            return false;
        std::printf("%s: clip, %zu bones, %zu keys per bone, %.3f s\n", clipPath.string().c_str(), clip.tracks.size(),
                    clip.tracks.empty() ? size_t(0) : clip.tracks[0].positions.size(), clip.length / 1000.0);
        EapNode node;
        // Names are cut to 63 bytes. A name matching an earlier node without regard to case is
        // replaced by "Clip N".
        node.name = anim.mName.length ? std::string(anim.mName.C_Str()).substr(0, 63) : "Clip " + std::to_string(a);
        for (const EapNode& other : graph.nodes)
            if (EqualsNoCase(other.name.c_str(), node.name.c_str()))
                node.name = "Clip " + std::to_string(a);
        // sequence matches the node's index in graph.sequences, and only the first node loops.
        node.sequence = int32_t(a);
        node.looped = a == 0;
        // Nodes are spread evenly across the graph. For example, three animations sit at 0.25, 0.5
        // and 0.75.
        node.x = float(a + 1) / float(scene.mNumAnimations + 1);
        node.y = 0.5f;
        graph.nodes.push_back(node);
        graph.sequences.push_back({file, "\\Data\\Meshes\\"});
    }
    // nodes is not empty here, because at least one animation exists.
    graph.startNode = graph.nodes[0].name;
    graph.counter = int32_t(graph.nodes.size());
    std::string text = WriteEap(graph);
    fs::path graphPath = meshes / (name + ".eap");
    if (!WriteFileReplacing(graphPath.string(), std::vector<uint8_t>(text.begin(), text.end()), error))
        return false;
    std::printf("%s: graph, %zu nodes, %zu clips\n", graphPath.string().c_str(), graph.nodes.size(),
                graph.sequences.size());
    return true;
}

// Returns exit status 2, the status reserved for bad arguments.
int UsageError(const std::string& message)
{
    std::fprintf(stderr, "voxra-import: %s\nRun voxra-import --help for the options.\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // --help and -h count only as the first argument. Later, they fall under the unknown-option
    // rule.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string model, name;
    fs::path dataDir = "Data";
    // --data and --name consume the next argument. The first other plain argument is the model,
    // and a second one is an error.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--data" || a == "--name") && i + 1 < argc) {
            if (a == "--data")
                dataDir = argv[i + 1];
            else
                name = argv[i + 1];
            ++i;
        } else if (a == "--data" || a == "--name") {
            return UsageError(a + " needs a value");
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("unknown option " + a);
        } else if (model.empty()) {
            model = a;
        } else {
            return UsageError("one model at a time (" + model + " and " + a + ")");
        }
    }
    if (model.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Only the default name is sanitised; a --name value is only checked below. For example, "My
    // Robot.fbx" gives My_Robot.
    if (name.empty())
        name = SafeName(fs::path(model).stem().string());
    if (name.empty() || name.size() > 100 || name.find_first_of("/\\") != std::string::npos)
        return UsageError("--name must be a plain file name of at most 100 bytes");

    std::error_code ec;
    if (!fs::is_regular_file(model, ec)) {
        std::fprintf(stderr, "voxra-import: %s: no such file\n", model.c_str());
        return 1;
    }
    Assimp::Importer importer;
    // 16-bit indices: no object may need more render vertices than they reach.
    importer.SetPropertyInteger(AI_CONFIG_PP_SLM_VERTEX_LIMIT, 65535);
    // This matches the four influences BuildMesh keeps per vertex.
    importer.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4);
    // Sorting by primitive type with points and lines removed leaves only polygon meshes for
    // triangulation.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Progress is shown only when stderr is a terminal.
    importer.SetProgressHandler(new Progress(isatty(STDERR_FILENO) != 0));
    const aiScene* scene = importer.ReadFile(
        model, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                   aiProcess_LimitBoneWeights | aiProcess_SplitLargeMeshes | aiProcess_SortByPType |
                   aiProcess_ValidateDataStructure | aiProcess_ConvertToLeftHanded);
    // A scene Assimp marks as incomplete is rejected, just like a failed read.
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        std::fprintf(stderr, "voxra-import: %s: cannot read the model: %s\n", model.c_str(), importer.GetErrorString());
        return 1;
    }
    std::string error;
    Converter converter(*scene, model);
    if (!converter.Run(dataDir, name, error)) {
        std::fprintf(stderr, "voxra-import: %s: %s\n", model.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
