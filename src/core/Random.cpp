// Linear congruential generator shared by every subsystem.
#include "core/Random.h"

namespace voxra {
namespace {
uint32_t state = 1;
}

int rand()
{
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

void srand(uint32_t seed) { state = seed; }

} // namespace voxra
