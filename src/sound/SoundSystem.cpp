// The sample and stream tables over the audio device. Volumes are 0–100 and map linearly to
// amplitude. Streams keep their first blocks decoded from loading on, so a play (and the switch
// from a start piece to its loop) queues sound at once; the worker thread decodes what follows
// into a few blocks ahead, which Update moves to the device.
#include "sound/SoundSystem.h"

#include "core/Log.h"
#include "core/Text.h"
#include "render/ResourcePath.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace voxra {

using platform::AudioBuffer;
using platform::AudioDecoder;
using platform::AudioSource;

namespace {

// The number of blocks decoded while a stream loads and kept for good in its head. Each play
// queues these straight from memory, so sound starts before the worker has decoded anything.
constexpr int kHeadBlocks = 2;

// Inclusive at both ends: InRange(100, 100, 100000) is true.
bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Pan values: 0–100 or −100…−2. −1 is "unchanged", so the slightest left pan is −2.
bool PanGiven(int pan) { return InRange(pan, 0, 100) || InRange(pan, -100, -2); }

} // namespace

// One loaded sample, whose handle is its index in the table. frequency, volume and pan are the
// defaults that PlaySample copies into the ch values. SetSampleChannel then changes the ch values
// while the sample plays.
struct SoundSystem::Sample {
    char name[kNameSize] = {};
    // Cleared by FreeSample and Unload, after which FindSample refuses the index.
    bool ok = false;
    bool is3D = false;
    int channels = 1;
    int rate = 44100;
    AudioBuffer buffer = 0;
    // Stays 0 until the first PlaySample creates the source.
    AudioSource source = 0;
    // Defaults a channel takes at each play, and the channel's own values.
    int frequency = 0;
    int volume = 100;
    int pan = 0;
    int chFrequency = 0;
    int chVolume = 100;
    int chPan = 0;
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    int insideAngle = 360;
    int outsideAngle = 360;
    int outsideVolume = 100;
    // Position and velocity in view space. The z parts are negated whenever they are handed to the
    // device.
    float position[3] = {0.0f, 0.0f, 0.0f};
    float velocity[3] = {0.0f, 0.0f, 0.0f};
};

// The part of a stream that the main thread and the worker share. Both the stream and workerStates
// hold it, so a decode in progress keeps it alive.
struct SoundSystem::StreamState {
    struct Block {
        std::vector<int16_t> pcm;
        bool last = false; // nothing follows: the end of a stream that does not loop, or damage
    };

    // Set at loading, read-only after.
    int channels = 2;
    int rate = 44100;
    // Interleaved PCM of up to kHeadBlocks blocks. headIsAll is set when the decoder ran out
    // within them, for instance for a file shorter than two blocks.
    std::vector<std::vector<int16_t>> head;
    int64_t headFrames = 0;
    bool headIsAll = false;

    // The worker's alone once the state is registered.
    std::unique_ptr<AudioDecoder> decoder;

    std::mutex m;
    // Guarded by m. A play raises the generation, so a block decoded for an earlier play is
    // thrown away instead of queued.
    std::deque<Block> ready;
    uint64_t generation = 0;
    // wanted tells the worker to decode for this stream, and finished says the last block is made.
    // seekTo is the frame the worker must move to before its next block, with -1 meaning none.
    bool wanted = false;
    bool loop = false;
    bool finished = false;
    bool damaged = false;
    int64_t seekTo = -1;
};

// The main thread's side of a stream. buffers owns all kQueuedBlocks device buffers and
// freeBuffers holds those not queued. headNext is the next head block to queue. dataDone means
// nothing more will come, so once the device stops with nothing queued the stream has ended.
struct SoundSystem::Stream {
    char name[kNameSize] = {};
    bool ok = false;
    std::shared_ptr<StreamState> state;
    AudioSource source = 0;
    std::vector<AudioBuffer> buffers;
    std::vector<AudioBuffer> freeBuffers;
    bool playing = false;
    bool loop = false;
    bool dataDone = false;
    bool damageLogged = false;
    size_t headNext = 0;
    int frequency = 0;
    int volume = 100;
    int pan = 0;
    StreamEndProc endProc = nullptr;
    void* endUser = nullptr;
};

// A function-local static, whose destructor calls Unload at program exit.
SoundSystem& GetSoundSystem()
{
    static SoundSystem system;
    return system;
}

