// The output device on OpenAL Soft: the default playback device, or a loopback device that tests
// render into memory. Each device has its own context, made current before each call, so a test's
// loopback device and the program's device never receive each other's calls.
#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace voxra::platform {
namespace {

// Both AL_STEREO_ANGLES and std::sin/std::cos take radians.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// Every call first makes this device's context current. alGetError is called before calls whose
// outcome is returned, so a stale error cannot turn success into failure, and after the others so
// their errors do not leak into the next check.
class OpenAlDevice final : public AudioDevice {
public:
    OpenAlDevice(ALCdevice* device, ALCcontext* context, bool loopback, std::string name)
        : device(device), context(context), loopback(loopback), name(std::move(name))
    {
        // Made current first, because the extension query and the distance model act on the
        // current context.
        MakeCurrent();
        hasStereoAngles = alIsExtensionPresent("AL_EXT_STEREO_ANGLES") == AL_TRUE;
        // Only a loopback device looks up the render function. If the lookup yields null, Render
        // returns false.
        if (loopback)
            render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device, "alcRenderSamplesSOFT"));
        // Distances are clamped to [reference, maximum], as the sound library the nodes were
        // written for does.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    }

    ~OpenAlDevice() override
    {
        // The current context is unset only if it is this one, so another device's current context
        // is left alone. The context is destroyed before its device is closed.
        if (alcGetCurrentContext() == context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
    }

    bool IsSilent() const override { return false; }
    const std::string& Name() const override { return name; }

    AudioBuffer CreateBuffer() override
    {
        MakeCurrent();
        ALuint b = 0;
        alGetError();
        alGenBuffers(1, &b);
        return alGetError() == AL_NO_ERROR ? b : 0;
    }

    bool FillBuffer(AudioBuffer buffer, const int16_t* pcm, size_t frames, int channels, int rate) override
    {
        if (!buffer || (channels != 1 && channels != 2) || rate <= 0)
            return false;
        // For example, 48000 stereo frames take 48000 × 2 × 2 = 192000 bytes. Sizes beyond
        // INT32_MAX are refused because alBufferData takes the size as ALsizei.
        size_t bytes = frames * static_cast<size_t>(channels) * sizeof(int16_t);
        if (bytes > size_t(INT32_MAX))
            return false;
        MakeCurrent();
        alGetError();
        alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, pcm, static_cast<ALsizei>(bytes),
                     rate);
        return alGetError() == AL_NO_ERROR;
    }

    void DeleteBuffer(AudioBuffer buffer) override
    {
        if (!buffer)
            return;
        MakeCurrent();
        ALuint b = buffer;
        alDeleteBuffers(1, &b);
        alGetError();
    }

    AudioSource CreateSource() override
    {
        MakeCurrent();
        ALuint s = 0;
        alGetError();
        alGenSources(1, &s);
        return alGetError() == AL_NO_ERROR ? s : 0;
    }

    void DeleteSource(AudioSource source) override
    {
        if (!source)
            return;
        MakeCurrent();
        ALuint s = source;
        // Stopping and detaching with AL_BUFFER 0 releases the source's buffers before the source
        // is deleted.
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        alDeleteSources(1, &s);
        alGetError();
    }

    void SetSourceBuffer(AudioSource source, AudioBuffer buffer) override
    {
        if (!source)
            return;
        MakeCurrent();
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alGetError();
    }

    void QueueBuffers(AudioSource source, const AudioBuffer* buffers, int count) override
    {
        if (!source || count <= 0)
            return;
        MakeCurrent();
        alSourceQueueBuffers(source, count, buffers);
        alGetError();
    }

    int UnqueueProcessed(AudioSource source, AudioBuffer* out, int max) override
    {
        if (!source || max <= 0)
            return 0;
        MakeCurrent();
        alGetError();
        ALint processed = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
        // With 5 processed and max 3, three are taken and two wait for the next call. Any OpenAL
        // error makes the result 0.
        int n = processed < max ? processed : max;
        if (n > 0)
            alSourceUnqueueBuffers(source, n, out);
        return alGetError() == AL_NO_ERROR ? n : 0;
    }

    int QueuedCount(AudioSource source) override
    {
        if (!source)
            return 0;
        MakeCurrent();
        ALint queued = 0;
        alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
        return queued;
    }

    void Play(AudioSource source) override
    {
        if (!source)
            return;
        MakeCurrent();
        alSourcePlay(source);
        alGetError();
    }

    void Stop(AudioSource source) override
    {
        if (!source)
            return;
        MakeCurrent();
        alSourceStop(source);
        alGetError();
    }

    bool IsPlaying(AudioSource source) override
    {
        if (!source)
            return false;
        MakeCurrent();
        ALint state = AL_STOPPED;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // A paused source counts as playing.
        return state == AL_PLAYING || state == AL_PAUSED;
    }

