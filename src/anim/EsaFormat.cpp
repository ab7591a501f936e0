// Reading and writing ".esa" clip files.
#include "anim/EsaFormat.h"
#include "core/Text.h"

#include <cstring>

namespace voxra {

namespace {

constexpr size_t kHeaderBytes = 18;
constexpr size_t kPositionKeyBytes = 16;
constexpr size_t kRotationKeyBytes = 20;
// Name terminator, parent and the two key counts: the least a track can take.
constexpr size_t kMinTrackBytes = 1 + 4 + 4 + 4;

// Bounds-checked little-endian reads; the first failure sticks.
class Reader {
public:
    Reader(const uint8_t* d, size_t n) : data(d), size(n) {}

    bool Ok() const { return ok; }
    size_t Remaining() const { return ok ? size - pos : 0; }
    const std::string& Reason() const { return reason; }

    bool Fail(const char* why)
    {
        if (ok)
            reason = why;
        ok = false;
        return false;
    }
    int32_t I32()
    {
        if (!ok || size - pos < 4) {
            Fail("truncated");
            return 0;
        }
        const uint8_t* b = data + pos;
        pos += 4;
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    uint16_t U16()
    {
        if (!ok || size - pos < 2) {
            Fail("truncated");
            return 0;
        }
        const uint8_t* b = data + pos;
        pos += 2;
        return uint16_t(b[0] | b[1] << 8);
    }
    float F32()
    {
        int32_t bits = I32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    bool Magic()
    {
        if (size < 4 || std::memcmp(data, "esa", 4) != 0)
            return Fail("not an ESA file");
        pos = 4;
        return true;
    }
    bool String(char* field, size_t fieldSize)
    {
        if (!ok)
            return false;
        const void* end = std::memchr(data + pos, 0, size - pos);
        if (!end)
            return Fail("unterminated string");
        size_t length = size_t(static_cast<const uint8_t*>(end) - (data + pos));
        std::string text(reinterpret_cast<const char*>(data + pos), length);
        CopyName(field, fieldSize, text.c_str());
        pos += length + 1;
        return true;
    }
    // Negative counts and counts whose items cannot fit in what is left are refused.
    bool Count(size_t& count, size_t itemBytes, const char* what)
    {
        int32_t n = I32();
        if (!ok)
            return false;
        if (n < 0 || uint64_t(n) * itemBytes > Remaining())
            return Fail(what);
        count = size_t(n);
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool ok = true;
    std::string reason;
};

void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(u >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutI32(out, bits);
}

} // namespace

bool ParseEsa(const uint8_t* data, size_t size, EsaClip& out, std::string* error)
{
    out = EsaClip{};
    Reader r(data, size);
    auto fail = [&](const char* why) {
        if (error)
            *error = r.Reason().empty() ? why : r.Reason();
        out = EsaClip{};
        return false;
    };
    if (!data || size < kHeaderBytes) {
        if (error)
            *error = data && size >= 4 && std::memcmp(data, "esa", 4) != 0 ? "not an ESA file" : "truncated";
        return false;
    }
    if (!r.Magic())
        return fail("not an ESA file");
    uint16_t version = r.U16();
    if (version != kEsaVersion) {
        r.Fail("unsupported version");
        return fail("unsupported version");
    }
    out.length = r.I32();
    out.interval = r.I32();
    size_t boneCount = 0;
    if (!r.Count(boneCount, kMinTrackBytes, "bone count does not fit the file"))
        return fail("bone count");
    out.tracks.resize(boneCount);
    for (EsaTrack& track : out.tracks) {
        r.String(track.name, sizeof track.name);
        track.parent = r.I32();
        size_t positions = 0;
        if (!r.Count(positions, kPositionKeyBytes, "position key count does not fit the file"))
            return fail("keys");
        track.positions.resize(positions);
        for (EsaPositionKey& k : track.positions) {
            k.time = r.I32();
            k.position.x = r.F32();
            k.position.y = r.F32();
            k.position.z = r.F32();
        }
        size_t rotations = 0;
        if (!r.Count(rotations, kRotationKeyBytes, "rotation key count does not fit the file"))
            return fail("keys");
        track.rotations.resize(rotations);
        for (EsaRotationKey& k : track.rotations) {
            k.time = r.I32();
            k.rotation.x = r.F32();
            k.rotation.y = r.F32();
            k.rotation.z = r.F32();
            k.rotation.w = r.F32();
        }
        if (!r.Ok())
            return fail("truncated");
    }
    return r.Ok() || fail("truncated");
}

std::vector<uint8_t> WriteEsa(const EsaClip& clip)
{
    std::vector<uint8_t> out = {'e', 's', 'a', 0, uint8_t(kEsaVersion & 0xFF), uint8_t(kEsaVersion >> 8)};
    PutI32(out, clip.length);
    PutI32(out, clip.interval);
    PutI32(out, int32_t(clip.tracks.size()));
    for (const EsaTrack& t : clip.tracks) {
        out.insert(out.end(), t.name, t.name + std::strlen(t.name) + 1);
        PutI32(out, t.parent);
        PutI32(out, int32_t(t.positions.size()));
        for (const EsaPositionKey& k : t.positions) {
            PutI32(out, k.time);
            PutF32(out, k.position.x);
            PutF32(out, k.position.y);
            PutF32(out, k.position.z);
        }
        PutI32(out, int32_t(t.rotations.size()));
        for (const EsaRotationKey& k : t.rotations) {
            PutI32(out, k.time);
            PutF32(out, k.rotation.x);
            PutF32(out, k.rotation.y);
            PutF32(out, k.rotation.z);
            PutF32(out, k.rotation.w);
        }
    }
    return out;
}

} // namespace voxra
