// The millisecond clock: an unsigned 32-bit count that wraps after about 49.7 days, so every
// difference must be taken in unsigned 32-bit arithmetic. Tests replace the source to step
// exact frame times.
#pragma once
#include <cstdint>

namespace voxra::platform {

uint32_t timeGetTime();

using TimeSource = uint32_t (*)();
// nullptr restores the real clock.
void SetTimeSource(TimeSource source);

// Milliseconds elapsed since `earlier` with the wrap handled.
inline uint32_t ElapsedMs(uint32_t now, uint32_t earlier) { return now - earlier; }

} // namespace voxra::platform
