// Skeletal animation graphs: a small state machine whose nodes each play one clip, with links
// followed when a clip ends, logic nodes that branch at random, and a timed cross-fade between
// the outgoing and incoming pose. The graph computes the skinning matrices a mesh uploads
// (it is the mesh's SkinningPose). AnimGraphCache loads graph files and clips by name and
// remembers which graphs were loaded, for the scene export.
#pragma once
#include "anim/EapFormat.h"
#include "anim/EsaFormat.h"
#include "render/Mesh.h"

#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

namespace platform {
class Window;
}

class TAnimation {
public:
    virtual ~TAnimation() = default;
    virtual void Reset() = 0;
    virtual void Update(float seconds) = 0;
    virtual void ComputePose() = 0;
};

struct AnimBone {
    char name[128] = "";
    int32_t parent = -1;
    Matrix bind;
    Matrix inverseBind;
    Matrix animated;  // model-space transform of the current pose
    Matrix final;     // inverse bind x animated: what the shader gets
    Matrix blendFrom; // final matrix when the last transition began
    // The inverse bind's rotation and the blend-from matrix split once, so the per-frame
    // cross-fade needs no matrix decomposition.
    Quaternion inverseBindRotation;
    Quaternion blendFromRotation;
    Vector3 blendFromTranslation;
};

struct AnimTrack {
    std::vector<EsaPositionKey> positions;
    std::vector<EsaRotationKey> rotations;
};

struct AnimSequence {
    char name[128] = "";
    char folder[128] = "";
    std::vector<AnimTrack> tracks; // one per graph bone; a bone the clip lacks has no keys
    int32_t length = 0;            // ms
    int32_t interval = 0;          // ms
};

struct AnimLink {
    char command[64] = "";
    char target[64] = "";
    float blendTime = kDefaultBlendTime; // seconds
};

struct AnimNode {
    char name[64] = "";
    bool looped = false;
    int32_t startFrame = -1;
    int32_t endFrame = -1;
    int32_t defLink = -1;
    int32_t sequence = 0;
    bool logicNode = false;
    bool randomLinkMove = false;
    float x = 0.0f, y = 0.0f;
    std::vector<AnimLink> links;
};

class TAnimGraph : public TAnimation, public SkinningPose {
public:
    TAnimGraph() = default;
    TAnimGraph(const TAnimGraph&) = delete;
    TAnimGraph& operator=(const TAnimGraph&) = delete;

    void Reset() override;
    // Seconds of play; the clip time advances in whole milliseconds (fractions are dropped).
    void Update(float seconds) override;
    // Fills every bone's final skinning matrix for the current node and time.
    void ComputePose() override;

    // Reads a graph file from disk (host path) and its clips through the cache.
    bool LoadGraphFile(const char* path);
    // The same from the file's bytes (from disk or the media archive); no temporary files.
    bool LoadGraphText(const char* text, size_t size, std::string* error = nullptr);
    // Builds the graph from a parsed document; its clips are loaded through the cache.
    bool LoadGraph(const EapGraph& graph);
    // Reads a clip from bytes, or from folder + name below the working directory when bytes is
    // null. A clip of another magic or version is skipped (false, nothing appended).
    bool AddSequence(const char* name, const char* folder, const uint8_t* bytes = nullptr, size_t size = 0);
    // As AddSequence, from a parsed clip.
    bool AddClip(const char* name, const char* folder, const EsaClip& clip);
    // Case ignored; -1 when none.
    int FindNode(const char* name) const;

    // Starts node `index` at time 0 with no cross-fade (tests, the graph editor's preview).
    void Play(int index);

    // SkinningPose
    int PoseBoneCount() const override { return int(bones.size()); }
    void SetBindPose(int bone, const Matrix& bind, const Matrix& inverseBind) override;
    void ComputeSkinning() override { ComputePose(); }
    Matrix SkinningMatrix(int bone) const override;

    std::vector<AnimBone> bones;
    std::vector<AnimSequence> sequences;
    std::vector<AnimNode> nodes;
    int currentNode = -1;
    int32_t time = 0; // ms into the current clip
    int previousNode = -1;
    int32_t previousTime = 0;
    float blendTotal = 0.0f;
    float blendRemaining = 0.0f;

private:
    const AnimSequence* SequenceOf(int node) const;
    // Enters node `index` by a link with this blend time; a logic node moves on at once along
    // one of its links.
    void Enter(int index, float linkBlend);
    void StartBlend(float seconds);
};

struct AnimGraphRecord {
    char name[128] = "";
    char folder[128] = "";
    // The clips of the graph when it was loaded (name, folder), for the export.
    std::vector<std::pair<std::string, std::string>> clips;
};

class AnimGraphCache {
public:
    void Init(platform::Window* window) { this->window = window; }
    // folder + name, from the media archive with UseArchive, else from below the working
    // directory. A name that leaves the Data folder counts as missing.
    bool LoadAnimGraph(const char* name, const char* folder, TAnimGraph& graph, std::string* error = nullptr);
    bool LoadClip(const char* name, const char* folder, TAnimGraph& graph);
    const std::vector<AnimGraphRecord>& Records() const { return records; }
    void ResetForTests();

    bool UseArchive = false;

private:
    std::vector<AnimGraphRecord> records;
    platform::Window* window = nullptr;
};

// The process's graph cache.
AnimGraphCache& GetAnimGraphCache();

} // namespace voxra
