// voxra-import on Debian's Assimp test models (skipped when assimp-testmodels is absent): the
// files written and their summaries, voxra-emd info on them, the pose our graph computes from
// the written clips against the skinning matrices Assimp's own node transforms give at the same
// time, a textured static model, and models that cannot be read.
#include "anim/AnimGraph.h"
#include "render/EmdFormat.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

namespace voxra {
namespace {

namespace fs = std::filesystem;

const fs::path kModels = "/usr/share/assimp/models";

fs::path Model(const std::string& relative)
{
    // Returns an empty path when the model is not installed, and every test that needs one skips
    // on that empty path instead of failing.
    fs::path p = kModels / relative;
    return fs::exists(p) ? p : fs::path();
}

// status stays -1 when the program never returns a result, so a run that did not finish can never
// pass for a success (0), a model error (1) or a usage error (2).
struct ToolRun {
    int status = -1;
    std::string out;
};

ToolRun Tool(const char* tool, const std::vector<std::string>& args, const testsupport::TempDir& dir)
{
    ToolRun r;
    fs::path log = dir / "run.log";
    // The tool runs with the temporary folder as its working directory, so the relative
    // Data/Meshes/... paths that later lines read resolve inside it. Its output goes to run.log,
    // and a run is given at most 300 seconds.
    r.status = testsupport::RunProgram(testpaths::BinDir() / tool, args, dir.Path(), log, std::chrono::seconds(300));
    r.out = testsupport::ReadFile(log);
    return r;
}

// The test's own evaluation of the model at `seconds`: each channel's keys interpolated
// (linear, spherical), node transforms composed down the tree, and each bone's skinning matrix
// offset x global, in row-vector form.
class AssimpPose {
public:
    bool Load(const fs::path& file)
    {
        scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                                     aiProcess_GenSmoothNormals | aiProcess_LimitBoneWeights |
                                                     aiProcess_SplitLargeMeshes | aiProcess_SortByPType |
                                                     aiProcess_ConvertToLeftHanded);
        // A scene without a root node counts as a failed load, since Walk starts from that root.
        return scene && scene->mRootNode;
    }

    // Bone name -> skinning matrix (mesh space to posed model space, row vectors).
    std::map<std::string, Matrix> Skinning(unsigned animation, double seconds) const
    {
        const aiAnimation& anim = *scene->mAnimations[animation];
        // A rate of 0 means the file gave none; 25 ticks a second is used then, so seconds * tps
        // never collapses every time to tick 0.
        double tps = anim.mTicksPerSecond > 0.0 ? anim.mTicksPerSecond : 25.0;
        std::map<std::string, aiMatrix4x4> globals;
        Walk(scene->mRootNode, aiMatrix4x4(), anim, seconds * tps, globals);
        std::map<std::string, Matrix> out;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m)
            for (unsigned b = 0; b < scene->mMeshes[m]->mNumBones; ++b) {
                const aiBone& bone = *scene->mMeshes[m]->mBones[b];
                // Column vectors: global x offset; transposed into our row form.
                aiMatrix4x4 k = globals[bone.mName.C_Str()] * bone.mOffsetMatrix;
                k.Transpose();
                Matrix r;
                // Copies the 16 floats straight across, which assumes Matrix stores its elements
                // row by row, contiguously, in the same order as aiMatrix4x4.
                std::memcpy(r.Data(), &k.a1, sizeof(float) * 16);
                out[bone.mName.C_Str()] = r;
            }
        return out;
    }

