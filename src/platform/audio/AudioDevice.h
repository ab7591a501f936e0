// Audio output and decoding, standing in for the sound library: an output device with buffers,
// sources and one listener (OpenAL Soft, or a silent twin when there is no device), and a
// decoder that reads sound files from memory (libsndfile). Nothing above this folder sees either
// library's headers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace voxra::platform {

// Handles of the device; 0 is none.
using AudioBuffer = uint32_t;
using AudioSource = uint32_t;

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // True for the silent twin: nothing is played and every handle it gives is 0.
    virtual bool IsSilent() const = 0;
    // The device's name, for the log.
    virtual const std::string& Name() const = 0;

    // 16-bit interleaved PCM, 1 or 2 channels. CreateBuffer gives 0 on failure; FillBuffer
    // replaces the contents of a buffer no source holds.
    virtual AudioBuffer CreateBuffer() = 0;
    virtual bool FillBuffer(AudioBuffer buffer, const int16_t* pcm, size_t frames, int channels, int rate) = 0;
    virtual void DeleteBuffer(AudioBuffer buffer) = 0;

    virtual AudioSource CreateSource() = 0;
    // Stops the source and lets go of its buffers first.
    virtual void DeleteSource(AudioSource source) = 0;
    // A whole buffer played by the source (0 detaches).
    virtual void SetSourceBuffer(AudioSource source, AudioBuffer buffer) = 0;
    virtual void QueueBuffers(AudioSource source, const AudioBuffer* buffers, int count) = 0;
    // Takes back the buffers the source has finished; returns how many were written to `out`.
    virtual int UnqueueProcessed(AudioSource source, AudioBuffer* out, int max) = 0;
    // Buffers still queued, played or not.
    virtual int QueuedCount(AudioSource source) = 0;
    virtual void Play(AudioSource source) = 0;
    // Stops; every queued buffer becomes processed.
    virtual void Stop(AudioSource source) = 0;
    virtual bool IsPlaying(AudioSource source) = 0;
    virtual void SetLooping(AudioSource source, bool loop) = 0;
    // Linear amplitude factor.
    virtual void SetGain(AudioSource source, float gain) = 0;
    virtual void SetPitch(AudioSource source, float pitch) = 0;
    // A source not placed in space, panned from -1 (left) to 1 (right). `channels` is the
    // channel count of what it plays: a stereo source pans by turning both channels.
    virtual void SetPan(AudioSource source, float pan, int channels) = 0;
    // A source placed in space, in the device's coordinates (right-handed: x right, y up, the
    // listener looking along -z). Relative positions are taken from the listener.
    virtual void SetPlacement(AudioSource source, bool relative, const float position[3], const float velocity[3]) = 0;
    // Moves a source already placed, keeping how it is placed.
    virtual void SetPosition(AudioSource source, const float position[3], const float velocity[3]) = 0;
    // Inverse-distance roll-off: full gain within `reference`, no further fall beyond `maximum`.
    virtual void SetDistances(AudioSource source, float reference, float maximum) = 0;
    // Sound cone in degrees; outside the outer angle the gain is `outerGain`.
    virtual void SetCone(AudioSource source, float innerAngle, float outerAngle, float outerGain) = 0;

    virtual void SetListenerGain(float gain) = 0;
    virtual void SetRolloffScale(float factor) = 0;

    // Loopback devices only: mixes the next `frames` stereo frames into `out` (interleaved
    // left, right) and returns true; other devices return false and leave `out` alone.
    virtual bool Render(float* out, size_t frames) { return false; }
};

// The system's default output. On failure, with no device, or when OpenAL Soft is told to use
// its null driver, the silent twin, and `why` says why (empty for a real device).
std::unique_ptr<AudioDevice> OpenAudioDevice(std::string& why);
// A device that mixes into memory on request (stereo, 32-bit float, `rate` Hz, no HRTF), so
// tests hear exactly what would be played. Null when OpenAL Soft lacks loopback support.
std::unique_ptr<AudioDevice> OpenLoopbackAudioDevice(int rate, std::string& why);
std::unique_ptr<AudioDevice> CreateSilentAudioDevice();

// A sound file read from memory: WAV, OGG/Vorbis, FLAC, MP3 and what else libsndfile reads.
// Output is 16-bit interleaved PCM with 1 channel (mono, for sound placed in space) or the
// file's channels folded to at most 2.
class AudioDecoder {
public:
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    // Takes the bytes. Null, with `error` saying why (one line, without the file's name), when
    // they hold no sound libsndfile can read or a sound outside 1 to 384 000 Hz.
    static std::unique_ptr<AudioDecoder> Open(std::vector<uint8_t> bytes, bool mono, std::string& error);

    int Channels() const { return outChannels; }
    int Rate() const { return rate; }
    // Frames the file declares (0 when it does not say); a damaged file may hold fewer.
    int64_t DeclaredFrames() const { return declaredFrames; }
    // True when the file ends before its own headers say it does: a WAV whose data chunk is cut
    // short, an OGG without its end-of-stream page.
    bool Truncated() const;
    // Up to `frames` frames into `out` (frames × Channels() values). Returns the frames read:
    // 0 at the end, -1 when the data is damaged.
    int64_t Read(int16_t* out, int64_t frames);
    bool Rewind();
    // Moves to a frame; false when the file cannot seek there.
    bool Seek(int64_t frame);

private:
    AudioDecoder() = default;
    struct Impl;
    std::unique_ptr<Impl> impl;
    int fileChannels = 0;
    int outChannels = 0;
    int rate = 0;
    int64_t declaredFrames = 0;
    std::vector<float> scratch;
};

// Sound files written for our own data: WAV (16-bit PCM) or OGG/Vorbis at a quality from 0 to
// 1, from interleaved floats in -1..1. False, with `error` saying why, when libsndfile refuses.
enum class SoundFileKind { Wav16, OggVorbis };
bool EncodeSoundFile(const std::vector<float>& interleaved, int channels, int rate, SoundFileKind kind, double quality,
                     std::vector<uint8_t>& out, std::string& error);

} // namespace voxra::platform