SoundSystem::SoundSystem() = default;
SoundSystem::~SoundSystem() { Unload(); }

void SoundSystem::Init(platform::Window*)
{
    std::string why;
    // When no real device opens, why receives the reason that is logged below.
    std::unique_ptr<platform::AudioDevice> opened = platform::OpenAudioDevice(why);
    if (opened->IsSilent())
        GetLog().Write("Sound: running silent: %s", why.c_str());
    else
        GetLog().Write("Sound: playing through \"%s\"", opened->Name().c_str());
    InitWithDevice(std::move(opened));
}

void SoundSystem::InitWithDevice(std::unique_ptr<platform::AudioDevice> newDevice)
{
    // Unload runs first, so the worker is stopped and all handles are freed before the device they
    // belong to is replaced.
    Unload();
    device = std::move(newDevice);
    // With a silent device, available stays false: every load then returns -1 and no worker thread
    // starts.
    available = device && !device->IsSilent();
    if (!available)
        return;
    device->SetRolloffScale(1.0f);
    device->SetListenerGain(static_cast<float>(masterVolume) / 100.0f);
    StartWorker();
}

void SoundSystem::Unload()
{
    // The worker is stopped first, so it no longer touches any state or decoder while they are
    // reset below.
    StopWorker();
    if (device) {
        for (auto& s : samples) {
            device->DeleteSource(s->source);
            device->DeleteBuffer(s->buffer);
        }
        for (auto& s : streams) {
            device->DeleteSource(s->source);
            for (AudioBuffer b : s->buffers)
                device->DeleteBuffer(b);
        }
    }
    // The entries stay, emptied: indices held by nodes must never name a later entry.
    for (auto& s : samples) {
        s->source = 0;
        s->buffer = 0;
        s->ok = false;
    }
    for (auto& s : streams) {
        s->source = 0;
        s->buffers.clear();
        s->freeBuffers.clear();
        s->state.reset();
        s->ok = false;
        s->playing = false;
        s->endProc = nullptr;
        s->endUser = nullptr;
    }
    // The worker has been joined by this point, so the list is cleared without its mutex.
    workerStates.clear();
    device.reset();
    available = false;
}

// --- volumes

void SoundSystem::SetMasterVolume(int volume)
{
    // The listener gain scales all output: a volume of 50 gives 0.5.
    masterVolume = std::clamp(volume, 0, 100);
    if (available)
        device->SetListenerGain(static_cast<float>(masterVolume) / 100.0f);
}

void SoundSystem::SetStreamVolume(int volume)
{
    streamVolume = std::clamp(volume, 0, 100);
    if (available)
        for (auto& s : streams)
            if (s->ok)
                ApplyStreamGain(*s);
}

void SoundSystem::SetSampleVolume(int volume)
{
    sampleVolume = std::clamp(volume, 0, 100);
    if (available)
        for (auto& s : samples)
            if (s->ok)
                ApplySampleGain(*s);
}

void SoundSystem::ApplySampleGain(Sample& s)
{
    // The channel volume times the sample category volume: chVolume 50 and sampleVolume 80 give
    // 0.5 × 0.8 = 0.4.
    device->SetGain(s.source, static_cast<float>(s.chVolume) / 100.0f * static_cast<float>(sampleVolume) / 100.0f);
}

void SoundSystem::ApplyStreamGain(Stream& s)
{
    // The same product for streams, using the stream's own volume and streamVolume.
    device->SetGain(s.source, static_cast<float>(s.volume) / 100.0f * static_cast<float>(streamVolume) / 100.0f);
}

// --- files

bool SoundSystem::ReadSoundFile(const char* name, std::vector<uint8_t>& bytes)
{
    // A null or empty name fails without a log line. useArchive decides where ReadDataFile looks.
    if (!name || !*name)
        return false;
    if (!ReadDataFile("", name, useArchive, bytes)) {
        GetLog().Write("Sound file %s not found%s", name, useArchive ? " in the archive" : "");
        return false;
    }
    return true;
}

// --- samples

SoundSystem::Sample* SoundSystem::FindSample(int index)
{
    // Null without a device, for an index out of range, or for a freed entry.
    if (!available || index < 0 || index >= static_cast<int>(samples.size()) || !samples[index]->ok)
        return nullptr;
    return samples[index].get();
}