    void SetLooping(AudioSource source, bool loop) override
    {
        if (!source)
            return;
        MakeCurrent();
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }

    void SetGain(AudioSource source, float gain) override
    {
        if (!source)
            return;
        MakeCurrent();
        // Negative gains are clamped to 0.
        alSourcef(source, AL_GAIN, gain < 0.0f ? 0.0f : gain);
    }

    void SetPitch(AudioSource source, float pitch) override
    {
        // Non-positive values and NaN, which also fails the comparison, leave the pitch unchanged.
        if (!source || !(pitch > 0.0f))
            return;
        MakeCurrent();
        alSourcef(source, AL_PITCH, pitch);
    }

    void SetPan(AudioSource source, float pan, int channels) override
    {
        if (!source)
            return;
        MakeCurrent();
        pan = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
        // Relative to the listener, with rolloff 0 so distance does not attenuate and zero
        // velocity so there is no Doppler shift.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        if (channels == 2) {
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            if (hasStereoAngles) {
                // Angles count anticlockwise from straight ahead: the left channel sits at
                // +30 degrees. Full pan turns both channels to one side.
                float side = pan >= 0.0f ? -90.0f : 90.0f;
                float t = std::fabs(pan);
                // Pan 0 keeps 30 and -30 degrees. Pan 1 gives 30 - 120 = -90 and -30 - 60 = -90,
                // so both channels are on the right. Pan -0.5 gives 60 and 30. Without the
                // extension only the position is set.
                ALfloat angles[2] = {(30.0f + (side - 30.0f) * t) * kDegToRad, (-30.0f + (side + 30.0f) * t) * kDegToRad};
                alSourcefv(source, AL_STEREO_ANGLES, angles);
            }
        } else {
            // A point on the unit circle in front of the listener: pan 0 gives (0, 0, -1), pan -1
            // gives (-1, 0, 0), and pan 0.5 gives about (0.71, 0, -0.71).
            float a = pan * 90.0f * kDegToRad;
            alSource3f(source, AL_POSITION, std::sin(a), 0.0f, -std::cos(a));
        }
        alGetError();
    }

    void SetPlacement(AudioSource source, bool relative, const float position[3], const float velocity[3]) override
    {
        if (!source)
            return;
        MakeCurrent();
        alSourcei(source, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
        // The rolloff scale is applied only here, so SetRolloffScale affects sources placed after
        // it.
        alSourcef(source, AL_ROLLOFF_FACTOR, rolloff);
        alSourcefv(source, AL_POSITION, position);
        alSourcefv(source, AL_VELOCITY, velocity);
        alGetError();
    }

    void SetPosition(AudioSource source, const float position[3], const float velocity[3]) override
    {
        if (!source)
            return;
        MakeCurrent();
        // Leaves the relative flag and rolloff as SetPlacement or SetPan set them.
        alSourcefv(source, AL_POSITION, position);
        alSourcefv(source, AL_VELOCITY, velocity);
    }

    void SetDistances(AudioSource source, float reference, float maximum) override
    {
        if (!source)
            return;
        MakeCurrent();
        // A negative value leaves that distance unchanged, so either one can be set on its own.
        if (reference >= 0.0f)
            alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        if (maximum >= 0.0f)
            alSourcef(source, AL_MAX_DISTANCE, maximum);
        alGetError();
    }

    void SetCone(AudioSource source, float innerAngle, float outerAngle, float outerGain) override
    {
        if (!source)
            return;
        MakeCurrent();
        alSourcef(source, AL_CONE_INNER_ANGLE, innerAngle);
        alSourcef(source, AL_CONE_OUTER_ANGLE, outerAngle);
        alSourcef(source, AL_CONE_OUTER_GAIN, outerGain);
        alGetError();
    }

    void SetListenerGain(float gain) override
    {
        MakeCurrent();
        alListenerf(AL_GAIN, gain < 0.0f ? 0.0f : gain);
    }

    // Only stored, with no AL call; negative values become 0.
    void SetRolloffScale(float factor) override { rolloff = factor < 0.0f ? 0.0f : factor; }

    bool Render(float* out, size_t frames) override
    {
        if (!loopback || !render)
            return false;
        MakeCurrent();
        while (frames > 0) {
            // Rendered in chunks of at most 4096 frames, with out advanced by two floats per
            // frame. 10000 frames take 4096, 4096, then 1808.
            size_t n = frames > 4096 ? 4096 : frames;
            render(device, out, static_cast<ALCsizei>(n));
            out += n * 2;
            frames -= n;
        }
        return true;
    }

private:
    void MakeCurrent()
    {
        // Switches context only when another one is current.
        if (alcGetCurrentContext() != context)
            alcMakeContextCurrent(context);
    }

    // Owned. The destructor closes it after destroying the context.
    ALCdevice* device;
    ALCcontext* context;
    bool loopback;
    std::string name;
    bool hasStereoAngles = false;
    float rolloff = 1.0f;
    // Null unless this is a loopback device and OpenAL Soft exposes alcRenderSamplesSOFT.
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

// OpenAL Soft told to use only its null driver still opens a device that mixes into nothing;
// we skip it and say so.
bool NullDriverRequested()
{
    // Unset means OpenAL Soft picks its drivers, so nothing is skipped.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (!drivers)
        return false;
    std::string list(drivers);
    size_t start = 0;
    bool any = false;
    // Splits on commas and trims spaces. Entries starting with '-' exclude a driver and are
    // skipped. "null, -alsa" gives true and "pulse,null" gives false, and a list with no included
    // entry gives false.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(start, end - start);
        while (!item.empty() && item.front() == ' ')
            item.erase(item.begin());
        while (!item.empty() && item.back() == ' ')
            item.pop_back();
        if (!item.empty() && item.front() != '-') {
            if (item != "null")
                return false;
            any = true;
        }
        start = end + 1;
    }
    return any;
}