    const aiScene* scene = nullptr;

private:
    static void Walk(const aiNode* node, const aiMatrix4x4& parent, const aiAnimation& anim, double tick,
                     std::map<std::string, aiMatrix4x4>& out)
    {
        // Starts from the node's rest transform, so nodes that no channel names keep it unchanged.
        aiMatrix4x4 local = node->mTransformation;
        for (unsigned c = 0; c < anim.mNumChannels; ++c) {
            const aiNodeAnim& ch = *anim.mChannels[c];
            if (ch.mNodeName != node->mName)
                continue;
            aiVector3D s, p;
            aiQuaternion q;
            // Splitting the current transform first means a channel with no keys of one kind (say
            // no scaling keys) keeps that part from the rest transform.
            local.Decompose(s, q, p);
            auto at = [tick](const auto* keys, unsigned n, auto& value, auto lerp) {
                if (n == 0)
                    return;
                unsigned k = 0;
                // Finds the last key at or before tick. For keys at 0, 10 and 20 with tick 12.5: k
                // = 1, k1 = 2, span 10, f = 0.25.
                while (k + 1 < n && keys[k + 1].mTime <= tick)
                    ++k;
                unsigned k1 = k + 1 < n ? k + 1 : k;
                double span = keys[k1].mTime - keys[k].mTime;
                // f is clamped to [0, 1], so a tick before the first key yields that key's value.
                // Past the last key k1 equals k, the span is 0 and f is 0, so the last value
                // holds; keys with equal times take the same path.
                double f = span > 0 ? std::min(1.0, std::max(0.0, (tick - keys[k].mTime) / span)) : 0.0;
                value = lerp(keys[k].mValue, keys[k1].mValue, float(f));
            };
            auto vlerp = [](const aiVector3D& a, const aiVector3D& b, float f) { return a + (b - a) * f; };
            auto qlerp = [](const aiQuaternion& a, const aiQuaternion& b, float f) {
                aiQuaternion r;
                aiQuaternion::Interpolate(r, a, b, f);
                // Assimp's spherical interpolation can leave the result slightly off unit length;
                // normalising keeps the rebuilt matrix a pure rotation times scale.
                return r.Normalize();
            };
            at(ch.mPositionKeys, ch.mNumPositionKeys, p, vlerp);
            at(ch.mScalingKeys, ch.mNumScalingKeys, s, vlerp);
            at(ch.mRotationKeys, ch.mNumRotationKeys, q, qlerp);
            local = aiMatrix4x4(s, q, p);
        }
        // The parent goes on the left for column vectors, so the product takes child space into
        // root space. Children are visited after their parent's global is known.
        aiMatrix4x4 global = parent * local;
        out[node->mName.C_Str()] = global;
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            Walk(node->mChildren[i], global, anim, tick, out);
    }

    Assimp::Importer importer;
};