int SoundSystem::LoadSample(const char* name, int flags)
{
    if (!available)
        return -1;
    std::vector<uint8_t> bytes;
    if (!ReadSoundFile(name, bytes))
        return -1;
    bool is3D = (flags & kSound3D) != 0;
    std::string error;
    std::unique_ptr<AudioDecoder> decoder = AudioDecoder::Open(std::move(bytes), is3D, error);
    if (!decoder) {
        GetLog().Write("Sound file %s damaged: %s", name, error.c_str());
        return -1;
    }
    // A header promising more data than the file holds is refused before anything is decoded.
    if (decoder->Truncated()) {
        GetLog().Write("Sound file %s damaged: cut off before the end its header gives", name);
        return -1;
    }
    int channels = decoder->Channels();
    std::vector<int16_t> pcm;
    int64_t frames = 0;
    // Reads in chunks of up to 65536 frames until a read returns fewer frames than asked for. The
    // file is refused once kMaxSampleFrames frames have been read without that happening.
    for (;;) {
        if (frames >= kMaxSampleFrames) {
            GetLog().Write("Sound file %s skipped: longer than %lld frames", name, static_cast<long long>(kMaxSampleFrames));
            return -1;
        }
        // From frames 0 a chunk is 65536 frames; close to the cap it is only the remainder.
        int64_t want = std::min<int64_t>(65536, kMaxSampleFrames - frames);
        // The vector grows before each read so the decoder writes in place. Samples are
        // interleaved, so frame f starts at f × channels.
        pcm.resize(static_cast<size_t>((frames + want) * channels));
        int64_t got = decoder->Read(pcm.data() + frames * channels, want);
        if (got < 0) {
            GetLog().Write("Sound file %s damaged: its data cannot be decoded", name);
            return -1;
        }
        frames += got;
        if (got < want)
            break;
    }
    // Trims the unused end of the last chunk.
    pcm.resize(static_cast<size_t>(frames * channels));
    if (frames == 0) {
        GetLog().Write("Sound file %s damaged: it holds no sound", name);
        return -1;
    }
    // Fewer frames than the header declares means the data stops early.
    if (frames < decoder->DeclaredFrames()) {
        GetLog().Write("Sound file %s damaged: cut off after %lld of %lld frames", name,
                       static_cast<long long>(frames), static_cast<long long>(decoder->DeclaredFrames()));
        return -1;
    }
    auto s = std::make_unique<Sample>();
    s->buffer = device->CreateBuffer();
    // On failure nothing is added to the table, so no index is used up.
    if (!s->buffer || !device->FillBuffer(s->buffer, pcm.data(), static_cast<size_t>(frames), channels, decoder->Rate())) {
        device->DeleteBuffer(s->buffer);
        GetLog().Write("Sound file %s not loaded: the sound device refused it", name);
        return -1;
    }
    CopyName(s->name, name);
    s->ok = true;
    s->is3D = is3D;
    s->channels = channels;
    s->rate = decoder->Rate();
    // The native rate is the default, which gives a pitch of 1.
    s->frequency = s->rate;
    s->chFrequency = s->rate;
    samples.push_back(std::move(s));
    // Entries are never removed, so this index keeps naming this sample.
    return static_cast<int>(samples.size()) - 1;
}

void SoundSystem::ApplyChannelPlacement(Sample& s)
{
    // 3D samples are heard by position, distances and cone; the others only by pan.
    if (s.is3D) {
        // View space is left-handed with z ahead; the device looks along -z.
        const float pos[3] = {s.position[0], s.position[1], -s.position[2]};
        const float vel[3] = {s.velocity[0], s.velocity[1], -s.velocity[2]};
        device->SetPlacement(s.source, true, pos, vel);
        device->SetDistances(s.source, s.minDistance, s.maxDistance);
        device->SetCone(s.source, static_cast<float>(s.insideAngle), static_cast<float>(s.outsideAngle),
                        static_cast<float>(s.outsideVolume) / 100.0f);
    } else {
        // Pan −100…100 maps to −1…1.
        device->SetPan(s.source, static_cast<float>(s.chPan) / 100.0f, s.channels);
    }
}

