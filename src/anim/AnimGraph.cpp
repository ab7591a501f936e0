// Animation graphs: loading, playing (transitions, logic-node hops, cross-fades) and poses.
#include "anim/AnimGraph.h"
#include "core/FileIO.h"
#include "core/Random.h"
#include "core/Text.h"
#include "render/ResourcePath.h"

#include <algorithm>
#include <cmath>

namespace voxra {

namespace {

// Longer steps are cut: a clip time beyond this would overflow the millisecond counter, and a
// frame that long only means the program was stopped.
constexpr float kMaxStepSeconds = 1000000.0f;

struct KeySpan {
    size_t k = 0, k1 = 0;
    float f = 0.0f;
};

// The keys k and k + 1 around `time` and the fraction between them. The index starts at
// time / interval, as clips lie on the interval grid, and is then moved to the key that really
// holds the time, so uneven or damaged key times, an interval of 0 and a time past the last key
// all give a key pair inside the list and a fraction in 0..1.
template <class Key>
KeySpan FindKeys(const std::vector<Key>& keys, int32_t time, int32_t interval)
{
    KeySpan s;
    size_t n = keys.size();
    if (n == 0)
        return s;
    size_t k = interval > 0 && time > 0 ? size_t(time / interval) : 0;
    k = std::min(k, n - 1);
    while (k + 1 < n && keys[k + 1].time <= time)
        ++k;
    while (k > 0 && keys[k].time > time)
        --k;
    s.k = k;
    s.k1 = std::min(k + 1, n - 1);
    if (s.k1 != k) {
        // Equal key times leave nothing to interpolate: the earlier key holds.
        int64_t span = int64_t(keys[s.k1].time) - keys[k].time;
        if (span > 0)
            s.f = std::clamp(float(int64_t(time) - keys[k].time) / float(span), 0.0f, 1.0f);
    }
    return s;
}

Vector3 Translation(const Matrix& m) { return {m._41, m._42, m._43}; }

} // namespace

// ---------------------------------------------------------------- loading

void TAnimGraph::Reset()
{
    bones.clear();
    sequences.clear();
    nodes.clear();
    currentNode = -1;
    time = 0;
    previousNode = -1;
    previousTime = 0;
    blendTotal = blendRemaining = 0.0f;
}

bool TAnimGraph::LoadGraphFile(const char* path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!path || !ReadWholeFile(path, bytes, error, {.maxBytes = kMaxEapBytes}))
        return false;
    return LoadGraphText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

bool TAnimGraph::LoadGraphText(const char* text, size_t size, std::string* error)
{
    EapGraph doc;
    if (!ParseEap(text, size, doc, error))
        return false;
    return LoadGraph(doc);
}

bool TAnimGraph::LoadGraph(const EapGraph& doc)
{
    Reset();
    for (const EapNode& src : doc.nodes) {
        AnimNode node;
        CopyName(node.name, src.name.c_str());
        node.looped = src.looped;
        node.startFrame = src.startFrame;
        node.endFrame = src.endFrame;
        node.defLink = src.defLink;
        node.sequence = src.sequence;
        node.logicNode = src.logicNode;
        node.randomLinkMove = src.randomLinkMove;
        node.x = src.x;
        node.y = src.y;
        for (const EapLink& l : src.links) {
            AnimLink link;
            CopyName(link.command, l.command.c_str());
            CopyName(link.target, l.target.c_str());
            link.blendTime = std::isfinite(l.blendTime) ? l.blendTime : kDefaultBlendTime;
            node.links.push_back(link);
        }
        if (node.defLink == -1 && !node.links.empty())
            node.defLink = 0;
        nodes.push_back(std::move(node));
    }
    // A clip that fails to load keeps its place: nodes go on naming the clips by their position
    // in the file, and a node whose clip is missing plays the bind pose.
    std::vector<int> loadedIndex;
    for (const EapSequence& s : doc.sequences) {
        size_t before = sequences.size();
        GetAnimGraphCache().LoadClip(s.name.c_str(), s.path.c_str(), *this);
        loadedIndex.push_back(sequences.size() > before ? int(before) : -1);
    }
    for (AnimNode& node : nodes)
        node.sequence = node.sequence >= 0 && size_t(node.sequence) < loadedIndex.size()
                            ? loadedIndex[size_t(node.sequence)]
                            : -1;

    if (nodes.empty())
        return true;
    int start = FindNode(doc.startNode.c_str());
    currentNode = start >= 0 ? start : 0;
    time = 0;
    const AnimSequence* seq = SequenceOf(currentNode);
    if (nodes[size_t(currentNode)].looped && seq && seq->length > 0)
        // Copies of one model start out of step.
        time = int32_t(RandUnit() * float(seq->length));
    return true;
}

bool TAnimGraph::AddSequence(const char* name, const char* folder, const uint8_t* bytes, size_t size)
{
    std::vector<uint8_t> fileBytes;
    if (!bytes) {
        if (!ReadDataFile(folder ? folder : "", name ? name : "", false, fileBytes))
            return false;
        bytes = fileBytes.data();
        size = fileBytes.size();
    }
    EsaClip clip;
    if (!ParseEsa(bytes, size, clip))
        return false;
    return AddClip(name, folder, clip);
}

bool TAnimGraph::AddClip(const char* name, const char* folder, const EsaClip& clip)
{
    if (bones.empty()) {
        bones.resize(clip.tracks.size());
        for (size_t i = 0; i < bones.size(); ++i) {
            CopyName(bones[i].name, clip.tracks[i].name);
            bones[i].parent = clip.tracks[i].parent;
        }
    }
    AnimSequence seq;
    CopyName(seq.name, name ? name : "");
    CopyName(seq.folder, folder ? folder : "");
    seq.length = std::max(clip.length, 0);
    seq.interval = clip.interval;
    // The graph's skeleton decides: extra tracks are dropped, missing ones stay without keys.
    seq.tracks.resize(bones.size());
    for (size_t i = 0; i < bones.size() && i < clip.tracks.size(); ++i) {
        seq.tracks[i].positions = clip.tracks[i].positions;
        seq.tracks[i].rotations = clip.tracks[i].rotations;
    }
    sequences.push_back(std::move(seq));
    for (AnimBone& b : bones)
        b.final = b.blendFrom = Matrix();
    return true;
}

int TAnimGraph::FindNode(const char* name) const
{
    for (size_t i = 0; i < nodes.size(); ++i)
        if (EqualsNoCase(nodes[i].name, name ? name : ""))
            return int(i);
    return -1;
}

const AnimSequence* TAnimGraph::SequenceOf(int node) const
{
    if (node < 0 || size_t(node) >= nodes.size())
        return nullptr;
    int s = nodes[size_t(node)].sequence;
    return s >= 0 && size_t(s) < sequences.size() ? &sequences[size_t(s)] : nullptr;
}

// ---------------------------------------------------------------- playing

void TAnimGraph::Play(int index)
{
    if (index < 0 || size_t(index) >= nodes.size())
        return;
    currentNode = index;
    time = 0;
    blendTotal = blendRemaining = 0.0f;
}

void TAnimGraph::StartBlend(float seconds)
{
    if (!(seconds > 0.0f)) {
        blendTotal = blendRemaining = 0.0f;
        return;
    }
    blendTotal = blendRemaining = seconds;
    for (AnimBone& b : bones) {
        b.blendFrom = b.final;
        b.blendFromRotation = QuaternionRotationMatrix(b.final);
        b.blendFromTranslation = Translation(b.final);
    }
}

void TAnimGraph::Enter(int index, float linkBlend)
{
    currentNode = index;
    const AnimNode& entered = nodes[size_t(index)];
    if (entered.logicNode && !entered.links.empty()) {
        // One random hop; never more, so logic nodes linked in a ring cannot loop for ever.
        size_t pick = size_t(RandUnit() * float(entered.links.size()) * 0.999f);
        pick = std::min(pick, entered.links.size() - 1);
        int target = FindNode(entered.links[pick].target);
        if (target >= 0)
            currentNode = target;
    }
    time = 0;
    const AnimNode& now = nodes[size_t(currentNode)];
    // The node entered has no link of its own: the link that led here sets the cross-fade.
    float blend = now.defLink >= 0 && size_t(now.defLink) < now.links.size() ? now.links[size_t(now.defLink)].blendTime
                                                                            : linkBlend;
    StartBlend(blend);
}

void TAnimGraph::Update(float seconds)
{
    if (currentNode < 0 || size_t(currentNode) >= nodes.size())
        return;
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    seconds = std::min(seconds, kMaxStepSeconds);
    if (blendRemaining > 0.0f)
        blendRemaining = std::max(0.0f, blendRemaining - seconds);

    const AnimNode& node = nodes[size_t(currentNode)];
    if (node.logicNode) {
        // A logic node that could not move on when entered (it started the graph, or its
        // target was missing) tries again.
        if (!node.links.empty())
            Enter(currentNode, kDefaultBlendTime);
        return;
    }
    time = int32_t(std::min<int64_t>(int64_t(time) + int64_t(seconds * 1000.0f), INT32_MAX));
    const AnimSequence* seq = SequenceOf(currentNode);
    int32_t length = seq ? seq->length : 0;
    if (time <= length)
        return;
    // Whole clip lengths are taken off until the time lies in (0, length]; a clip of length 0
    // starts again at 0 rather than subtracting nothing for ever.
    time = length > 0 ? (time - 1) % length + 1 : 0;
    if (node.looped || node.defLink < 0 || size_t(node.defLink) >= node.links.size())
        return;
    const AnimLink& link = node.links[size_t(node.defLink)];
    int target = FindNode(link.target);
    // A link to a node that does not exist is not followed: the clip plays on.
    if (target < 0)
        return;
    previousNode = currentNode;
    previousTime = time;
    Enter(target, link.blendTime);
}

void TAnimGraph::ComputePose()
{
    const AnimSequence* seq = SequenceOf(currentNode);
    bool blending = blendRemaining > 0.0f && blendTotal > 0.0f;
    float w = blending ? std::clamp(blendRemaining / blendTotal, 0.0f, 1.0f) : 0.0f;
    for (size_t i = 0; i < bones.size(); ++i) {
        AnimBone& b = bones[i];
        const AnimTrack* track = seq && i < seq->tracks.size() ? &seq->tracks[i] : nullptr;
        Quaternion rotation;
        bool animated = track && (!track->positions.empty() || !track->rotations.empty());
        if (animated) {
            const bool byPosition = !track->positions.empty();
            KeySpan span = byPosition ? FindKeys(track->positions, time, seq->interval)
                                      : FindKeys(track->rotations, time, seq->interval);
            if (!track->rotations.empty()) {
                size_t last = track->rotations.size() - 1;
                rotation = QuaternionSlerp(track->rotations[std::min(span.k, last)].rotation,
                                           track->rotations[std::min(span.k1, last)].rotation, span.f);
            } else {
                rotation = QuaternionRotationMatrix(b.bind);
            }
            b.animated = MatrixRotationQuaternion(rotation);
            if (!track->positions.empty()) {
                size_t last = track->positions.size() - 1;
                Vector3 p = Vec3Lerp(track->positions[std::min(span.k, last)].position,
                                     track->positions[std::min(span.k1, last)].position, span.f);
                b.animated._41 = p.x;
                b.animated._42 = p.y;
                b.animated._43 = p.z;
            } else {
                b.animated._41 = b.bind._41;
                b.animated._42 = b.bind._42;
                b.animated._43 = b.bind._43;
            }
            if (!blending)
                b.final = b.inverseBind * b.animated;
        } else {
            // No keys for this bone: it keeps its bind pose.
            b.animated = b.bind;
            b.final = Matrix();
        }
        if (blending) {
            // Only the final matrix's translation row is needed from the product; its rotation
            // comes from the quaternions.
            Quaternion finalRotation;
            Vector3 t;
            if (animated) {
                finalRotation = QuaternionMultiply(b.inverseBindRotation, rotation);
                Vector4 row = Vec4Transform({b.inverseBind._41, b.inverseBind._42, b.inverseBind._43, b.inverseBind._44},
                                            b.animated);
                t = {row.x, row.y, row.z};
            }
            t = t + (b.blendFromTranslation - t) * w;
            b.final = MatrixRotationQuaternion(QuaternionSlerp(finalRotation, b.blendFromRotation, w));
            b.final._41 = t.x;
            b.final._42 = t.y;
            b.final._43 = t.z;
        }
    }
}

void TAnimGraph::SetBindPose(int bone, const Matrix& bind, const Matrix& inverseBind)
{
    if (bone < 0 || size_t(bone) >= bones.size())
        return;
    AnimBone& b = bones[size_t(bone)];
    b.bind = bind;
    b.inverseBind = inverseBind;
    b.inverseBindRotation = QuaternionRotationMatrix(inverseBind);
}

Matrix TAnimGraph::SkinningMatrix(int bone) const
{
    return bone >= 0 && size_t(bone) < bones.size() ? bones[size_t(bone)].final : Matrix();
}

// ---------------------------------------------------------------- cache

AnimGraphCache& GetAnimGraphCache()
{
    static AnimGraphCache* cache = new AnimGraphCache();
    return *cache;
}

bool AnimGraphCache::LoadAnimGraph(const char* name, const char* folder, TAnimGraph& graph, std::string* error)
{
    std::string n = name ? name : "", f = folder ? folder : "";
    std::vector<uint8_t> bytes;
    if (!ReadDataFile(f.c_str(), n.c_str(), UseArchive, bytes)) {
        if (error)
            *error = f + n + ": cannot be read (missing, outside the Data folder or unreadable)";
        return false;
    }
    if (!graph.LoadGraphText(reinterpret_cast<const char*>(bytes.data()), bytes.size(), error)) {
        if (error)
            *error = f + n + ": " + *error;
        return false;
    }
    auto same = [&](const AnimGraphRecord& r) { return n == r.name && f == r.folder; };
    if (std::none_of(records.begin(), records.end(), same)) {
        AnimGraphRecord record;
        CopyName(record.name, n.c_str());
        CopyName(record.folder, f.c_str());
        for (const AnimSequence& s : graph.sequences)
            record.clips.emplace_back(s.name, s.folder);
        records.push_back(std::move(record));
    }
    return true;
}

bool AnimGraphCache::LoadClip(const char* name, const char* folder, TAnimGraph& graph)
{
    std::vector<uint8_t> bytes;
    if (!ReadDataFile(folder ? folder : "", name ? name : "", UseArchive, bytes) || bytes.empty())
        return false;
    return graph.AddSequence(name, folder, bytes.data(), bytes.size());
}

void AnimGraphCache::ResetForTests()
{
    records.clear();
    UseArchive = false;
    window = nullptr;
}

} // namespace voxra
