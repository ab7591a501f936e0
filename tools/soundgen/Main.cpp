// voxra-soundgen <folder>: synthesises the sounds the sample data uses and writes them into the
// folder. Everything is computed from fixed notes and envelopes, so a rerun gives the same sound
// (the OGG container's stream serial numbers may differ).
#include "core/FileIO.h"
#include "platform/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

using voxra::platform::SoundFileKind;

constexpr int kRate = 44100;

struct Sound {
    int channels = 1;
    std::vector<float> v; // interleaved
    size_t Frames() const { return v.size() / static_cast<size_t>(channels); }
};

Sound Make(float seconds, int channels)
{
    Sound s;
    s.channels = channels;
    s.v.assign(static_cast<size_t>(seconds * kRate) * static_cast<size_t>(channels), 0.0f);
    return s;
}

void Normalise(Sound& s, float peak)
{
    float m = 0.0f;
    for (float x : s.v)
        m = std::max(m, std::fabs(x));
    if (m > 0.0f)
        for (float& x : s.v)
            x *= peak / m;
}

// A frequency moved to the nearest whole number of cycles per `period` seconds, so a tone at it
// joins up with itself when the period loops.
double Periodic(double hz, double period) { return std::round(hz * period) / period; }

// Soft voice: a sine with a little second and third harmonic, phase in cycles.
float Voice(double cycles)
{
    double p = 2.0 * std::numbers::pi * cycles;
    return static_cast<float>(std::sin(p) + 0.18 * std::sin(2.0 * p) + 0.06 * std::sin(3.0 * p));
}

// Ambient loop: four chords, each faded in and out with a raised-cosine window that overlaps its
// neighbours by half, arranged around a circle so the last chord fades into the first. Every
// frequency is periodic in the loop's length, so the loop has no seam.
Sound AmbientLoop()
{
    constexpr double kLength = 16.0;
    constexpr double kChord = kLength / 4.0;
    const double chords[4][4] = {
        {110.00, 164.81, 220.00, 261.63}, // A minor
        {87.31, 130.81, 220.00, 329.63},  // F major seventh
        {130.81, 196.00, 329.63, 392.00}, // C major
        {98.00, 146.83, 246.94, 293.66},  // G major
    };
    Sound s = Make(static_cast<float>(kLength), 2);
    size_t frames = s.Frames();
    for (size_t f = 0; f < frames; ++f) {
        double t = static_cast<double>(f) / kRate;
        double l = 0.0, r = 0.0;
        for (int c = 0; c < 4; ++c) {
            // Circular distance from the chord's centre, in chord lengths.
            double d = std::fmod(t - c * kChord + 1.5 * kLength, kLength) - 0.5 * kLength;
            double u = d / kChord;
            if (u <= -1.0 || u >= 1.0)
                continue;
            double w = 0.5 + 0.5 * std::cos(std::numbers::pi * u);
            for (int n = 0; n < 4; ++n) {
                double hz = chords[c][n];
                // The two sides are detuned a little for width; each voice breathes slowly.
                double fl = Periodic(hz, kLength);
                double fr = Periodic(hz * 1.004, kLength);
                double breath = 0.75 + 0.25 * std::sin(2.0 * std::numbers::pi * (t / kLength * (n + 1) + 0.13 * n));
                double gain = w * breath * (n == 0 ? 1.0 : 0.7);
                l += gain * Voice(fl * t);
                r += gain * Voice(fr * t + 0.25);
            }
        }
        // A high shimmer an octave and a fifth above the root, swelling twice per loop.
        double sh = 0.08 * (0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * 2.0 * t / kLength));
        double shimmer = sh * std::sin(2.0 * std::numbers::pi * Periodic(660.0, kLength) * t);
        s.v[f * 2] = static_cast<float>(l + shimmer);
        s.v[f * 2 + 1] = static_cast<float>(r + shimmer);
    }
    Normalise(s, 0.5f);
    return s;
}