void SoundSystem::PlaySample(int index, bool loop)
{
    Sample* s = FindSample(index);
    if (!s)
        return;
    // The source is created on the first play, bound to the buffer, and reused from then on.
    if (!s->source) {
        s->source = device->CreateSource();
        if (!s->source)
            return;
        device->SetSourceBuffer(s->source, s->buffer);
    }
    // A play while the sample is sounding is ignored: it is not restarted and its channel values
    // stay.
    if (device->IsPlaying(s->source))
        return;
    // The channel values are reset from the defaults, so SetSampleChannel changes last only until
    // the next play.
    s->chFrequency = s->frequency;
    s->chVolume = s->volume;
    s->chPan = s->pan;
    // Pitch is a ratio of rates: 22050 on a 44100 sample gives 0.5.
    device->SetPitch(s->source, static_cast<float>(s->chFrequency) / static_cast<float>(s->rate));
    ApplySampleGain(*s);
    ApplyChannelPlacement(*s);
    device->SetLooping(s->source, loop);
    device->Play(s->source);
}

void SoundSystem::StopSample(int index)
{
    Sample* s = FindSample(index);
    if (s && device->IsPlaying(s->source))
        device->Stop(s->source);
}

void SoundSystem::SetSampleInfo(int index, int frequency, int volume, int pan)
{
    Sample* s = FindSample(index);
    if (!s)
        return;
    // A value out of its range leaves the setting unchanged, so a caller can pass, say, −1 for any
    // value it keeps.
    if (InRange(frequency, 100, 100000))
        s->frequency = frequency;
    if (InRange(volume, 0, 100))
        s->volume = volume;
    if (PanGiven(pan))
        s->pan = pan;
}

void SoundSystem::SetSampleChannel(int index, int frequency, int volume, int pan)
{
    Sample* s = FindSample(index);
    if (!s || !s->source)
        return;
    // A frequency of 0 selects the sample's native rate.
    if (frequency == 0 || InRange(frequency, 100, 100000)) {
        s->chFrequency = frequency == 0 ? s->rate : frequency;
        device->SetPitch(s->source, static_cast<float>(s->chFrequency) / static_cast<float>(s->rate));
    }
    // An unchanged volume makes no device call.
    if (InRange(volume, 0, 100) && volume != s->chVolume) {
        s->chVolume = volume;
        ApplySampleGain(*s);
    }
    // A 3D sample only stores the pan, since its placement ignores it.
    if (PanGiven(pan)) {
        s->chPan = pan;
        if (!s->is3D)
            device->SetPan(s->source, static_cast<float>(pan) / 100.0f, s->channels);
    }
}

void SoundSystem::SetSample3D(int index, float minDistance, float maxDistance, int insideAngle, int outsideAngle,
                              int outsideVolume)
{
    Sample* s = FindSample(index);
    if (!s)
        return;
    // A copy taken before the changes, so only values that changed reach the device below.
    Sample before = *s;
    if (minDistance >= 0.0f)
        s->minDistance = minDistance;
    if (maxDistance >= 0.0f)
        s->maxDistance = maxDistance;
    if (InRange(insideAngle, 0, 360))
        s->insideAngle = insideAngle;
    if (InRange(outsideAngle, 0, 360))
        s->outsideAngle = outsideAngle;
    if (InRange(outsideVolume, 0, 100))
        s->outsideVolume = outsideVolume;
    // Sound nodes set the same values every frame; the device hears only changes.
    if (!s->source || !s->is3D)
        return;
    if (s->minDistance != before.minDistance || s->maxDistance != before.maxDistance)
        device->SetDistances(s->source, s->minDistance, s->maxDistance);
    if (s->insideAngle != before.insideAngle || s->outsideAngle != before.outsideAngle ||
        s->outsideVolume != before.outsideVolume)
        device->SetCone(s->source, static_cast<float>(s->insideAngle), static_cast<float>(s->outsideAngle),
                        static_cast<float>(s->outsideVolume) / 100.0f);
}

// The values are kept even without a source, so ApplyChannelPlacement uses them at the next play.
void SoundSystem::SetSamplePosition(int index, float x, float y, float z, float vx, float vy, float vz)
{
    Sample* s = FindSample(index);
    if (!s)
        return;
    s->position[0] = x;
    s->position[1] = y;
    s->position[2] = z;
    s->velocity[0] = vx;
    s->velocity[1] = vy;
    s->velocity[2] = vz;
    if (s->source && s->is3D) {
        const float pos[3] = {x, y, -z};
        const float vel[3] = {vx, vy, -vz};
        device->SetPosition(s->source, pos, vel);
    }
}

