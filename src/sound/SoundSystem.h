// The process's one owner of audio: a table of samples (short sounds decoded whole, one channel
// each, optionally placed in space) and a table of streams (music decoded while it plays), both
// reached through indices that stay valid for the life of the process. Streams are decoded ahead
// by one worker thread; the main loop's Update hands decoded blocks to the device and runs the
// end-of-stream callbacks, so no frame waits on a decoder and no callback runs off the main thread.
#pragma once
#include "platform/audio/AudioDevice.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace voxra {

namespace platform {
class Window;
}

// Load flags.
constexpr int kSoundLoop = 4;
constexpr int kSound3D = 8;
// Stream callback type: the stream reached its end.
constexpr int kStreamSyncEnd = 2;

// Called on the main thread from Update when a stream ends.
using StreamEndProc = void (*)(int stream, void* user);

class SoundSystem {
public:
    static constexpr size_t kNameSize = 128;
    // Frames per streaming block and how many blocks are queued on the device and decoded ahead.
    static constexpr int kBlockFrames = 4096;
    static constexpr int kQueuedBlocks = 4;
    static constexpr int kDecodedAhead = 4;
    // A sample longer than this (about three minutes at 44.1 kHz) is refused: samples are effects.
    static constexpr int64_t kMaxSampleFrames = int64_t(1) << 23;

    SoundSystem();
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Opens the default output device. Without one the system stays unavailable and the log
    // gets one line saying so; the window is not needed by this back end.
    void Init(platform::Window* window);
    // The same on a given device (tests hand in a loopback device).
    void InitWithDevice(std::unique_ptr<platform::AudioDevice> device);
    // Stops and frees everything, closes the device. The tables are emptied.
    void Unload();
    bool IsAvailable() const { return available; }

    // Once per frame on the main thread: refills the streams' device queues from decoded blocks,
    // restarts a stream that ran dry, and calls the end callback of each stream that finished.
    void Update();

    // 0 to 100; other values are clamped. The master volume is the listener's gain, never the
    // system mixer's.
    void SetMasterVolume(int volume);
    void SetStreamVolume(int volume);
    void SetSampleVolume(int volume);
    int GetMasterVolume() const { return masterVolume; }
    int GetStreamVolume() const { return streamVolume; }
    int GetSampleVolume() const { return sampleVolume; }

    // Reads the file from the Data folder or, with useArchive, from the media archive. −1 when
    // unavailable, missing, outside Data or damaged (with a log line for a damaged file). Every
    // call appends an entry.
    int LoadSample(const char* name, int flags);
    // Does nothing while the sample's channel plays.
    void PlaySample(int index, bool loop);
    void StopSample(int index);
    // The sample's defaults, taken by its channel at each play: frequency 100–100 000 Hz,
    // volume 0–100, pan −100…100; −1 (or any value outside the range) leaves one unchanged.
    void SetSampleInfo(int index, int frequency, int volume, int pan);
    // The same for the channel playing now.
    void SetSampleChannel(int index, int frequency, int volume, int pan);
    // Distances in the caller's units; angles in degrees 0–360; outside volume 0–100; −1 (or a
    // negative distance) leaves a value unchanged.
    void SetSample3D(int index, float minDistance, float maxDistance, int insideAngle, int outsideAngle,
                     int outsideVolume);
    // Left-handed coordinates as the renderer's view space: x right, y up, z ahead.
    void SetSamplePosition(int index, float x, float y, float z, float vx, float vy, float vz);
    // Frees the sample's data and channel and sets `index` to −1; the entry stays. Safe to
    // repeat, and on an index already −1.
    void FreeSample(int& index);

    // As LoadSample; on disk a name already loaded gives the same index whatever its flags.
    int LoadStream(const char* name, int flags);
    // Plays from the start.
    void PlayStream(int index, bool loop);
    void StopStream(int index);
    void SetStreamAttributes(int index, int frequency, int volume, int pan);
    // One callback per stream (a later one replaces it); null clears it. Only kStreamSyncEnd.
    void SetStreamEndCallback(int index, int type, StreamEndProc proc, void* user);
    // Clears the callback when it still belongs to `user`.
    void ClearStreamEndCallback(int index, void* user);

    bool useArchive = false;

    // The tables as they are, for the export of a scene's files and for tests.
    int SampleCount() const { return static_cast<int>(samples.size()); }
    int StreamCount() const { return static_cast<int>(streams.size()); }
    const char* SampleName(int index) const;
    const char* StreamName(int index) const;
    bool IsSamplePlaying(int index);
    bool IsStreamPlaying(int index);
    // Waits until the decoder thread has every playing stream decoded ahead as far as it goes.
    // Tests and benchmarks, which mix faster than real time, call it before mixing.
    void WaitForDecoder();

private:
    struct Sample;
    struct Stream;
    struct StreamState;
    friend struct StreamState;

    Sample* FindSample(int index);
    Stream* FindStream(int index);
    bool ReadSoundFile(const char* name, std::vector<uint8_t>& bytes);
    void ApplySampleGain(Sample& s);
    void ApplyStreamGain(Stream& s);
    void ApplyChannelPlacement(Sample& s);
    void ReleaseStreamBuffers(Stream& s);
    void QueueBlock(Stream& s, const std::vector<int16_t>& pcm);
    void RefillStream(int index);
    void StartWorker();
    void StopWorker();
    void KickWorker();
    void WorkerLoop();
    bool DecodeOnePass();

    std::unique_ptr<platform::AudioDevice> device;
    bool available = false;
    int masterVolume = 100;
    int streamVolume = 100;
    int sampleVolume = 100;
    std::vector<std::unique_ptr<Sample>> samples;
    std::vector<std::unique_ptr<Stream>> streams;

    // The decoder thread sees only the streams' shared states, never the tables, which the main
    // thread may grow at any time.
    std::thread worker;
    std::mutex workerMutex;
    std::condition_variable workerWake;
    std::condition_variable workerIdle;
    std::vector<std::shared_ptr<StreamState>> workerStates;
    std::atomic<bool> workerQuit{false};
    bool workerKicked = false;
    bool workerResting = false;
};

// The process's sound system.
SoundSystem& GetSoundSystem();

} // namespace voxra
