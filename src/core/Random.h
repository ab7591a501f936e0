// The one process-wide pseudo-random generator. Its sequence is part of what a scene does
// (emitters, the saver controller's shuffle), so it is fixed here rather than taken from libc.
#pragma once
#include <cstdint>

namespace voxra {

constexpr int kRandMax = 32767;

// s = s * 214013 + 2531011 (mod 2^32); returns bits 16..30 of s.
int rand();
void srand(uint32_t seed);

// rand() / 32767: a value from 0 to 1.
inline float RandUnit() { return static_cast<float>(rand()) / static_cast<float>(kRandMax); }

} // namespace voxra