void SoundSystem::FreeSample(int& index)
{
    if (Sample* s = FindSample(index)) {
        device->DeleteSource(s->source);
        device->DeleteBuffer(s->buffer);
        s->source = 0;
        s->buffer = 0;
        s->ok = false;
    }
    // The caller's handle is set to −1 even for an invalid index. A freed entry stays in the table
    // as a gap.
    index = -1;
}

bool SoundSystem::IsSamplePlaying(int index)
{
    Sample* s = FindSample(index);
    return s && device->IsPlaying(s->source);
}

const char* SoundSystem::SampleName(int index) const
{
    // Names stay readable after FreeSample; an index out of range gives "".
    return index >= 0 && index < static_cast<int>(samples.size()) ? samples[index]->name : "";
}

// --- streams

SoundSystem::Stream* SoundSystem::FindStream(int index)
{
    if (!available || index < 0 || index >= static_cast<int>(streams.size()) || !streams[index]->ok)
        return nullptr;
    return streams[index].get();
}

// Outside the archive, a stream already loaded under the same name is returned instead, so its
// callers share one stream and its playback.
int SoundSystem::LoadStream(const char* name, int flags)
{
    if (!available || !name)
        return -1;
    if (!useArchive) {
        for (size_t i = 0; i < streams.size(); ++i)
            if (streams[i]->ok && std::strcmp(streams[i]->name, name) == 0)
                return static_cast<int>(i);
    }
    std::vector<uint8_t> bytes;
    if (!ReadSoundFile(name, bytes))
        return -1;
    std::string error;
    // Shared, because the worker will hold the state as well as the stream.
    auto state = std::make_shared<StreamState>();
    state->decoder = AudioDecoder::Open(std::move(bytes), false, error);
    if (!state->decoder) {
        GetLog().Write("Sound file %s damaged: %s", name, error.c_str());
        return -1;
    }
    if (state->decoder->Truncated()) {
        GetLog().Write("Sound file %s damaged: cut off before the end its header gives", name);
        return -1;
    }
    state->channels = state->decoder->Channels();
    state->rate = state->decoder->Rate();
    // Decodes up to kHeadBlocks blocks, stopping after a short read. A file of 1.5 blocks gives
    // one full block, then half a block, and sets headIsAll.
    for (int b = 0; b < kHeadBlocks && !state->headIsAll; ++b) {
        std::vector<int16_t> pcm(static_cast<size_t>(kBlockFrames * state->channels));
        int64_t got = state->decoder->Read(pcm.data(), kBlockFrames);
        if (got < 0) {
            GetLog().Write("Sound file %s damaged: its data cannot be decoded", name);
            return -1;
        }
        // The block is trimmed to the frames read; an empty last read stores no block.
        pcm.resize(static_cast<size_t>(got * state->channels));
        state->headFrames += got;
        state->headIsAll = got < kBlockFrames;
        if (got > 0)
            state->head.push_back(std::move(pcm));
    }
    if (state->headFrames == 0) {
        GetLog().Write("Sound file %s damaged: it holds no sound", name);
        return -1;
    }
    // Completeness can only be checked here when the whole file is in the head. Otherwise damage
    // shows later through the worker's damaged flag.
    if (state->headIsAll && state->headFrames < state->decoder->DeclaredFrames()) {
        GetLog().Write("Sound file %s damaged: cut off after %lld of %lld frames", name,
                       static_cast<long long>(state->headFrames),
                       static_cast<long long>(state->decoder->DeclaredFrames()));
        return -1;
    }
    auto s = std::make_unique<Stream>();
    s->source = device->CreateSource();
    // All kQueuedBlocks buffers are required. If the device cannot supply them, everything created
    // is deleted and the load fails.
    for (int b = 0; b < kQueuedBlocks && s->source; ++b) {
        AudioBuffer buffer = device->CreateBuffer();
        if (!buffer)
            break;
        s->buffers.push_back(buffer);
    }
    if (!s->source || static_cast<int>(s->buffers.size()) < kQueuedBlocks) {
        device->DeleteSource(s->source);
        for (AudioBuffer b : s->buffers)
            device->DeleteBuffer(b);
        GetLog().Write("Sound file %s not loaded: the sound device has no channel left", name);
        return -1;
    }
    // Every buffer starts free.
    s->freeBuffers = s->buffers;
    CopyName(s->name, name);
    s->ok = true;
    s->loop = (flags & kSoundLoop) != 0;
    s->state = state;
    streams.push_back(std::move(s));
    {
        // Taken under workerMutex, because DecodeOnePass copies this list under the same lock.
        std::lock_guard lock(workerMutex);
        workerStates.push_back(state);
    }
    return static_cast<int>(streams.size()) - 1;
}

