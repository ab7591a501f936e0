// Reading and writing ".esa" clip files.
#include "anim/EsaFormat.h"
#include "core/ByteReader.h"

#include <cstring>

namespace voxra {

namespace {

constexpr size_t kHeaderBytes = 18;
// A position key is a time and three floats, 4 + 3 × 4 = 16 bytes; a rotation key adds a fourth
// float for 20. Count uses these as the least a key can take.
constexpr size_t kPositionKeyBytes = 16;
constexpr size_t kRotationKeyBytes = 20;
// Name terminator, parent and the two key counts: the least a track can take.
constexpr size_t kMinTrackBytes = 1 + 4 + 4 + 4;

// The clip's reads, with its magic on top of the shared ones.
class Reader : public ByteReader {
public:
    using ByteReader::ByteReader;
    // The four bytes read are compared with "esa" including its terminating NUL, so the fourth
    // byte of the file must be zero.
    bool Magic()
    {
        char magic[4] = {};
        if (!Bytes(magic, 4) || std::memcmp(magic, "esa", 4) != 0)
            return Fail("not an ESA file");
        return true;
    }
};

// Writes the low byte first, so the output is little-endian whatever the host's byte order.
void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(u >> (8 * i)));
}

// The float's bits are copied unchanged and written as an integer, so NaN and infinite values pass
// through as they are.
void PutF32(std::vector<uint8_t>& out, float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    PutI32(out, bits);
}

} // namespace

bool ParseEsa(const uint8_t* data, size_t size, EsaClip& out, std::string* error)
{
    // Cleared first, so a caller that ignores the result never sees a partly read clip from an
    // earlier call.
    out = EsaClip{};
    Reader r(data, size);
    auto fail = [&](const char* why) {
        // Prefers the reason the reader recorded over the short one passed in.
        if (error)
            *error = r.Reason().empty() ? why : r.Reason();
        out = EsaClip{};
        return false;
    };
    // Below 18 bytes: "not an ESA file" when at least four bytes are there and they are not the
    // magic, otherwise "truncated".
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
    // A bone needs at least 13 bytes, so a count the remaining bytes cannot hold is refused before
    // resize allocates anything.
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
        // Checked after each track, so a short file stops at the first track that runs out.
        if (!r.Ok())
            return fail("truncated");
    }
    return r.Ok() || fail("truncated");
}

std::vector<uint8_t> WriteEsa(const EsaClip& clip)
{
    // Magic with its NUL, then the version with its low byte first, as the reader's U16 expects.
    std::vector<uint8_t> out = {'e', 's', 'a', 0, uint8_t(kEsaVersion & 0xFF), uint8_t(kEsaVersion >> 8)};
    PutI32(out, clip.length);
    PutI32(out, clip.interval);
    PutI32(out, int32_t(clip.tracks.size()));
    for (const EsaTrack& t : clip.tracks) {
        // The name is written with its NUL, the terminator byte that kMinTrackBytes counts.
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
