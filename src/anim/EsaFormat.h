// The ".esa" clip file: per-bone position and rotation keys in model space, sampled every
// interval plus one key at the clip's exact end. Reading checks every count against the bytes
// at hand, so a damaged or hostile file is refused before it sizes any memory.
#pragma once
#include "core/Math.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

constexpr uint16_t kEsaVersion = 0x0303;

struct EsaPositionKey {
    int32_t time = 0; // ms
    Vector3 position;
};

struct EsaRotationKey {
    int32_t time = 0; // ms
    Quaternion rotation;
};

struct EsaTrack {
    char name[128] = "";
    int32_t parent = -1;
    std::vector<EsaPositionKey> positions;
    std::vector<EsaRotationKey> rotations;
};

struct EsaClip {
    int32_t length = 0;   // ms
    int32_t interval = 0; // ms between keys
    std::vector<EsaTrack> tracks;
};

// False, with a short reason, for anything but a complete file of the accepted version. Every
// track the file holds is read; the caller decides which of them a skeleton uses.
bool ParseEsa(const uint8_t* data, size_t size, EsaClip& out, std::string* error = nullptr);

// The file as ParseEsa reads it (importer, tests, fuzz seeds).
std::vector<uint8_t> WriteEsa(const EsaClip& clip);

} // namespace voxra