// Start piece: a plucked rising A minor arpeggio over a swelling pad that fades out as the loop
// (which opens on the same chord) begins.
Sound StartPiece()
{
    constexpr float kLength = 6.0f;
    const double notes[] = {220.00, 261.63, 329.63, 440.00, 523.25, 659.26};
    Sound s = Make(kLength, 2);
    size_t frames = s.Frames();
    for (size_t f = 0; f < frames; ++f) {
        double t = static_cast<double>(f) / kRate;
        double l = 0.0, r = 0.0;
        for (int n = 0; n < 6; ++n) {
            double start = 0.45 * n;
            if (t < start)
                continue;
            double age = t - start;
            double env = std::exp(-2.2 * age) * std::min(1.0, age / 0.005);
            double v = env * Voice(notes[n] * age);
            double pan = static_cast<double>(n) / 5.0; // left to right as the notes rise
            l += v * (1.0 - 0.6 * pan);
            r += v * (0.4 + 0.6 * pan);
        }
        double swell = std::sin(std::numbers::pi * t / kLength);
        double pad = 0.35 * swell * swell * (Voice(110.0 * t) + 0.7 * Voice(164.81 * t) + 0.6 * Voice(220.0 * t));
        s.v[f * 2] = static_cast<float>(l + pad);
        s.v[f * 2 + 1] = static_cast<float>(r + pad);
    }
    Normalise(s, 0.5f);
    return s;
}

// A struck bell: inharmonic partials, the higher ones dying faster.
Sound Chime()
{
    Sound s = Make(2.5f, 1);
    const double ratios[] = {1.0, 2.76, 5.40, 8.93};
    const double decays[] = {1.6, 2.6, 4.5, 7.0};
    const double gains[] = {1.0, 0.5, 0.28, 0.15};
    for (size_t f = 0; f < s.Frames(); ++f) {
        double t = static_cast<double>(f) / kRate;
        double v = 0.0;
        for (int p = 0; p < 4; ++p)
            v += gains[p] * std::exp(-decays[p] * t) * std::sin(2.0 * std::numbers::pi * 880.0 * ratios[p] * t);
        s.v[f] = static_cast<float>(v * std::min(1.0, t / 0.002));
    }
    Normalise(s, 0.7f);
    return s;
}

// A water drop: a quick downward sweep.
Sound Drip()
{
    Sound s = Make(0.35f, 1);
    double phase = 0.0;
    for (size_t f = 0; f < s.Frames(); ++f) {
        double t = static_cast<double>(f) / kRate;
        double hz = 500.0 + 900.0 * std::exp(-18.0 * t);
        phase += hz / kRate;
        s.v[f] = static_cast<float>(std::exp(-14.0 * t) * std::min(1.0, t / 0.001) * std::sin(2.0 * std::numbers::pi * phase));
    }
    Normalise(s, 0.7f);
    return s;
}

// A machine hum for looped sounds: harmonics of 110 Hz with a tremolo, periodic in its length.
Sound Hum()
{
    constexpr double kLength = 2.0;
    Sound s = Make(static_cast<float>(kLength), 1);
    for (size_t f = 0; f < s.Frames(); ++f) {
        double t = static_cast<double>(f) / kRate;
        double trem = 0.8 + 0.2 * std::sin(2.0 * std::numbers::pi * 2.0 * t / kLength);
        double v = std::sin(2.0 * std::numbers::pi * 110.0 * t) + 0.5 * std::sin(2.0 * std::numbers::pi * 220.0 * t) +
                   0.25 * std::sin(2.0 * std::numbers::pi * 330.0 * t);
        s.v[f] = static_cast<float>(trem * v);
    }
    Normalise(s, 0.6f);
    return s;
}

bool Write(const std::filesystem::path& folder, const char* name, const Sound& s, SoundFileKind kind)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!voxra::platform::EncodeSoundFile(s.v, s.channels, kRate, kind, 0.35, bytes, error)) {
        std::fprintf(stderr, "voxra-soundgen: %s: %s\n", name, error.c_str());
        return false;
    }
    std::string path = (folder / name).string();
    if (!voxra::WriteFileReplacing(path, bytes, error)) {
        std::fprintf(stderr, "voxra-soundgen: %s\n", error.c_str());
        return false;
    }
    std::printf("%s: %zu frames, %d channel(s), %zu bytes\n", path.c_str(), s.Frames(), s.channels, bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: voxra-soundgen <output folder>\n");
        return 2;
    }
    std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        std::fprintf(stderr, "voxra-soundgen: %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    bool ok = Write(folder, "Ambient.ogg", AmbientLoop(), SoundFileKind::OggVorbis) &&
              Write(folder, "Start.ogg", StartPiece(), SoundFileKind::OggVorbis) &&
              Write(folder, "Chime.ogg", Chime(), SoundFileKind::OggVorbis) &&
              Write(folder, "Drip.wav", Drip(), SoundFileKind::Wav16) &&
              Write(folder, "Hum.wav", Hum(), SoundFileKind::Wav16);
    return ok ? 0 : 1;
}