// Has the handler signature ALSA expects and discards every message.
extern "C" void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// A machine without a sound card must stay quiet on standard error too: OpenAL Soft reports
// each back end it fails to open, and ALSA prints its own errors while OpenAL Soft probes it.
// The outcome goes to our log instead. ALSA is reached by name because OpenAL Soft loads it
// the same way; it stays loaded for OpenAL Soft to use.
void QuietBackEndErrors()
{
    // Runs once per process. The dlopen handle is never closed. Without libasound or its symbol
    // nothing is changed.
    static bool done = false;
    if (done)
        return;
    done = true;
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (set)
            set(&QuietAlsaError);
    }
}

} // namespace

std::unique_ptr<AudioDevice> OpenAudioDevice(std::string& why)
{
    why.clear();
    if (NullDriverRequested()) {
        why = "ALSOFT_DRIVERS selects the null driver";
        return CreateSilentAudioDevice();
    }
    QuietBackEndErrors();
    // Read by OpenAL Soft when first used; a level the user chose is kept.
    bool ownLogLevel = std::getenv("ALSOFT_LOGLEVEL") == nullptr;
    if (ownLogLevel)
        setenv("ALSOFT_LOGLEVEL", "0", 0);
    ALCdevice* device = alcOpenDevice(nullptr);
    if (ownLogLevel)
        unsetenv("ALSOFT_LOGLEVEL");
    if (!device) {
        why = "no sound device";
        return CreateSilentAudioDevice();
    }
    const ALCchar* deviceName = alcGetString(device, ALC_DEVICE_SPECIFIER);
    std::string name = deviceName ? deviceName : "";
    // That name is OpenAL Soft's null output, so the device is closed and the silent twin used
    // instead.
    if (name == "No Output") {
        alcCloseDevice(device);
        why = "only OpenAL Soft's null output is available";
        return CreateSilentAudioDevice();
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    // The context must become current for the device's calls to work. On failure the context is
    // destroyed before its device is closed.
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        why = "the sound device \"" + name + "\" failed to start";
        return CreateSilentAudioDevice();
    }
    // On success `why` stays empty.
    return std::make_unique<OpenAlDevice>(device, context, false, name);
}

std::unique_ptr<AudioDevice> OpenLoopbackAudioDevice(int rate, std::string& why)
{
    why.clear();
    // Queried with a null device, since the loopback entry points belong to no device.
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
        why = "OpenAL Soft has no loopback device";
        return nullptr;
    }
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto supported =
        reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    if (!open || !supported) {
        why = "OpenAL Soft has no loopback device";
        return nullptr;
    }
    ALCdevice* device = open(nullptr);
    if (!device) {
        why = "the loopback device could not be opened";
        return nullptr;
    }
    // The format is checked before a context is made, so an unsupported rate fails with its own
    // reason.
    if (supported(device, rate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
        alcCloseDevice(device);
        why = "the loopback device cannot mix stereo floats at this rate";
        return nullptr;
    }
    // Stereo floats at the requested rate with HRTF off, so the mix uses plain panning. The
    // attribute list ends with 0.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, rate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    ALCcontext* context = alcCreateContext(device, attrs);
    if (!context) {
        alcCloseDevice(device);
        why = "the loopback context could not be made";
        return nullptr;
    }
    // The OpenAlDevice constructor makes this context current.
    return std::make_unique<OpenAlDevice>(device, context, true, "loopback");
}

} // namespace voxra::platform
