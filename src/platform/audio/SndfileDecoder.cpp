// Sound files decoded by libsndfile straight from memory through its virtual I/O, so archive
// bytes never pass through a temporary file. Samples come out as floats and are folded to the
// channel count the device takes, then cut to 16 bits.
#include "platform/audio/AudioDevice.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace voxra::platform {
namespace {

// Open refuses any header whose rate falls outside 1..kMaxRate or whose channel count falls
// outside 1..kMaxChannels, before any frame is read.
constexpr int kMaxRate = 384000;
constexpr int kMaxChannels = 64;

// The whole file in memory plus a read cursor; libsndfile reaches it only through the callbacks
// below, with this struct as the user pointer.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size()); }

// Targets stay within 0..size: a seek before the start or past the end returns -1 and leaves pos
// unchanged. Any whence other than SEEK_CUR or SEEK_END counts from 0. Example: size 100, pos 40,
// SEEK_CUR +70 gives 110 and is refused.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    sf_count_t base = whence == SEEK_CUR ? f->pos : (whence == SEEK_END ? size : 0);
    sf_count_t target = base + offset;
    if (target < 0 || target > size)
        return -1;
    f->pos = target;
    return f->pos;
}

// Copies at most the bytes left after pos and returns the count, or 0 at or past the end, which
// libsndfile takes as end of file. Example: size 100, pos 90, count 32 copies 10.
sf_count_t MemRead(void* ptr, sf_count_t count, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    sf_count_t size = static_cast<sf_count_t>(f->bytes.size());
    if (count <= 0 || f->pos >= size)
        return 0;
    sf_count_t n = std::min(count, size - f->pos);
    std::copy_n(f->bytes.data() + f->pos, n, static_cast<uint8_t*>(ptr));
    f->pos += n;
    return n;
}

// The memory file is opened for reading only, so every write reports zero bytes.
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemTell(void* user) { return static_cast<MemoryFile*>(user)->pos; }

SF_VIRTUAL_IO kMemoryIo = {MemLength, MemSeek, MemRead, MemWrite, MemTell};

// Only NaN fails v == v, and it becomes silence. Other values are scaled by 32767, clamped and
// rounded to nearest. Example: 1.5 clamps to 32767, while -1.0 gives -32767, so -32768 appears
// only below -1.
int16_t ToPcm16(float v)
{
    if (!(v == v))
        return 0;
    float s = v * 32767.0f;
    s = std::clamp(s, -32768.0f, 32767.0f);
    return static_cast<int16_t>(std::lrint(s));
}

} // namespace

// Holds the bytes and the libsndfile handle together in one heap object. The callbacks read
// through the address of file, so it must stay in place for as long as sf is open.
struct AudioDecoder::Impl {
    MemoryFile file;
    SNDFILE* sf = nullptr;
    ~Impl()
    {
        if (sf)
            sf_close(sf);
    }
};

AudioDecoder::~AudioDecoder() = default;

