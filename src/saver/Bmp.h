// The dialog's and the preview's pictures: Windows BMP files, read with every size checked
// against the data so a damaged or hostile file is refused instead of read past.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxra {

struct BmpImage {
    int32_t width = 0;
    int32_t height = 0; // rows, stored top-down whatever the file's order
    uint16_t bitCount = 0;
    uint32_t rowSize = 0; // bytes per stored row, a multiple of 4
    std::vector<uint32_t> palette; // 0x00RRGGBB, at most 256 entries
    std::vector<uint8_t> pixels;   // rowSize * height bytes, first row at the top
};

enum BmpResult : int { kBmpOk = 0, kBmpDamaged = 1, kBmpNotBmp = 2 };

// Uncompressed 1, 4, 8, 16, 24 and 32-bit pictures with a 40-byte or longer info header.
// bfOffBits and biClrUsed are honoured; the palette holds at most 2^bits (and 256) entries.
int ReadBmp(const uint8_t* data, size_t size, BmpImage& image, std::string& error);

// The picture as 0xFFRRGGBB pixels, top row first; a palette index past the palette is black.
std::vector<uint32_t> BmpToArgb(const BmpImage& image);

} // namespace voxra