// Stops the source and takes back the buffers the device has finished with. After this every
// buffer of the stream counts as free, whether or not the device returned it.
void SoundSystem::ReleaseStreamBuffers(Stream& s)
{
    device->Stop(s.source);
    AudioBuffer taken[kQueuedBlocks];
    int n = device->UnqueueProcessed(s.source, taken, kQueuedBlocks);
    for (int i = 0; i < n; ++i)
        s.freeBuffers.push_back(taken[i]);
    device->SetSourceBuffer(s.source, 0);
    // Whatever the device did not hand back is still ours.
    if (s.freeBuffers.size() != s.buffers.size())
        s.freeBuffers = s.buffers;
}

// An empty block, a lack of free buffers or a failed fill queues nothing. The block is then not
// played, and the buffer stays free.
void SoundSystem::QueueBlock(Stream& s, const std::vector<int16_t>& pcm)
{
    if (pcm.empty() || s.freeBuffers.empty())
        return;
    AudioBuffer b = s.freeBuffers.back();
    // PCM is interleaved: 8192 values in stereo are 4096 frames.
    size_t frames = pcm.size() / static_cast<size_t>(s.state->channels);
    if (!device->FillBuffer(b, pcm.data(), frames, s.state->channels, s.state->rate))
        return;
    s.freeBuffers.pop_back();
    device->QueueBuffers(s.source, &b, 1);
}

void SoundSystem::PlayStream(int index, bool loop)
{
    Stream* s = FindStream(index);
    if (!s)
        return;
    // The device queue is emptied first, so the new play starts again from the head.
    ReleaseStreamBuffers(*s);
    StreamState& st = *s->state;
    {
        std::lock_guard lock(st.m);
        ++st.generation;
        st.ready.clear();
        st.loop = loop;
        st.damaged = false;
        // finished: the whole sound is in the head and does not loop, so the worker has nothing to
        // decode. seekTo: the worker goes on right after the head, or at frame 0 for the next pass
        // of a loop that fits in the head.
        st.finished = st.headIsAll && !loop;
        st.wanted = !st.finished;
        st.seekTo = st.headIsAll ? 0 : st.headFrames;
    }
    s->loop = loop;
    s->playing = true;
    s->damageLogged = false;
    s->headNext = 0;
    s->dataDone = false;
    // The head is queued while free buffers last; RefillStream queues the rest.
    while (s->headNext < st.head.size() && !s->freeBuffers.empty())
        QueueBlock(*s, st.head[s->headNext++]);
    if (s->headNext == st.head.size() && st.headIsAll && !loop)
        s->dataDone = true;
    // A frequency of 0 plays at the file's own rate, a pitch of 1.
    device->SetPitch(s->source, s->frequency ? static_cast<float>(s->frequency) / static_cast<float>(st.rate) : 1.0f);
    ApplyStreamGain(*s);
    device->SetPan(s->source, static_cast<float>(s->pan) / 100.0f, st.channels);
    device->Play(s->source);
    // The worker starts decoding the following blocks at once.
    KickWorker();
}

void SoundSystem::StopStream(int index)
{
    Stream* s = FindStream(index);
    if (!s)
        return;
    ReleaseStreamBuffers(*s);
    s->playing = false;
    s->dataDone = false;
    // Held to the end: raising the generation drops any block being decoded, and wanted = false
    // stops further decoding.
    std::lock_guard lock(s->state->m);
    ++s->state->generation;
    s->state->ready.clear();
    s->state->wanted = false;
}

void SoundSystem::SetStreamAttributes(int index, int frequency, int volume, int pan)
{
    Stream* s = FindStream(index);
    if (!s)
        return;
    if (frequency == 0 || InRange(frequency, 100, 100000)) {
        s->frequency = frequency;
        device->SetPitch(s->source, frequency ? static_cast<float>(frequency) / static_cast<float>(s->state->rate) : 1.0f);
    }
    if (InRange(volume, 0, 100)) {
        s->volume = volume;
        ApplyStreamGain(*s);
    }
    if (PanGiven(pan)) {
        s->pan = pan;
        device->SetPan(s->source, static_cast<float>(pan) / 100.0f, s->state->channels);
    }
}