// The bytes move into the decoder before sf_open_virtual, so the callbacks read storage that does
// not move. On each failure the partly built decoder is destroyed as the function returns, and
// Impl's destructor closes any open handle.
std::unique_ptr<AudioDecoder> AudioDecoder::Open(std::vector<uint8_t> bytes, bool mono, std::string& error)
{
    error.clear();
    if (bytes.empty()) {
        error = "the file is empty";
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> d(new AudioDecoder);
    d->impl = std::make_unique<Impl>();
    d->impl->file.bytes = std::move(bytes);
    SF_INFO info{};
    d->impl->sf = sf_open_virtual(&kMemoryIo, SFM_READ, &info, &d->impl->file);
    if (!d->impl->sf) {
        // With a null handle, sf_strerror reports the most recent open failure.
        error = std::string("not a sound file libsndfile reads (") + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    if (info.channels < 1 || info.channels > kMaxChannels) {
        error = "unsupported channel count " + std::to_string(info.channels);
        return nullptr;
    }
    if (info.samplerate < 1 || info.samplerate > kMaxRate) {
        error = "unsupported sample rate " + std::to_string(info.samplerate);
        return nullptr;
    }
    d->fileChannels = info.channels;
    // Output is mono when asked for or when the file is mono; otherwise it is stereo, even for
    // files with more than two channels.
    d->outChannels = mono || info.channels == 1 ? 1 : 2;
    d->rate = info.samplerate;
    // An unknown or unbounded length is recorded as 0 frames.
    d->declaredFrames = info.frames < 0 || info.frames == SF_COUNT_MAX ? 0 : static_cast<int64_t>(info.frames);
    return d;
}

// Decodes up to `frames` frames into out, which must hold frames * outChannels samples, 1024 file
// frames at a time. Returns the number of frames written; a short count means the stream ended,
// and -1 comes only from an error before any frame was decoded.
int64_t AudioDecoder::Read(int16_t* out, int64_t frames)
{
    int64_t done = 0;
    constexpr int64_t kChunk = 1024;
    scratch.resize(static_cast<size_t>(kChunk * fileChannels));
    while (done < frames) {
        int64_t want = std::min(kChunk, frames - done);
        sf_count_t got = sf_readf_float(impl->sf, scratch.data(), want);
        // An error after some frames still returns those frames, so decoded audio is not lost;
        // with no error set, a zero read is the end of the data.
        if (got <= 0) {
            if (sf_error(impl->sf) != SF_ERR_NO_ERROR)
                return done > 0 ? done : -1;
            break;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            const float* in = scratch.data() + i * fileChannels;
            int16_t* o = out + (done + i) * outChannels;
            if (outChannels == 1) {
                float sum = 0.0f;
                for (int c = 0; c < fileChannels; ++c)
                    sum += in[c];
                // Mono is the average of all channels. Example: stereo 0.6 and 0.2 average to 0.4,
                // which becomes 13107.
                o[0] = ToPcm16(sum / static_cast<float>(fileChannels));
            } else if (fileChannels == 2) {
                o[0] = ToPcm16(in[0]);
                o[1] = ToPcm16(in[1]);
            } else {
                // More than two channels: even ones to the left, odd ones to the right.
                float l = 0.0f, r = 0.0f;
                int nl = 0, nr = 0;
                for (int c = 0; c < fileChannels; ++c) {
                    if (c % 2 == 0) {
                        l += in[c];
                        ++nl;
                    } else {
                        r += in[c];
                        ++nr;
                    }
                }
                // Here fileChannels is at least 3, so both nl and nr are at least 1. Example: 6
                // channels average 0,2,4 into left and 1,3,5 into right, while 3 channels average
                // two into left and one into right.
                o[0] = ToPcm16(l / static_cast<float>(nl));
                o[1] = ToPcm16(r / static_cast<float>(nr));
            }
        }
        done += got;
        // A short read means the file ended inside this chunk, so no further call is made.
        if (got < want)
            break;
    }
    return done;
}

bool AudioDecoder::Rewind() { return Seek(0); }

// The position is counted in file frames, and the next Read continues from there; the result is
// true when libsndfile accepted it.
bool AudioDecoder::Seek(int64_t frame)
{
    return sf_seek(impl->sf, static_cast<sf_count_t>(frame), SEEK_SET) >= 0;
}

bool AudioDecoder::Truncated() const
{
    // libsndfile reads what is there and notes the shortfall only in its log: "data : <size>
    // (should be <size>)" for a WAV, a missing end-of-stream flag for an OGG.
    std::string log(4096, '\0');
    sf_command(impl->sf, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    // The log ends at the first NUL inside the buffer; cutting there keeps the trailing zeros out
    // of the searches.
    log.resize(std::strlen(log.c_str()));
    size_t data = log.find("\ndata : ");
    if (data != std::string::npos) {
        // When the data line is the last one, end is npos and substr takes the rest of the log.
        size_t end = log.find('\n', data + 1);
        if (log.substr(data, end - data).find("should be") != std::string::npos)
            return true;
    }
    return log.find("File ended unexpectedly") != std::string::npos;
}

} // namespace voxra::platform
