// Entry point of all three programs; the build chooses which application runs through `mode`.
#include "app/Random.h"
#include <ctime>

namespace {
constexpr int mode = VOXRA_MODE;
}

int main(int argc, char** argv)
{
    voxra::srand(static_cast<uint32_t>(std::time(nullptr)));
    (void)mode;
    return 0;
}
