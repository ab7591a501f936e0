// Monotonic millisecond clock behind an injectable source.
#include "platform/Clock.h"
#include <ctime>

namespace voxra::platform {
namespace {

uint32_t RealTime()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The value is computed in 64 bits so seconds times 1000 cannot overflow. The cast keeps the
    // low 32 bits, which gives the wrap that ElapsedMs handles.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

TimeSource source = nullptr;

} // namespace

// An installed source fully replaces the real clock.
uint32_t timeGetTime() { return source ? source() : RealTime(); }

void SetTimeSource(TimeSource s) { source = s; }

} // namespace voxra::platform
