// Picture files into device textures: JPG, PNG, BMP and TGA through stb_image (rows top first
// whatever the file's own orientation), and DDS through a small reader of our own (DXT1/3/5
// kept compressed, uncompressed RGB/luminance/alpha layouts decoded). Textures are made in the
// asked format with a mip chain, converting and compressing on the CPU where needed.
#pragma once
#include "platform/Gfx.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace voxra {

// Pictures larger than this on a side, or with more pixels than the second limit, are
// refused before any pixel is decoded. Pictures above the device's own limit still decode, so
// the texture manager can retry them at a smaller size.
constexpr uint32_t kMaxImageSide = 65536;
constexpr uint64_t kMaxImagePixels = uint64_t(64) << 20;

struct ImageLevel {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> data; // ARGB pixels (uint32 each) or DXT blocks, rows top first
};

struct DecodedImage {
    // A8R8G8B8 or X8R8G8B8 for decoded pixels; DXT1, DXT3 or DXT5 for blocks as stored.
    platform::Format format = platform::FMT_UNKNOWN;
    std::vector<ImageLevel> levels; // level 0 first; only DDS files carry more than one
};

// False for data that is no picture we read, is damaged, or is too large.
bool DecodeImage(const uint8_t* bytes, size_t size, DecodedImage& out);

// Level 0 as ARGB pixels, decompressing DXT blocks when needed.
bool ImagePixels(const DecodedImage& image, std::vector<uint32_t>& argb);

// DXT block coding, exposed for tests.
void DecodeDxtBlock(platform::Format format, const uint8_t* block, uint32_t argb[16]);
void EncodeDxtBlock(platform::Format format, const uint32_t argb[16], uint8_t* block);
uint32_t DxtBlockBytes(platform::Format format);

// The formats textures can be made in from pictures.
bool IsConvertibleFormat(platform::Format format);

// A managed texture from picture bytes: width or height 0 keeps the
// picture's size, levels 0 makes the full chain, FMT_UNKNOWN keeps the picture's format.
// ERR_OUTOFVIDEOMEMORY when the device refuses the size, E_FAIL for unreadable data.
platform::HRESULT CreateTextureFromImage(platform::GfxDevice* device, const uint8_t* bytes, size_t size,
                                         uint32_t width, uint32_t height, uint32_t levels, platform::Format format,
                                         platform::Texture** texture);

} // namespace voxra
