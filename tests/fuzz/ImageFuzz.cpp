// libFuzzer target over picture decoding (our DDS reader, and what stb_image reads): whatever
// decodes must hold exactly the bytes its levels claim, and must convert to pixels.
#include "render/ImageLoader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace voxra;
    DecodedImage image;
    if (!DecodeImage(data, size, image))
        return 0;
    if (image.levels.empty())
        __builtin_trap();
    for (const ImageLevel& level : image.levels) {
        uint64_t expected = image.format == platform::FMT_A8R8G8B8 || image.format == platform::FMT_X8R8G8B8
                                ? uint64_t(level.width) * level.height * 4
                                : uint64_t((level.width + 3) / 4) * ((level.height + 3) / 4) * DxtBlockBytes(image.format);
        if (level.width == 0 || level.height == 0 || level.data.size() != expected)
            __builtin_trap();
    }
    std::vector<uint32_t> argb;
    if (!ImagePixels(image, argb) || argb.size() != size_t(image.levels[0].width) * image.levels[0].height)
        __builtin_trap();
    return 0;
}
