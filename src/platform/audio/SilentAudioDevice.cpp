// The silent twin of the output device, chosen once when there is no sound device: it makes no
// buffers or sources, so everything built on it stays unloaded and quiet.
#include "platform/audio/AudioDevice.h"

namespace voxra::platform {
namespace {

// Every member below does nothing or returns an empty result: handles are 0, FillBuffer reports
// failure, counts are 0 and IsPlaying is false.
class SilentAudioDevice final : public AudioDevice {
public:
    // The one member that reports true, so callers can tell that no sound will be heard.
    bool IsSilent() const override { return true; }
    const std::string& Name() const override { return name; }
    // Every buffer and source gets handle 0, so no two can be told apart, and deleting or binding
    // them has no effect.
    AudioBuffer CreateBuffer() override { return 0; }
    // Reports failure so that no samples are ever taken as loaded.
    bool FillBuffer(AudioBuffer, const int16_t*, size_t, int, int) override { return false; }
    void DeleteBuffer(AudioBuffer) override {}
    AudioSource CreateSource() override { return 0; }
    void DeleteSource(AudioSource) override {}
    void SetSourceBuffer(AudioSource, AudioBuffer) override {}
    void QueueBuffers(AudioSource, const AudioBuffer*, int) override {}
    // Nothing is ever queued, so nothing comes back and the queue count stays 0.
    int UnqueueProcessed(AudioSource, AudioBuffer*, int) override { return 0; }
    int QueuedCount(AudioSource) override { return 0; }
    void Play(AudioSource) override {}
    void Stop(AudioSource) override {}
    bool IsPlaying(AudioSource) override { return false; }
    void SetLooping(AudioSource, bool) override {}
    void SetGain(AudioSource, float) override {}
    void SetPitch(AudioSource, float) override {}
    void SetPan(AudioSource, float, int) override {}
    void SetPlacement(AudioSource, bool, const float[3], const float[3]) override {}
    void SetPosition(AudioSource, const float[3], const float[3]) override {}
    void SetDistances(AudioSource, float, float) override {}
    void SetCone(AudioSource, float, float, float) override {}
    void SetListenerGain(float) override {}
    void SetRolloffScale(float) override {}

private:
    // Name returns this by reference, so it lives as long as the device.
    std::string name = "silent";
};

} // namespace

// Each call makes a new, independent instance with no state shared between them.
std::unique_ptr<AudioDevice> CreateSilentAudioDevice() { return std::make_unique<SilentAudioDevice>(); }

} // namespace voxra::platform
