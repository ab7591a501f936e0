// Reading EMD files and welding their objects into render vertices.
#include "render/EmdFormat.h"
#include "core/ByteReader.h"
#include "core/Text.h"
#include "render/ResourcePath.h"

#include <cstring>
#include <unordered_map>

namespace voxra {

namespace {

using Reader = ByteReader;

// Reads one material in file order: the ambient, diffuse and specular triples, one more float, the
// two tiling ints, then two zero-terminated names read into their fixed arrays. It needs no early
// exits because the reader's own state carries any overrun to the final Ok check.
bool ReadMaterial(Reader& r, EmdMaterial& m)
{
    for (float& v : m.ambient)
        v = r.F32();
    for (float& v : m.diffuse)
        v = r.F32();
    for (float& v : m.specular)
        v = r.F32();
    m.unused = r.F32();
    m.tileU = r.I32();
    m.tileV = r.I32();
    r.String(m.texture, sizeof m.texture);
    r.String(m.secondTexture, sizeof m.secondTexture);
    return r.Ok();
}

// Reads one vertex and appends its normal and coordinate variants to the object's shared lists,
// recording where this vertex's run starts and how long it is. weightBytes is 8 for version 0x0303
// and 20 for 0x0300. Entries past the fourth are read but dropped.
bool ReadVertex(Reader& r, EmdObject& o, EmdVertex& v, uint64_t weightBytes)
{
    v.position.x = r.F32();
    v.position.y = r.F32();
    v.position.z = r.F32();
    uint64_t weights = 0;
    // The second argument is the fewest bytes each counted entry takes, so a count the remaining
    // bytes cannot hold fails here before any loop runs.
    if (!r.Count(weights, weightBytes, "weight count"))
        return false;
    v.weightCount = uint32_t(weights);
    for (uint64_t w = 0; w < weights && r.Ok(); ++w) {
        EmdWeight entry;
        entry.bone = r.I32();
        entry.weight = r.F32();
        // Long 20-byte entries carry 12 bytes after the bone and weight, which are skipped.
        if (weightBytes > 8)
            r.Skip(weightBytes - 8);
        if (w < 4)
            v.weights[w] = entry;
    }
    uint64_t normals = 0;
    // Each normal is followed by a copy of the weights, so its least size is 12 plus the weight
    // bytes. With 3 weights of 20 bytes that is 12 + 60 = 72 bytes per normal.
    if (!r.Count(normals, 12 + weights * weightBytes, "normal count"))
        return false;
    v.normalStart = uint32_t(o.normals.size());
    v.normalCount = uint32_t(normals);
    for (uint64_t n = 0; n < normals && r.Ok(); ++n) {
        Vector3 normal;
        normal.x = r.F32();
        normal.y = r.F32();
        normal.z = r.F32();
        // The weights are repeated after each normal; the first copy is the one kept.
        r.Skip(weights * weightBytes);
        o.normals.push_back(normal);
    }
    uint64_t channels = 0;
    // Each channel takes at least its own 4-byte coordinate count.
    if (!r.Count(channels, 4, "channel count"))
        return false;
    v.channelCount = uint32_t(channels);
    for (uint64_t c = 0; c < channels && r.Ok(); ++c) {
        uint64_t variants = 0;
        if (!r.Count(variants, 8, "coordinate count"))
            return false;
        // Only channels 0 and 1 are kept. Later channels are skipped at 8 bytes per coordinate, so
        // their uvStart/uvCount stay zero.
        if (c < 2) {
            v.uvStart[c] = uint32_t(o.uvs.size());
            v.uvCount[c] = uint32_t(variants);
            for (uint64_t k = 0; k < variants; ++k) {
                Vector2 uv;
                uv.x = r.F32();
                uv.y = r.F32();
                o.uvs.push_back(uv);
            }
        } else {
            r.Skip(variants * 8);
        }
    }
    return r.Ok();
}

// Reads one face group and then validates every corner against the vertices already read. This is
// why ReadObject must read all vertices before any group.
bool ReadGroup(Reader& r, const EmdObject& o, EmdFaceGroup& g)
{
    g.material = r.I32();
    uint64_t faces = 0;
    // Two corner lists of three ints per face, then the channel count.
    if (!r.Count(faces, 24, "face count"))
        return false;
    g.faceCount = uint32_t(faces);
    size_t corners = size_t(faces) * 3;
    g.vertexIndex.resize(corners);
    g.normalIndex.resize(corners);
    for (int32_t& i : g.vertexIndex)
        i = r.I32();
    for (int32_t& i : g.normalIndex)
        i = r.I32();
    uint64_t channels = 0;
    // No per-entry minimum is given here because a channel's size depends on the face count. The
    // next line bounds it: each channel holds 4 bytes per corner, so 10 faces need 30 corners × 4
    // = 120 bytes per channel.
    if (!r.Count(channels, 0, "group channel count"))
        return false;
    if (corners && channels > r.Remaining() / (corners * 4))
        return r.Fail("group channel count");
    g.channelCount = uint32_t(channels);
    // Without faces the channels hold nothing, however many the count claims.
    for (uint64_t c = 0; corners && c < channels && r.Ok(); ++c) {
        if (c < 2) {
            g.uvIndex[c].resize(corners);
            for (int32_t& i : g.uvIndex[c])
                i = r.I32();
        } else {
            r.Skip(uint64_t(corners) * 4);
        }
    }
    if (!r.Ok())
        return false;
    // Every corner must name a vertex of this object and one of that vertex's variants.
    for (size_t k = 0; k < corners; ++k) {
        int32_t v = g.vertexIndex[k];
        if (v < 0 || size_t(v) >= o.vertices.size())
            return r.Fail("vertex index");
        const EmdVertex& vx = o.vertices[size_t(v)];
        int32_t n = g.normalIndex[k];
        // -1 is allowed and means no normal; any other index must fall inside this vertex's own
        // normal run, not the object's whole list.
        if (n < -1 || (n >= 0 && uint32_t(n) >= vx.normalCount))
            return r.Fail("normal index");
        for (int c = 0; c < 2; ++c) {
            if (g.uvIndex[c].empty())
                continue;
            int32_t t = g.uvIndex[c][k];
            if (t < -1 || (t >= 0 && uint32_t(t) >= vx.uvCount[c]))
                return r.Fail("coordinate index");
        }
    }
    return true;
}

// Vertices come before groups because ReadGroup checks corner indices against o.vertices.
bool ReadObject(Reader& r, EmdObject& o, uint64_t weightBytes)
{
    r.String(o.name, sizeof o.name);
    uint64_t vertices = 0;
    // Position, weight count, normal count, channel count.
    if (!r.Count(vertices, 24, "vertex count"))
        return false;
    o.vertices.resize(size_t(vertices));
    for (EmdVertex& v : o.vertices)
        if (!ReadVertex(r, o, v, weightBytes))
            return false;
    uint64_t groups = 0;
    // 12 bytes is the least a group takes: the material, the face count and the channel count.
    if (!r.Count(groups, 12, "group count"))
        return false;
    o.groups.resize(size_t(groups));
    for (EmdFaceGroup& g : o.groups)
        if (!ReadGroup(r, o, g))
            return false;
    return r.Ok();
}

// Identifies one render vertex: a source vertex plus the chosen normal and coordinate variants,
// with -1 for none.
struct CornerKey {
    int32_t vertex, normal, uv0, uv1;
    bool operator==(const CornerKey&) const = default;
};

struct CornerKeyHash {
    size_t operator()(const CornerKey& k) const
    {
        // Each field goes through uint32_t before widening, so -1 enters the hash as 0xFFFFFFFF
        // instead of sign-extending to 64 bits.
        uint64_t h = uint64_t(uint32_t(k.vertex)) * 0x9E3779B97F4A7C15ull;
        h ^= uint64_t(uint32_t(k.normal)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= uint64_t(uint32_t(k.uv0)) + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2);
        h ^= uint64_t(uint32_t(k.uv1)) + 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        return size_t(h);
    }
};

} // namespace

// out is cleared on entry and again on every failure, so a caller never sees a partly filled file.
bool ParseEmd(const uint8_t* data, size_t size, EmdFile& out, std::string* error)
{
    out = EmdFile{};
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        out = EmdFile{};
        return false;
    };
    // Ten bytes is the header: the 4-byte tag plus three 16-bit fields.
    if (!data || size < 10)
        return fail("not an EMD file");
    if (std::memcmp(data, "emd\0", 4) != 0)
        return fail("not an EMD file");
    Reader r(data, size);
    r.Skip(4);
    out.version = r.U16();
    if (out.version != kEmdVersion0300 && out.version != kEmdVersion0303)
        return fail("unknown version");
    uint16_t materialCount = r.U16();
    r.U16(); // reserved
    const uint64_t weightBytes = out.version == kEmdVersion0303 ? 8 : 20;