TEST(Import, AnimatedModelPosesMatchAssimpAtTheClipsKeyTimes)
{
    fs::path model = Model("X/Testwuson.X");
    if (model.empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    testsupport::TempDir dir(true);
    ToolRun run = Tool("voxra-import", {model.string(), "--name", "Wuson"}, dir);
    ASSERT_EQ(run.status, 0) << run.out;
    // One summary line per file written.
    for (const char* line : {"Data/Meshes/Wuson.emd: mesh, 1 objects, 3205 vertices, 3732 triangles, 37 bones",
                             "Data/Meshes/Wuson_Wuson_Walk.esa: clip, 37 bones, 37 keys per bone, 3.600 s",
                             "Data/Meshes/Wuson.eap: graph, 3 nodes, 3 clips"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // 11 keys every 100 ms over 0.967 s fits keys from 0 to 900 ms plus one at the exact, uneven
    // end.
    ToolRun info = Tool("voxra-emd", {"info", "Data/Meshes/Wuson_Wuson_Run.esa"}, dir);
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("clip, 37 bones, 11 keys per bone, every 100 ms, 0.967 s"), std::string::npos) << info.out;
    info = Tool("voxra-emd", {"info", "Data/Meshes/Wuson.emd"}, dir);
    EXPECT_NE(info.out.find("1 objects, 3205 vertices, 3732 triangles, 1 materials, 37 bones"), std::string::npos)
        << info.out;

    // The graph as a model loads it, with the mesh's bind pose handed over as the mesh does.
    TAnimGraph graph;
    std::string error;
    ASSERT_TRUE(GetAnimGraphCache().LoadAnimGraph("Wuson.eap", "Data/Meshes/", graph, &error)) << error;
    // The cache is process-wide; clearing it here keeps this graph's record out of any later test.
    GetAnimGraphCache().ResetForTests();
    std::string emdBytes = testsupport::ReadFile(dir / "Data/Meshes/Wuson.emd");
    EmdFile emd;
    ASSERT_TRUE(ParseEmd(reinterpret_cast<const uint8_t*>(emdBytes.data()), emdBytes.size(), emd));
    ASSERT_EQ(graph.PoseBoneCount(), int(emd.bones.size()));
    for (size_t b = 0; b < emd.bones.size(); ++b) {
        // Builds the bone's bind matrix in row-vector form, rotation from the quaternion and
        // position in the bottom row. Its inverse must exist, or the skinning product would be
        // meaningless.
        Matrix bind = MatrixRotationQuaternion(emd.bones[b].rotation), inverse;
        bind._41 = emd.bones[b].position.x;
        bind._42 = emd.bones[b].position.y;
        bind._43 = emd.bones[b].position.z;
        ASSERT_TRUE(MatrixInverse(inverse, bind));
        graph.SetBindPose(int(b), bind, inverse);
    }

    AssimpPose assimp;
    ASSERT_TRUE(assimp.Load(model));
    // The model carries three animations, but only the first two are compared below; with four
    // times each that makes the 8 checks counted at the end.
    ASSERT_EQ(assimp.scene->mNumAnimations, 3u);
    int checked = 0;
    for (unsigned a = 0; a < 2; ++a) {
        // Graph nodes carry the names of the animations they play, so the animation name finds the
        // node to play.
        int node = graph.FindNode(assimp.scene->mAnimations[a]->mName.C_Str());
        ASSERT_GE(node, 0);
        const AnimSequence& clip = graph.sequences[size_t(graph.nodes[size_t(node)].sequence)];
        // Covers the start, two inner times and the clip's own end, where the last key must be
        // reached exactly.
        for (int32_t ms : {0, 300, 500, clip.length}) {
            graph.Play(node);
            graph.time = ms;
            graph.ComputePose();
            // The graph clock is in whole milliseconds; Skinning takes seconds and converts them
            // to ticks itself.
            std::map<std::string, Matrix> expected = assimp.Skinning(a, ms / 1000.0);
            ASSERT_EQ(expected.size(), 37u);
            float worst = 0.0f;
            for (int b = 0; b < graph.PoseBoneCount(); ++b) {
                // at() throws when a graph bone has no Assimp counterpart, which fails the test
                // rather than comparing against a made-up matrix.
                const Matrix& want = expected.at(graph.bones[size_t(b)].name);
                Matrix got = graph.SkinningMatrix(b);
                // Keeps the largest absolute difference over all 16 elements of every bone, so one
                // bad element in any bone fails the check.
                for (int i = 0; i < 16; ++i)
                    worst = std::max(worst, std::fabs(got.Data()[i] - want.Data()[i]));
            }
            EXPECT_LT(worst, 1e-4f) << assimp.scene->mAnimations[a]->mName.C_Str() << " at " << ms << " ms";
            ++checked;
        }
    }
    EXPECT_EQ(checked, 8);
}

TEST(Import, StaticTexturedModelCarriesItsTextureAlong)
{
    fs::path model = Model("Collada/duck.dae");
    if (model.empty())
        GTEST_SKIP() << "assimp-testmodels is not installed";
    testsupport::TempDir dir(true);
    // --data moves the output root, so the mesh and the copied texture both land under Out/Data.
    ToolRun run = Tool("voxra-import", {model.string(), "--data", "Out/Data"}, dir);
    ASSERT_EQ(run.status, 0) << run.out;
    std::string copied = testsupport::ReadFile(dir / "Out/Data/Textures/duckCM.tga");
    EXPECT_FALSE(copied.empty());
    // The copy must match the texture beside the source model byte for byte.
    EXPECT_TRUE(copied == testsupport::ReadFile(model.parent_path() / "duckCM.tga"));
    std::string bytes = testsupport::ReadFile(dir / "Out/Data/Meshes/duck.emd");
    EmdFile emd;
    ASSERT_TRUE(ParseEmd(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), emd));
    ASSERT_FALSE(emd.materials.empty());
    EXPECT_STREQ(emd.materials[0].texture, "duckCM.tga");
    EXPECT_TRUE(emd.bones.empty());
    // A model without bones gets no graph file.
    EXPECT_FALSE(fs::exists(dir / "Out/Data/Meshes/duck.eap"));
}

// A glTF file of `joints` joints in a chain, each moving one triangle of its own (so that each
// is a bone Assimp keeps), with the buffer inline.
std::string ChainGltf(int joints)
{
    std::vector<uint8_t> buffer;
    auto put = [&](const void* p, size_t n) {
        buffer.insert(buffer.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    // Each joint owns one triangle of three vertices, each weighted fully to that joint, so Assimp
    // keeps every joint as a bone.
    const int vertices = joints * 3;
    for (int t = 0; t < joints; ++t)
        for (float corner : {0.0f, 1.0f, 2.0f}) {
            // Triangle t has corners (0, t), (1, t) and (0, t + 1), so the triangles stack upward
            // one unit apart.
            float p[3] = {corner == 1.0f ? 1.0f : 0.0f, float(t) + (corner == 2.0f ? 1.0f : 0.0f), 0.0f};
            put(p, sizeof p);
        }
    const size_t jointsAt = buffer.size();
    for (int t = 0; t < joints; ++t)
        for (int c = 0; c < 3; ++c) {
            uint8_t j[4] = {uint8_t(t), 0, 0, 0};
            put(j, sizeof j);
        }
    const size_t weightsAt = buffer.size();
    for (int v = 0; v < vertices; ++v) {
        float w[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        put(w, sizeof w);
    }
    const size_t matricesAt = buffer.size();
    for (int j = 0; j < joints; ++j) {
        // glTF matrices are column-major, so the 13th value is the y translation. Joint j sits at
        // y = j in the chain, and this inverse bind matrix moves it back to the origin.
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -float(j), 0, 1};
        put(m, sizeof m);
    }
    static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    // Standard base64, three bytes to four characters, padded with '=' when the buffer length is
    // not a multiple of three.
    for (size_t i = 0; i < buffer.size(); i += 3) {
        uint32_t n = uint32_t(buffer[i]) << 16 | (i + 1 < buffer.size() ? uint32_t(buffer[i + 1]) << 8 : 0) |
                     (i + 2 < buffer.size() ? buffer[i + 2] : 0);
        b64 += kB64[n >> 18 & 63];
        b64 += kB64[n >> 12 & 63];
        b64 += i + 1 < buffer.size() ? kB64[n >> 6 & 63] : '=';
        b64 += i + 2 < buffer.size() ? kB64[n & 63] : '=';
    }
    std::string nodes = "{\"mesh\":0,\"skin\":0}";
    std::string jointList;
    for (int j = 0; j < joints; ++j) {
        // Node 0 holds the mesh and skin, and joint j is node j + 1. Every joint after the first
        // sits one unit above its parent, and each joint but the last has the next joint as its
        // only child.
        nodes += ",{\"name\":\"J" + std::to_string(j) + "\",\"translation\":[0," + (j ? "1" : "0") + ",0]" +
                 (j + 1 < joints ? ",\"children\":[" + std::to_string(j + 2) + "]" : std::string()) + "}";
        jointList += (j ? "," : "") + std::to_string(j + 1);
    }
    auto view = [](size_t offset, size_t length) {
        return "{\"buffer\":0,\"byteOffset\":" + std::to_string(offset) + ",\"byteLength\":" + std::to_string(length) + "}";
    };
    // The accessors are listed in the order the attribute indices expect: positions 0, joints 1,
    // weights 2, inverse bind matrices 3. Each buffer view spans from one recorded offset to the
    // next.
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0,1]}],\"nodes\":[" + nodes +
           "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,\"JOINTS_0\":1,\"WEIGHTS_0\":2}}]}],"
           "\"skins\":[{\"joints\":[" + jointList + "],\"inverseBindMatrices\":3}],\"accessors\":["
           "{\"bufferView\":0,\"componentType\":5126,\"count\":" + std::to_string(vertices) +
           ",\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[1," + std::to_string(joints) + ",0]},"
           "{\"bufferView\":1,\"componentType\":5121,\"count\":" + std::to_string(vertices) + ",\"type\":\"VEC4\"},"
           "{\"bufferView\":2,\"componentType\":5126,\"count\":" + std::to_string(vertices) + ",\"type\":\"VEC4\"},"
           "{\"bufferView\":3,\"componentType\":5126,\"count\":" + std::to_string(joints) + ",\"type\":\"MAT4\"}],"
           "\"bufferViews\":[" + view(0, jointsAt) + "," + view(jointsAt, weightsAt - jointsAt) + "," +
           view(weightsAt, matricesAt - weightsAt) + "," + view(matricesAt, buffer.size() - matricesAt) + "],"
           "\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) +
           ",\"uri\":\"data:application/octet-stream;base64," + b64 + "\"}]}";
}

