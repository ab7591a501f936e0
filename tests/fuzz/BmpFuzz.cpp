// libFuzzer target over the saver's BMP reader: a picture it takes must hold exactly the rows
// its header claims and convert to one pixel per texel; one it refuses must say why.
#include "saver/Bmp.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace voxra;
    BmpImage image;
    std::string error;
    int result = ReadBmp(data, size, image, error);
    if (result != kBmpOk) {
        if (error.empty() || !image.pixels.empty())
            __builtin_trap();
        return 0;
    }
    if (image.width <= 0 || image.height <= 0 || image.palette.size() > 256 ||
        image.pixels.size() != size_t(image.rowSize) * size_t(image.height) ||
        uint64_t(image.rowSize) * 8 < uint64_t(image.width) * image.bitCount)
        __builtin_trap();
    if (BmpToArgb(image).size() != size_t(image.width) * size_t(image.height))
        __builtin_trap();
    return 0;
}