    // Fifty bytes is the least a material takes: 48 bytes of floats and ints plus two one-byte
    // empty names.
    if (uint64_t(materialCount) > r.Remaining() / 50)
        return fail("material count");
    out.materials.resize(materialCount);
    for (EmdMaterial& m : out.materials)
        if (!ReadMaterial(r, m))
            return fail("material: " + r.Reason());

    uint64_t bones = 0;
    // A 0x0303 bone takes at least 33 bytes: a one-byte empty name, the 4-byte parent and seven
    // floats. A 0x0300 bone takes only the name and parent, 5 bytes.
    if (!r.Count(bones, out.version == kEmdVersion0303 ? 33 : 5, "bone count"))
        return fail(r.Reason());
    out.bones.resize(size_t(bones));
    for (EmdBone& b : out.bones) {
        r.String(b.name, sizeof b.name);
        b.parent = r.I32();
        if (out.version == kEmdVersion0303) {
            b.rotation.x = r.F32();
            b.rotation.y = r.F32();
            b.rotation.z = r.F32();
            b.rotation.w = r.F32();
            b.position.x = r.F32();
            b.position.y = r.F32();
            b.position.z = r.F32();
        }
        if (!r.Ok())
            return fail("bone: " + r.Reason());
    }

    uint64_t objects = 0;
    // Nine bytes is the least an object takes: a one-byte empty name, the vertex count and the
    // group count.
    if (!r.Count(objects, 9, "object count"))
        return fail(r.Reason());
    if (objects > uint64_t(kMaxEmdObjects))
        objects = kMaxEmdObjects;
    out.objects.resize(size_t(objects));
    for (EmdObject& o : out.objects)
        if (!ReadObject(r, o, weightBytes))
            return fail("object: " + r.Reason());
    return true;
}

