// EMD files from code, and the marker shapes.
#include "render/EmdWriter.h"
#include "core/Text.h"
#include "render/ResourcePath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace voxra {

namespace {

// Appends values little-endian, low byte first, to the growing byte vector.
class Out {
public:
    std::vector<uint8_t> bytes;
    void U16(uint16_t v)
    {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void I32(int32_t v)
    {
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(u >> (8 * i)));
    }
    void F32(float f)
    {
        int32_t bits;
        // The float's bit pattern is copied into an int and written as one, so the reader's F32
        // gets the same bits back.
        std::memcpy(&bits, &f, sizeof bits);
        I32(bits);
    }
    void String(const char* s)
    {
        // A null name writes only the terminator, the same bytes as an empty string.
        for (; s && *s; ++s)
            bytes.push_back(uint8_t(*s));
        bytes.push_back(0);
    }
};

// longEntries is set for version 0x0300. Each entry is then the bone, the weight and three zero
// floats, 20 bytes, matching what ParseEmd skips for that version.
void WriteWeights(Out& out, const std::vector<EmdWeight>& weights, bool longEntries)
{
    for (const EmdWeight& w : weights) {
        out.I32(w.bone);
        out.F32(w.weight);
        if (longEntries)
            for (int i = 0; i < 3; ++i)
                out.F32(0.0f);
    }
}

} // namespace

// Emits fields in exactly the order ParseEmd reads them. The face count written is
// vertexIndex.size() / 3, and the reader expects normalIndex and every channel list to hold three
// entries per face as well.
std::vector<uint8_t> WriteEmd(const EmdDocument& doc)
{
    Out out;
    out.bytes = {'e', 'm', 'd', 0};
    out.U16(doc.version);
    // The material count is a 16-bit header field, unlike the 32-bit counts that follow.
    out.U16(uint16_t(doc.materials.size()));
    out.U16(0);
    for (const EmdMaterial& m : doc.materials) {
        for (float v : m.ambient)
            out.F32(v);
        for (float v : m.diffuse)
            out.F32(v);
        for (float v : m.specular)
            out.F32(v);
        out.F32(m.unused);
        out.I32(m.tileU);
        out.I32(m.tileV);
        out.String(m.texture);
        out.String(m.secondTexture);
    }
    bool v0303 = doc.version == kEmdVersion0303;
    out.I32(int32_t(doc.bones.size()));
    for (const EmdBone& b : doc.bones) {
        out.String(b.name);
        out.I32(b.parent);
        if (v0303) {
            out.F32(b.rotation.x);
            out.F32(b.rotation.y);
            out.F32(b.rotation.z);
            out.F32(b.rotation.w);
            out.F32(b.position.x);
            out.F32(b.position.y);
            out.F32(b.position.z);
        }
    }
    out.I32(int32_t(doc.objects.size()));
    for (const EmdWriteObject& o : doc.objects) {
        out.String(o.name.c_str());
        out.I32(int32_t(o.vertices.size()));
        for (const EmdWriteVertex& v : o.vertices) {
            out.F32(v.position.x);
            out.F32(v.position.y);
            out.F32(v.position.z);
            out.I32(int32_t(v.weights.size()));
            WriteWeights(out, v.weights, !v0303);
            out.I32(int32_t(v.normals.size()));
            for (const Vector3& n : v.normals) {
                out.F32(n.x);
                out.F32(n.y);
                out.F32(n.z);
                // The weights are written again after each normal, matching the copy ParseEmd
                // skips.
                WriteWeights(out, v.weights, !v0303);
            }
            out.I32(int32_t(v.channels.size()));
            for (const auto& channel : v.channels) {
                out.I32(int32_t(channel.size()));
                for (const Vector2& uv : channel) {
                    out.F32(uv.x);
                    out.F32(uv.y);
                }
            }
        }
        out.I32(int32_t(o.groups.size()));
        for (const EmdWriteGroup& g : o.groups) {
            out.I32(g.material);
            out.I32(int32_t(g.vertexIndex.size() / 3));
            for (int32_t i : g.vertexIndex)
                out.I32(i);
            for (int32_t i : g.normalIndex)
                out.I32(i);
            out.I32(int32_t(g.channelIndex.size()));
            for (const auto& channel : g.channelIndex)
                for (int32_t i : channel)
                    out.I32(i);
        }
    }
    return out.bytes;
}

// The result of fclose is checked as well, since buffered bytes may only fail to reach the file
// when it closes.
bool WriteEmdFile(const std::string& path, const EmdDocument& doc)
{
    std::vector<uint8_t> bytes = WriteEmd(doc);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Full white ambient and diffuse with no specular, wrapping in both directions. A null texture
// name is stored as an empty one.
EmdMaterial MakeEmdMaterial(const char* texture, const char* secondTexture)
{
    EmdMaterial m;
    for (int c = 0; c < 3; ++c) {
        m.ambient[c] = 1.0f;
        m.diffuse[c] = 1.0f;
        m.specular[c] = 0.0f;
    }
    m.unused = 0.1f;
    m.tileU = m.tileV = 1;
    CopyName(m.texture, texture ? texture : "");
    CopyName(m.secondTexture, secondTexture ? secondTexture : "");
    return m;
}

// Builds a one-object document whose quad is centred on the origin in the z = 0 plane, with each
// of its four vertices holding one normal and one coordinate.
EmdDocument MakeQuadEmd(float width, float height, const char* texture)
{
    EmdDocument doc;
    doc.materials.push_back(MakeEmdMaterial(texture));
    EmdWriteObject o;
    o.name = "Quad";
    float hw = width / 2.0f, hh = height / 2.0f;
    // Top left, top right, bottom left, bottom right; v runs down the picture.
    const Vector3 p[4] = {{-hw, hh, 0}, {hw, hh, 0}, {-hw, -hh, 0}, {hw, -hh, 0}};
    const Vector2 uv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EmdWriteVertex v;
        v.position = p[i];
        v.normals = {{0, 0, -1}};
        v.channels = {{uv[i]}};
        o.vertices.push_back(v);
    }
    EmdWriteGroup g;
    g.material = 0;
    // Triangles are top-left, top-right, bottom-left, then bottom-left, top-right, bottom-right.
    // All normal and coordinate indices are 0 because every vertex has only one of each.
    g.vertexIndex = {0, 1, 2, 2, 1, 3};
    g.normalIndex = {0, 0, 0, 0, 0, 0};
    g.channelIndex = {{0, 0, 0, 0, 0, 0}};
    o.groups.push_back(g);
    doc.objects.push_back(o);
    return doc;
}