void SoundSystem::SetStreamEndCallback(int index, int type, StreamEndProc proc, void* user)
{
    Stream* s = FindStream(index);
    // Only the end event type is accepted. A null proc also clears the user pointer.
    if (!s || type != kStreamSyncEnd)
        return;
    s->endProc = proc;
    s->endUser = proc ? user : nullptr;
}

void SoundSystem::ClearStreamEndCallback(int index, void* user)
{
    // Works without FindStream, so freed entries are handled as well. The callback is cleared only
    // when user matches, so one owner cannot clear another's callback.
    if (index < 0 || index >= static_cast<int>(streams.size()))
        return;
    Stream& s = *streams[index];
    if (s.endUser == user) {
        s.endProc = nullptr;
        s.endUser = nullptr;
    }
}

bool SoundSystem::IsStreamPlaying(int index)
{
    Stream* s = FindStream(index);
    return s && s->playing;
}

const char* SoundSystem::StreamName(int index) const
{
    return index >= 0 && index < static_cast<int>(streams.size()) ? streams[index]->name : "";
}

// Called by Update for each playing stream. It takes back played buffers, queues the rest of the
// head, then decoded blocks, and then decides whether the stream has ended.
void SoundSystem::RefillStream(int index)
{
    Stream& s = *streams[index];
    StreamState& st = *s.state;
    AudioBuffer taken[kQueuedBlocks];
    int n = device->UnqueueProcessed(s.source, taken, kQueuedBlocks);
    for (int i = 0; i < n; ++i)
        s.freeBuffers.push_back(taken[i]);

    bool tookDecoded = false;
    while (s.headNext < st.head.size() && !s.freeBuffers.empty())
        QueueBlock(s, st.head[s.headNext++]);
    if (s.headNext == st.head.size() && st.headIsAll && !s.loop)
        s.dataDone = true;
    // Decoded blocks are queued only after every head block, which keeps the order, and never
    // after the last data.
    if (s.headNext == st.head.size() && !s.dataDone) {
        std::lock_guard lock(st.m);
        while (!s.freeBuffers.empty() && !st.ready.empty()) {
            StreamState::Block& block = st.ready.front();
            QueueBlock(s, block.pcm);
            if (block.last)
                s.dataDone = true;
            st.ready.pop_front();
            tookDecoded = true;
        }
        if (st.damaged && !s.damageLogged) {
            s.damageLogged = true;
            GetLog().Write("Sound file %s damaged: decoding stopped before its end", s.name);
        }
    }
    // The worker is woken only after blocks are taken, because it decodes only while ready holds
    // fewer than kDecodedAhead blocks.
    if (tookDecoded)
        KickWorker();

    if (device->IsPlaying(s.source))
        return;
    if (device->QueuedCount(s.source) > 0) {
        // Ran dry while the decoder caught up: go on from what is queued now.
        device->Play(s.source);
        return;
    }
    // Not done and nothing queued: the stream waits for the decoder and stays playing.
    if (!s.dataDone)
        return;
    // playing is cleared and the buffers are released before the callback, so the callback can
    // play this stream again. proc and user are copied first because the callback may change them.
    s.playing = false;
    ReleaseStreamBuffers(s);
    StreamEndProc proc = s.endProc;
    void* user = s.endUser;
    if (proc)
        proc(index, user);
}

void SoundSystem::Update()
{
    if (!available)
        return;
    // By index: an end callback may play, stop or load streams, growing the table.
    for (size_t i = 0; i < streams.size(); ++i)
        if (streams[i]->ok && streams[i]->playing)
            RefillStream(static_cast<int>(i));
}

// --- the decoder thread

void SoundSystem::StartWorker()
{
    // Calling this again while the thread runs does nothing. The flags are reset before the thread
    // starts.
    if (worker.joinable())
        return;
    workerQuit = false;
    workerKicked = false;
    workerResting = false;
    worker = std::thread([this] { WorkerLoop(); });
}

void SoundSystem::StopWorker()
{
    if (!worker.joinable())
        return;
    {
        std::lock_guard lock(workerMutex);
        // Set under the mutex so the worker's wait predicate cannot miss it.
        workerQuit = true;
    }
    workerWake.notify_all();
    worker.join();
    // Resting is set and waiters are woken, so a WaitForDecoder left waiting returns.
    workerResting = true;
    workerIdle.notify_all();
}