// Works in two passes. The first numbers each distinct corner combination per source vertex. The
// second lays out render vertices grouped by source vertex, so a corner's index is that vertex's
// base plus its combination number. Parsing has already validated the indices, so they are used
// here unchecked.
bool WeldEmdObject(const EmdObject& object, WeldedObject& out, std::string* error)
{
    out.vertices.clear();
    out.groupIndices.assign(object.groups.size(), {});

    // Combination numbers per vertex in order of first appearance, then each vertex's base.
    std::unordered_map<CornerKey, uint32_t, CornerKeyHash> numbers;
    std::vector<CornerKey> order;
    std::vector<uint32_t> comboCount(object.vertices.size(), 0);
    std::vector<std::vector<uint32_t>> cornerCombo(object.groups.size());
    for (size_t gi = 0; gi < object.groups.size(); ++gi) {
        const EmdFaceGroup& g = object.groups[gi];
        size_t corners = g.vertexIndex.size();
        cornerCombo[gi].resize(corners);
        for (size_t k = 0; k < corners; ++k) {
            CornerKey key{g.vertexIndex[k], g.normalIndex[k], g.uvIndex[0].empty() ? -1 : g.uvIndex[0][k],
                          g.uvIndex[1].empty() ? -1 : g.uvIndex[1][k]};
            auto [it, added] = numbers.try_emplace(key, 0u);
            if (added) {
                // Combination numbers count up separately for each source vertex, in order of
                // first appearance across all groups.
                it->second = comboCount[size_t(key.vertex)]++;
                order.push_back(key);
            }
            cornerCombo[gi][k] = it->second;
        }
    }
    // The highest render index is order.size() - 1, so 65536 vertices still fit in uint16_t as
    // 0..65535.
    if (order.size() > kMaxRenderVertices) {
        if (error)
            *error = "object " + std::string(object.name) + " needs " + std::to_string(order.size()) +
                     " render vertices; 16-bit indices reach " + std::to_string(kMaxRenderVertices);
        out.groupIndices.clear();
        return false;
    }
    // Prefix sums over the per-vertex counts. With counts 2, 3, 1 the bases are 0, 2, 5, and
    // vertex 1's combinations land at 2..4.
    std::vector<uint32_t> base(object.vertices.size(), 0);
    uint32_t running = 0;
    for (size_t v = 0; v < object.vertices.size(); ++v) {
        base[v] = running;
        running += comboCount[v];
    }

    out.vertices.resize(order.size());
    for (const CornerKey& key : order) {
        const EmdVertex& src = object.vertices[size_t(key.vertex)];
        // numbers[key] always finds an entry here, because every key in order was inserted in the
        // first pass.
        VertexSkinned& dst = out.vertices[base[size_t(key.vertex)] + numbers[key]];
        dst.x = src.position.x;
        dst.y = src.position.y;
        dst.z = src.position.z;
        uint32_t packed = 0;
        for (int w = 0; w < 4; ++w) {
            bool present = uint32_t(w) < src.weightCount;
            dst.weights[w] = present ? src.weights[w].weight : 0.0f;
            // Bone indices are cut to their low byte and packed with weight 0's bone in the lowest
            // byte. Bones 3 and 7 with two weights pack to 0x0703.
            packed |= (present ? uint32_t(src.weights[w].bone) & 0xFFu : 0u) << (8 * w);
        }
        // A vertex without weights is bound wholly to bone 0.
        if (src.weightCount == 0) {
            dst.weights[0] = 1.0f;
            packed = 0;
        }
        dst.boneIndices = packed;
        Vector3 n;
        // A normal index of -1 leaves n at Vector3's default value.
        if (key.normal >= 0)
            n = object.normals[src.normalStart + uint32_t(key.normal)];
        dst.nx = n.x;
        dst.ny = n.y;
        dst.nz = n.z;
        dst.color = 0xFFFFFFFFu;
        Vector2 uv[2];
        const int32_t chosen[2] = {key.uv0, key.uv1};
        for (int c = 0; c < 2; ++c)
            if (chosen[c] >= 0)
                uv[c] = object.uvs[src.uvStart[c] + uint32_t(chosen[c])];
        dst.u0 = uv[0].x;
        dst.v0 = uv[0].y;
        dst.u1 = uv[1].x;
        dst.v1 = uv[1].y;
    }

    // Index lists keep the group's corner order, three per face.
    for (size_t gi = 0; gi < object.groups.size(); ++gi) {
        const EmdFaceGroup& g = object.groups[gi];
        std::vector<uint16_t>& indices = out.groupIndices[gi];
        indices.resize(g.vertexIndex.size());
        for (size_t k = 0; k < indices.size(); ++k)
            indices[k] = uint16_t(base[size_t(g.vertexIndex[k])] + cornerCombo[gi][k]);
    }
    return true;
}

} // namespace voxra