TEST(Import, MoreThan55BonesAreRefusedNamingTheCount)
{
    testsupport::TempDir dir(true);
    testsupport::WriteFile(dir / "chain55.gltf", ChainGltf(55));
    testsupport::WriteFile(dir / "chain60.gltf", ChainGltf(60));
    // 55 bones is the limit itself and must still import.
    ToolRun fits = Tool("voxra-import", {"chain55.gltf"}, dir);
    EXPECT_EQ(fits.status, 0) << fits.out;
    EXPECT_NE(fits.out.find("55 bones"), std::string::npos) << fits.out;
    ToolRun refused = Tool("voxra-import", {"chain60.gltf"}, dir);
    // Model problems end with status 1 and argument problems with 2, as the cases in the next test
    // also require.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("chain60.gltf: the model uses 60 bones; a skinned model may use at most 55"),
              std::string::npos)
        << refused.out;
    // A refused model leaves no mesh file behind.
    EXPECT_FALSE(fs::exists(dir / "Data/Meshes/chain60.emd"));
}

TEST(Import, UnreadableModelsFailWithAReason)
{
    testsupport::TempDir dir(true);
    testsupport::WriteFile(dir / "junk.obj", "this is not a model\n\x01\x02");
    testsupport::WriteFile(dir / "empty.gltf", "{}");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    // The junk.obj case checks only the file-name prefix, since the reason after it is the
    // reader's own text.
    const Case cases[] = {
        {{"missing.x"}, 1, "missing.x: no such file"},
        {{"empty.gltf"}, 1, "empty.gltf: cannot read the model"},
        {{"junk.obj"}, 1, "junk.obj: "},
        {{}, 2, "usage:"},
        {{"a.x", "--name"}, 2, "--name needs a value"},
        {{"a.x", "--name", "../up"}, 2, "--name must be a plain file name"},
    };
    for (const Case& c : cases) {
        ToolRun r = Tool("voxra-import", c.args, dir);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
    // No failing run may create the Data folder at all.
    EXPECT_FALSE(fs::exists(dir / "Data"));
}

} // namespace
} // namespace voxra