void SoundSystem::KickWorker()
{
    {
        std::lock_guard lock(workerMutex);
        workerKicked = true;
    }
    workerWake.notify_one();
}

// Blocks until the worker has finished a full round of decoding with no kick arriving meanwhile.
// Returns at once when no worker runs.
void SoundSystem::WaitForDecoder()
{
    std::unique_lock lock(workerMutex);
    if (!worker.joinable())
        return;
    workerKicked = true;
    workerResting = false;
    workerWake.notify_one();
    workerIdle.wait(lock, [this] { return workerResting; });
}

// Sleeps until kicked or told to quit, then runs passes until one does no work. It rests only if
// no kick came in during the passes; otherwise it goes round again.
void SoundSystem::WorkerLoop()
{
    for (;;) {
        {
            std::unique_lock lock(workerMutex);
            workerWake.wait(lock, [this] { return workerQuit || workerKicked; });
            if (workerQuit)
                return;
            workerKicked = false;
            workerResting = false;
        }
        while (!workerQuit && DecodeOnePass()) {
        }
        std::lock_guard lock(workerMutex);
        if (!workerKicked) {
            workerResting = true;
            workerIdle.notify_all();
        }
    }
}

// Decodes at most one block per stream, so streams take turns. The list is copied so workerMutex
// is not held while decoding.
bool SoundSystem::DecodeOnePass()
{
    std::vector<std::shared_ptr<StreamState>> states;
    {
        std::lock_guard lock(workerMutex);
        states = workerStates;
    }
    bool worked = false;
    for (const auto& shared : states) {
        StreamState& st = *shared;
        uint64_t generation;
        int64_t seekTo;
        bool loop;
        {
            std::lock_guard lock(st.m);
            // Streams not wanted, finished, or with kDecodedAhead blocks waiting are skipped.
            if (!st.wanted || st.finished || st.ready.size() >= static_cast<size_t>(kDecodedAhead))
                continue;
            generation = st.generation;
            seekTo = st.seekTo;
            // Taken and cleared, so each play seeks once.
            st.seekTo = -1;
            loop = st.loop;
        }
        AudioDecoder& decoder = *st.decoder;
        bool damaged = false;
        if (seekTo >= 0 && !decoder.Seek(seekTo)) {
            // Some files cannot seek: read up to the frame instead.
            std::vector<int16_t> skip(static_cast<size_t>(kBlockFrames * st.channels));
            damaged = !decoder.Rewind();
            // For a seekTo of two blocks, this reads kBlockFrames twice. A read giving nothing or
            // failing marks the stream damaged.
            for (int64_t left = seekTo; left > 0 && !damaged;) {
                int64_t got = decoder.Read(skip.data(), std::min<int64_t>(left, kBlockFrames));
                if (got <= 0)
                    damaged = true;
                left -= got;
            }
        }
        StreamState::Block block;
        block.pcm.resize(static_cast<size_t>(kBlockFrames * st.channels));
        int64_t frames = 0;
        bool rewound = false;
        bool end = damaged;
        // Fills one block. In a loop the end rewinds within the same block, so the two ends join
        // without a gap. rewound stops an empty file from being rewound forever.
        while (frames < kBlockFrames && !end) {
            int64_t got = decoder.Read(block.pcm.data() + frames * st.channels, kBlockFrames - frames);
            if (got < 0) {
                damaged = end = true;
            } else if (got == 0) {
                // A loop starts over, unless starting over gave nothing either.
                if (loop && !rewound && decoder.Rewind())
                    rewound = true;
                else
                    end = true;
            } else {
                frames += got;
                rewound = false;
            }
        }
        block.pcm.resize(static_cast<size_t>(frames * st.channels));
        // A block is last at the end of a stream that does not loop, or on damage.
        block.last = end;
        {
            std::lock_guard lock(st.m);
            // A play or stop since the snapshot changed the generation, so the block is dropped
            // and sets neither finished nor damaged.
            if (generation == st.generation) {
                st.ready.push_back(std::move(block));
                if (end)
                    st.finished = true;
                if (damaged)
                    st.damaged = true;
            }
        }
        // Counts as work even when the block was dropped, so another pass decodes for the new
        // play.
        worked = true;
    }
    return worked;
}

} // namespace voxra
