// BMP reading.
#include "saver/Bmp.h"

#include <cstring>

namespace voxra {

namespace {

// Reads little-endian values byte by byte, so the result does not depend on the host's byte order.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

constexpr int64_t kMaxSide = 16384;
// 64 << 20 is 67108864 pixels, so a 16384x16384 picture is refused even though each side is within
// kMaxSide.
constexpr int64_t kMaxPixels = int64_t(64) << 20;

// Records the reason and reports a damaged file.
int Fail(std::string& error, const char* why)
{
    error = why;
    return kBmpDamaged;
}

} // namespace

int ReadBmp(const uint8_t* data, size_t size, BmpImage& image, std::string& error)
{
    // The image is reset first, so every failure path leaves it empty.
    image = BmpImage{};
    if (!data || size < 2 || data[0] != 'B' || data[1] != 'M') {
        error = "not a BMP picture (no \"BM\")";
        return kBmpNotBmp;
    }
    // The 14-byte file header plus the smallest 40-byte info header.
    if (size < 14 + 40)
        return Fail(error, "BMP headers cut short");
    const uint8_t* info = data + 14;
    uint32_t infoSize = U32(info);
    // Since size is at least 54, size - 14 cannot underflow.
    if (infoSize < 40 || infoSize > size - 14)
        return Fail(error, "BMP info header size does not fit the data");
    int32_t width = int32_t(U32(info + 4));
    int32_t rawHeight = int32_t(U32(info + 8));
    uint32_t planes = U16(info + 12);
    uint32_t bits = U16(info + 14);
    uint32_t compression = U32(info + 16);
    uint32_t clrUsed = U32(info + 32);
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        return Fail(error, "BMP size is zero or negative");
    int64_t height = rawHeight < 0 ? -int64_t(rawHeight) : rawHeight;
    if (width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels)
        return Fail(error, "BMP picture too large");
    if (planes != 1)
        return Fail(error, "BMP plane count is not 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(error, "BMP bit count not supported");
    if (compression != 0)
        return Fail(error, "compressed BMP pictures are not supported");

    uint64_t paletteOffset = 14 + uint64_t(infoSize);
    uint64_t paletteEntries = 0;
    if (bits <= 8) {
        uint64_t most = uint64_t(1) << bits;
        // A clrUsed of 0 means the full 2^bits palette: 16 entries for 4 bits, 256 for 8. An 8-bit
        // file claiming 300 entries is refused. Above 8 bits clrUsed is ignored and there is no
        // palette.
        paletteEntries = clrUsed ? clrUsed : most;
        if (paletteEntries > most)
            return Fail(error, "BMP palette larger than its bit count allows");
    }
    uint64_t paletteEnd = paletteOffset + paletteEntries * 4;
    uint32_t offBits = U32(data + 10);
    // A bfOffBits of 0 places the pixels directly after the palette.
    uint64_t pixelOffset = offBits ? offBits : paletteEnd;
    if (paletteEnd > size || pixelOffset < paletteEnd)
        return Fail(error, "BMP palette overlaps the pixels or the end of the data");
    // Rows are padded to 4 bytes. Width 3 at 24 bits is 72 bits, which becomes 12 bytes; width 10
    // at 1 bit becomes 4 bytes. The 64-bit arithmetic cannot overflow within the size limits.
    uint64_t rowSize = ((uint64_t(width) * bits + 31) / 32) * 4;
    uint64_t pixelBytes = rowSize * uint64_t(height);
    // pixelOffset is checked against size first, so the subtraction cannot wrap around.
    if (pixelOffset > size || pixelBytes > size - pixelOffset)
        return Fail(error, "BMP pixel rows run past the end of the data");

    image.width = width;
    image.height = int32_t(height);
    image.bitCount = uint16_t(bits);
    image.rowSize = uint32_t(rowSize);
    image.palette.resize(size_t(paletteEntries));
    for (uint64_t i = 0; i < paletteEntries; ++i)
        image.palette[size_t(i)] = U32(data + paletteOffset + i * 4) & 0x00FFFFFFu;
    image.pixels.resize(size_t(pixelBytes));
    const uint8_t* src = data + pixelOffset;
    for (int64_t row = 0; row < height; ++row) {
        // Files store the bottom row first unless the height is negative.
        int64_t from = rawHeight < 0 ? row : height - 1 - row;
        // Negative-height files are already top-down and are copied row for row; the others are
        // flipped so row 0 is the top row.
        std::memcpy(image.pixels.data() + row * rowSize, src + from * rowSize, size_t(rowSize));
    }
    return kBmpOk;
}

std::vector<uint32_t> BmpToArgb(const BmpImage& image)
{
    std::vector<uint32_t> out(size_t(image.width) * size_t(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.pixels.data() + size_t(y) * image.rowSize;
        for (int32_t x = 0; x < image.width; ++x) {
            uint32_t rgb = 0;
            switch (image.bitCount) {
            case 1:
            case 4:
            case 8: {
                // Palette pixels are packed with the leftmost one in the high bits. At 4 bits and
                // x = 3, perByte is 2, the byte is row[1] and the shift is 0, giving the low
                // nibble.
                uint32_t perByte = 8 / image.bitCount;
                uint32_t byte = row[x / perByte];
                uint32_t shift = (perByte - 1 - x % perByte) * image.bitCount;
                uint32_t index = (byte >> shift) & ((1u << image.bitCount) - 1);
                rgb = index < image.palette.size() ? image.palette[index] : 0;
                break;
            }
            case 16: {
                uint32_t v = U16(row + x * 2); // 5-5-5
                uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                // Each 5-bit channel is scaled to 0..255, so 31 becomes 255 and 16 becomes 131.
                rgb = (r * 255 / 31) << 16 | (g * 255 / 31) << 8 | (b * 255 / 31);
                break;
            }
            // The bytes are stored in blue, green, red order.
            case 24: rgb = uint32_t(row[x * 3]) | uint32_t(row[x * 3 + 1]) << 8 | uint32_t(row[x * 3 + 2]) << 16; break;
            // Only 32 bits reaches this case, since ReadBmp accepts no other bit count; the top
            // byte is dropped.
            default: rgb = U32(row + x * 4) & 0x00FFFFFFu; break;
            }
            // Alpha is always opaque.
            out[size_t(y) * image.width + x] = 0xFF000000u | rgb;
        }
    }
    return out;
}

} // namespace voxra