// Builds a one-object document: a box of the given size centred on the origin. Every face shares
// the eight corners and picks the normal and coordinate variants it needs. Welding therefore
// splits each corner into its three faces' combinations, 24 render vertices and 36 indices.
EmdDocument MakeBoxEmd(float sx, float sy, float sz, const char* texture)
{
    EmdDocument doc;
    doc.materials.push_back(MakeEmdMaterial(texture));
    EmdWriteObject o;
    o.name = "Box";
    // Corner i has bit 0 = +x, bit 1 = +y, bit 2 = +z. Each corner lists the normals of its
    // three faces as variants, in the order -x/+x, -y/+y, -z/+z.
    for (int i = 0; i < 8; ++i) {
        EmdWriteVertex v;
        float x = (i & 1) ? 0.5f : -0.5f, y = (i & 2) ? 0.5f : -0.5f, z = (i & 4) ? 0.5f : -0.5f;
        v.position = {x * sx, y * sy, z * sz};
        v.normals = {{x > 0 ? 1.0f : -1.0f, 0, 0}, {0, y > 0 ? 1.0f : -1.0f, 0}, {0, 0, z > 0 ? 1.0f : -1.0f}};
        v.channels = {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
        o.vertices.push_back(v);
    }
    struct Face {
        int corners[4]; // top left, top right, bottom left, bottom right seen from outside
        int normal;     // variant: 0 = x, 1 = y, 2 = z
    };
    const Face faces[6] = {
        {{6, 2, 4, 0}, 0}, // -x
        {{3, 7, 1, 5}, 0}, // +x
        {{0, 1, 4, 5}, 1}, // -y
        {{6, 7, 2, 3}, 1}, // +y
        {{2, 3, 0, 1}, 2}, // -z
        {{7, 6, 5, 4}, 2}, // +z
    };
    EmdWriteGroup g;
    g.material = 0;
    g.channelIndex.resize(1);
    for (const Face& f : faces) {
        // Same split as the quad: order positions 0..3 are top left, top right, bottom left,
        // bottom right.
        const int order[6] = {0, 1, 2, 2, 1, 3};
        for (int k : order) {
            g.vertexIndex.push_back(f.corners[k]);
            g.normalIndex.push_back(f.normal);
            // The corner's place in the face picks the coordinate variant, so position 3 (bottom
            // right) gets (1, 1).
            g.channelIndex[0].push_back(k);
        }
    }
    o.groups.push_back(g);
    doc.objects.push_back(o);
    return doc;
}

// Builds a one-object document: a sphere of (bands + 1) × (sectors + 1) vertices and bands ×
// sectors × 2 triangles. The minimum, 2 bands and 3 sectors, gives 12 vertices and 12 triangles.
EmdDocument MakeSphereEmd(float radius, int bands, int sectors, const char* texture)
{
    if (bands < 2)
        bands = 2;
    if (sectors < 3)
        sectors = 3;
    EmdDocument doc;
    doc.materials.push_back(MakeEmdMaterial(texture));
    EmdWriteObject o;
    o.name = "Sphere";
    const float pi = 3.14159265f;
    // (bands + 1) rings of (sectors + 1) vertices; the seam column repeats with u = 1.
    for (int b = 0; b <= bands; ++b) {
        // Latitude runs from -π/2 at band 0 up to π/2 at the last band.
        float lat = -pi / 2.0f + pi * float(b) / float(bands);
        for (int s = 0; s <= sectors; ++s) {
            float lon = 2.0f * pi * float(s) / float(sectors);
            Vector3 n{std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon)};
            EmdWriteVertex v;
            v.position = n * radius;
            v.normals = {n};
            // v is 1 at the bottom ring and 0 at the top.
            v.channels = {{{float(s) / float(sectors), 1.0f - float(b) / float(bands)}}};
            o.vertices.push_back(v);
        }
    }
    EmdWriteGroup g;
    g.material = 0;
    g.channelIndex.resize(1);
    // Maps a ring and column to a vertex index. With 3 sectors, ring 1 column 2 is 1 × 4 + 2 = 6.
    auto at = [&](int b, int s) { return b * (sectors + 1) + s; };
    for (int b = 0; b < bands; ++b)
        for (int s = 0; s < sectors; ++s) {
            // Two triangles per cell joining ring b + 1 to ring b. Each vertex has one normal and
            // one coordinate, so their indices are always 0.
            const int quad[6] = {at(b + 1, s), at(b + 1, s + 1), at(b, s), at(b, s), at(b + 1, s + 1), at(b, s + 1)};
            for (int v : quad) {
                g.vertexIndex.push_back(v);
                g.normalIndex.push_back(0);
                g.channelIndex[0].push_back(0);
            }
        }
    o.groups.push_back(g);
    doc.objects.push_back(o);
    return doc;
}

} // namespace voxra
