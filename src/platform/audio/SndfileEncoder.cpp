// Encoding our generated sounds with libsndfile into memory, through the same virtual I/O as
// decoding, so the tool writes its files with the project's own replace-when-complete helper.
#include "platform/audio/AudioDevice.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace voxra::platform {
namespace {

// Writes land in the caller's vector through this pointer. pos may move past the end; the next
// write then resizes, which fills the gap with zero bytes.
struct GrowingFile {
    std::vector<uint8_t>* bytes;
    sf_count_t pos = 0;
};

sf_count_t OutLength(void* user) { return static_cast<sf_count_t>(static_cast<GrowingFile*>(user)->bytes->size()); }

// Unlike the decoder's seek, a position at or beyond the current end is allowed, so later writes
// can extend the file. Only negative targets fail.
sf_count_t OutSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<GrowingFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes->size());
    sf_count_t base = whence == SEEK_CUR ? f->pos : (whence == SEEK_END ? size : 0);
    if (base + offset < 0)
        return -1;
    f->pos = base + offset;
    return f->pos;
}

sf_count_t OutRead(void* ptr, sf_count_t count, void* user)
{
    auto* f = static_cast<GrowingFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes->size());
    if (count <= 0 || f->pos >= size)
        return 0;
    sf_count_t n = std::min(count, size - f->pos);
    std::memcpy(ptr, f->bytes->data() + f->pos, static_cast<size_t>(n));
    f->pos += n;
    return n;
}

// Grows the vector to pos + count when needed and then copies in place, so a write after seeking
// back overwrites bytes without growing. Example: size 44, pos 44, count 8 grows the vector to 52.
sf_count_t OutWrite(const void* ptr, sf_count_t count, void* user)
{
    auto* f = static_cast<GrowingFile*>(user);
    if (count <= 0)
        return 0;
    size_t end = static_cast<size_t>(f->pos + count);
    if (f->bytes->size() < end)
        f->bytes->resize(end);
    std::memcpy(f->bytes->data() + f->pos, ptr, static_cast<size_t>(count));
    f->pos += count;
    return count;
}

sf_count_t OutTell(void* user) { return static_cast<GrowingFile*>(user)->pos; }

} // namespace

// interleaved holds frames * channels floats. out is cleared first; after a failure it may still
// hold the bytes libsndfile wrote before failing.
bool EncodeSoundFile(const std::vector<float>& interleaved, int channels, int rate, SoundFileKind kind, double quality,
                     std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    // Example: 3 floats with 2 channels are refused, because they do not divide into whole frames.
    if (channels < 1 || rate < 1 || interleaved.size() % static_cast<size_t>(channels) != 0) {
        error = "bad channel count, rate or sample count";
        return false;
    }
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    // Any kind other than Wav16 is encoded as Ogg Vorbis.
    info.format = kind == SoundFileKind::Wav16 ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    SF_VIRTUAL_IO io = {OutLength, OutSeek, OutRead, OutWrite, OutTell};
    GrowingFile file{&out};
    SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!sf) {
        error = sf_strerror(nullptr);
        return false;
    }
    // The quality is clamped into 0..1 and set before any sample is written; it is not set for
    // WAV.
    if (kind == SoundFileKind::OggVorbis) {
        double q = std::clamp(quality, 0.0, 1.0);
        sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &q, sizeof(q));
    }
    sf_count_t frames = static_cast<sf_count_t>(interleaved.size() / static_cast<size_t>(channels));
    sf_count_t written = sf_writef_float(sf, interleaved.data(), frames);
    bool ok = written == frames;
    if (!ok)
        error = sf_strerror(sf);
    // Closing finishes the file, so out is complete only after sf_close. A close failure turns an
    // otherwise good write into a failure, while an earlier write error keeps its own message.
    if (sf_close(sf) != 0 && ok) {
        error = "closing the encoder failed";
        ok = false;
    }
    return ok;
}

} // namespace voxra::platform
