// Decoding pictures, DXT block coding, mip chains and format conversion for textures.
#include "render/ImageLoader.h"

#include <stb/stb_dxt.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace voxra {

using namespace platform;

namespace {

// ---------------------------------------------------------------- little helpers

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Counts the mip levels down to 1x1 by shifting the longer side until it reaches zero. For 256x64
// the shifts 1 to 8 stay nonzero (256 >> 8 = 1), so the result is 9 levels: 256, 128, ... 1.
uint32_t FullChain(uint32_t w, uint32_t h)
{
    uint32_t n = 1;
    while ((std::max(w, h) >> n) > 0)
        ++n;
    return n;
}

// Number of 4-pixel DXT blocks along one side, rounded up and never below one: 5 gives 2, 1 gives
// 1, and 0 also gives 1.
uint32_t Blocks(uint32_t size) { return std::max(1u, (size + 3) / 4); }

bool IsDxt(Format f) { return f == FMT_DXT1 || f == FMT_DXT3 || f == FMT_DXT5; }

// ---------------------------------------------------------------- DDS

constexpr uint32_t kDdsMagic = 0x20534444u; // "DDS "
// Bits tested in the DDS header's flags, pixel-format flags and caps2 fields. No other bits of
// those fields are read.
constexpr uint32_t kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfAlpha = 0x2;
constexpr uint32_t kDdpfFourCC = 0x4;
constexpr uint32_t kDdpfRgb = 0x40;
constexpr uint32_t kDdpfLuminance = 0x20000;
constexpr uint32_t kCaps2Cubemap = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;

// A channel described by a bit mask, scaled to 8 bits.
struct MaskChannel {
    // The mask exactly as the header gives it. Zero means the file has no such channel.
    uint32_t mask = 0;
    // Position of the mask's lowest set bit, which is where raw values are shifted down from.
    int shift = 0;
    // The mask shifted down to bit 0. This is the largest raw value the channel can hold, and it
    // is used as the divisor in Get.
    uint32_t max = 0;
    // Finds the shift by scanning up from bit 0. The early return for a zero mask keeps that scan
    // from running forever.
    explicit MaskChannel(uint32_t m) : mask(m)
    {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        max = mask >> shift;
    }
    // Returns `missing` for an absent channel. This lets a file without alpha come out opaque, and
    // one without colour come out black.
    uint32_t Get(uint32_t pixel, uint32_t missing) const
    {
        if (!mask)
            return missing;
        uint32_t v = (pixel & mask) >> shift;
        // Rescales the raw value from 0..max to 0..255, rounding to nearest. For a 5-bit mask (max
        // 31), v = 16 gives (4080 + 15) / 31 = 132. The 64-bit product keeps a 32-bit mask from
        // overflowing.
        return max ? uint32_t((uint64_t(v) * 255 + max / 2) / max) : 0;
    }
};

// Checks the magic and header size, then refuses cube maps and volume textures. DXT levels are
// copied as raw blocks, and mask-described pixels are unpacked to ARGB words. Reading stops at the
// first level the data cannot hold, and the call fails only if level 0 itself did not fit.
bool DecodeDds(const uint8_t* bytes, size_t size, DecodedImage& out)
{
    // 128 bytes is the 4-byte magic plus the 124-byte header, and the header's own size field must
    // say 124.
    if (size < 128 || ReadU32(bytes) != kDdsMagic || ReadU32(bytes + 4) != 124)
        return false;
    // Offsets below are relative to the header, not the file: height at h + 8 is file byte 12.
    const uint8_t* h = bytes + 4;
    uint32_t flags = ReadU32(h + 4);
    uint32_t height = ReadU32(h + 8);
    uint32_t width = ReadU32(h + 12);
    // The stored mip count is used only when its flag is set. A stored zero is raised to one
    // level.
    uint32_t mipCount = (flags & kDdsdMipMapCount) ? std::max(1u, ReadU32(h + 24)) : 1;
    uint32_t pfFlags = ReadU32(h + 76);
    uint32_t fourCC = ReadU32(h + 80);
    uint32_t bitCount = ReadU32(h + 84);
    uint32_t masks[4] = {ReadU32(h + 88), ReadU32(h + 92), ReadU32(h + 96), ReadU32(h + 100)};
    uint32_t caps2 = ReadU32(h + 108);
    // Size limits are checked before anything is allocated, so a damaged header cannot request a
    // huge buffer.
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
        uint64_t(width) * height > kMaxImagePixels)
        return false;
    if (caps2 & (kCaps2Cubemap | kCaps2Volume))
        return false;
    // A level count beyond the full chain is cut back. A 4x4 file claiming 10 levels keeps 3.
    mipCount = std::min(mipCount, FullChain(width, height));

    Format format = FMT_UNKNOWN;
    // FourCC files must be one of the DXT codes, and any other code is refused. Without a FourCC,
    // the uncompressed branch below applies.
    if (pfFlags & kDdpfFourCC) {
        // The premultiplied variants carry the same blocks.
        if (fourCC == MakeFourCC('D', 'X', 'T', '1'))
            format = FMT_DXT1;
        else if (fourCC == MakeFourCC('D', 'X', 'T', '2') || fourCC == MakeFourCC('D', 'X', 'T', '3'))
            format = FMT_DXT3;
        else if (fourCC == MakeFourCC('D', 'X', 'T', '4') || fourCC == MakeFourCC('D', 'X', 'T', '5'))
            format = FMT_DXT5;
        else
            return false;
    } else if (!(pfFlags & (kDdpfRgb | kDdpfLuminance | kDdpfAlpha)) ||
               !(bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32)) {
        // Uncompressed data needs at least one of the RGB, luminance or alpha flags, and a whole
        // number of bytes per pixel.
        return false;
    }

    // Pixel data starts straight after the header, and `offset` advances level by level.
    size_t offset = 128;
    // Cleared so that nothing from an earlier decode stays in `out`, even when the loop keeps only
    // some of the levels.
    out = DecodedImage{};
    for (uint32_t level = 0; level < mipCount; ++level) {
        // Each level halves both sides, clamped at 1. For an 8x2 image, level 2 is 2x1.
        uint32_t w = std::max(1u, width >> level), hgt = std::max(1u, height >> level);
        ImageLevel lv;
        lv.width = w;
        lv.height = hgt;
        if (format != FMT_UNKNOWN) {
            // For example, a 10x6 DXT1 level takes 3 x 2 blocks of 8 bytes each, which is 48
            // bytes.
            size_t bytesNeeded = size_t(Blocks(w)) * Blocks(hgt) * DxtBlockBytes(format);
            // `offset` only grows after this check passes, so `size - offset` never wraps. A
            // truncated file keeps the levels already read.
            if (size - offset < bytesNeeded)
                break;
            lv.data.assign(bytes + offset, bytes + offset + bytesNeeded);
            offset += bytesNeeded;
        } else {
            size_t pixelBytes = bitCount / 8;
            size_t bytesNeeded = pixelBytes * w * hgt;
            if (size - offset < bytesNeeded)
                break;
            // The red mask also serves luminance files. Green and blue come from their masks only
            // when the RGB flag is set.
            MaskChannel r((pfFlags & kDdpfRgb) || (pfFlags & kDdpfLuminance) ? masks[0] : 0);
            MaskChannel g((pfFlags & kDdpfRgb) ? masks[1] : 0);
            MaskChannel b((pfFlags & kDdpfRgb) ? masks[2] : 0);
            // Alpha is read only when an alpha flag is set. Otherwise Get returns 255.
            MaskChannel a((pfFlags & (kDdpfAlphaPixels | kDdpfAlpha)) ? masks[3] : 0);
            bool luminance = (pfFlags & kDdpfLuminance) != 0;
            lv.data.resize(size_t(w) * hgt * 4);
            const uint8_t* src = bytes + offset;
            // Each pixel is assembled little-endian from `pixelBytes` bytes, then split by the
            // masks.
            for (size_t i = 0; i < size_t(w) * hgt; ++i) {
                uint32_t pixel = 0;
                for (size_t k = 0; k < pixelBytes; ++k)
                    pixel |= uint32_t(src[i * pixelBytes + k]) << (8 * k);
                uint32_t rr = r.Get(pixel, 0);
                // For luminance, the grey value is copied into green and blue.
                uint32_t gg = luminance ? rr : g.Get(pixel, 0);
                uint32_t bb = luminance ? rr : b.Get(pixel, 0);
                uint32_t aa = a.Get(pixel, 255);
                uint32_t argb = aa << 24 | rr << 16 | gg << 8 | bb;
                // The ARGB word is stored in host byte order. ImagePixels copies it back the same
                // way.
                std::memcpy(&lv.data[i * 4], &argb, 4);
            }
            offset += bytesNeeded;
        }
        out.levels.push_back(std::move(lv));
    }
    // Reached empty only when level 0 did not fit in the data.
    if (out.levels.empty())
        return false;
    if (format == FMT_UNKNOWN)
        format = (pfFlags & (kDdpfAlphaPixels | kDdpfAlpha)) && masks[3] ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
    out.format = format;
    return true;
}

// ---------------------------------------------------------------- stb_image

bool DecodeStb(const uint8_t* bytes, size_t size, DecodedImage& out)
{
    // stb_image takes an int length, so larger buffers are refused instead of truncated.
    if (size == 0 || size > size_t(INT_MAX))
        return false;
    int w = 0, h = 0, comp = 0;
    // Reads only the header first, so the size limits apply before any pixel is decoded.
    if (!stbi_info_from_memory(bytes, int(size), &w, &h, &comp))
        return false;
    if (w <= 0 || h <= 0 || uint32_t(w) > kMaxImageSide || uint32_t(h) > kMaxImageSide ||
        uint64_t(w) * uint64_t(h) > kMaxImagePixels)
        return false;
    int lw = 0, lh = 0, lc = 0;
    // Asks stb_image for 4 channels whatever the file holds. The file's own channel count stays in
    // `comp`.
    stbi_uc* pixels = stbi_load_from_memory(bytes, int(size), &lw, &lh, &lc, 4);
    if (!pixels)
        return false;
    // A load whose size disagrees with the header read is treated as damaged data, and the pixels
    // are freed first.
    if (lw != w || lh != h) {
        stbi_image_free(pixels);
        return false;
    }
    ImageLevel level;
    level.width = uint32_t(w);
    level.height = uint32_t(h);
    level.data.resize(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        const stbi_uc* p = pixels + i * 4;
        // Reorders stb_image's RGBA bytes into one ARGB word.
        uint32_t argb = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        std::memcpy(&level.data[i * 4], &argb, 4);
    }
    stbi_image_free(pixels);
    out = DecodedImage{};
    // Grey plus alpha (2) and RGBA (4) are the channel counts that carry alpha.
    out.format = (comp == 2 || comp == 4) ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
    out.levels.push_back(std::move(level));
    return true;
}

// ---------------------------------------------------------------- DXT

uint32_t Expand565(uint16_t c)
{
    // Splits the 16-bit 5:6:5 colour into its three fields.
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Copies the top bits into the low bits, so 0 stays 0 and the maximum becomes 255: (31 << 3) |
    // (31 >> 2) = 255.
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return r << 16 | g << 8 | b;
}

// Weighted average of the three colour bytes of `a` and `b`, leaving alpha zero. Weights 2, 1 over
// 3 give the point one third of the way from `a` to `b`.
uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb, uint32_t div)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        out |= ((ca * wa + cb * wb) / div) << shift;
    }
    return out;
}

// Colour part of a block; `fourColour` is forced for DXT3/5, whose colour blocks never use
// the three-colour mode.
void DecodeColourBlock(const uint8_t* block, bool fourColour, uint32_t argb[16])
{
    // The two endpoint colours are stored little-endian in the first four bytes.
    uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint32_t palette[4];
    palette[0] = 0xFF000000u | Expand565(c0);
    palette[1] = 0xFF000000u | Expand565(c1);
    // c0 > c1 selects four opaque colours. Otherwise the third colour is the midpoint and the
    // fourth is transparent black.
    if (fourColour || c0 > c1) {
        palette[2] = 0xFF000000u | Mix(palette[0], palette[1], 2, 1, 3);
        palette[3] = 0xFF000000u | Mix(palette[0], palette[1], 1, 2, 3);
    } else {
        palette[2] = 0xFF000000u | Mix(palette[0], palette[1], 1, 1, 2);
        palette[3] = 0x00000000u;
    }
    // Two bits per pixel, with pixel 0 in the lowest bits, in row order.
    uint32_t bits = ReadU32(block + 4);
    for (int i = 0; i < 16; ++i)
        argb[i] = palette[(bits >> (2 * i)) & 3];
}

// ---------------------------------------------------------------- conversion

// ARGB pixels into one level of `format`; false for formats we do not write.
bool ConvertLevel(Format format, const uint32_t* argb, uint32_t w, uint32_t h, std::vector<uint8_t>& out)
{
    // DXT targets go block by block through EncodeDxtBlock. Other formats are packed pixel by
    // pixel below.
    if (IsDxt(format)) {
        uint32_t bw = Blocks(w), bh = Blocks(h), blockBytes = DxtBlockBytes(format);
        // Sized and zero-filled for the rounded-up block grid.
        out.assign(size_t(bw) * bh * blockBytes, 0);
        uint32_t block[16];
        for (uint32_t by = 0; by < bh; ++by)
            for (uint32_t bx = 0; bx < bw; ++bx) {
                // Edge blocks repeat the last row and column.
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x) {
                        // Clamps reads to the last column or row. With w = 5, block 1 column 2
                        // reads x = min(6, 4) = 4.
                        uint32_t sx = std::min(bx * 4 + x, w - 1), sy = std::min(by * 4 + y, h - 1);
                        block[y * 4 + x] = argb[size_t(sy) * w + sx];
                    }
                EncodeDxtBlock(format, block, &out[(size_t(by) * bw + bx) * blockBytes]);
            }
        return true;
    }
    size_t count = size_t(w) * h;
    switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
        out.resize(count * 4);
        // Both 32-bit formats copy the words as they are; X8R8G8B8 keeps whatever alpha byte was
        // there.
        std::memcpy(out.data(), argb, count * 4);
        return true;
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
    case FMT_A4R4G4B4: {
        out.resize(count * 2);
        for (size_t i = 0; i < count; ++i) {
            uint32_t p = argb[i];
            uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            uint16_t v;
            // Each channel is cut to its top bits, with no rounding.
            if (format == FMT_R5G6B5)
                v = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
            else if (format == FMT_A4R4G4B4)
                v = uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
            else
                v = uint16_t((format == FMT_A1R5G5B5 && a < 128 ? 0 : 1) << 15 | (r >> 3) << 10 | (g >> 3) << 5 |
                             (b >> 3));
            // 16-bit values are written little-endian.
            out[i * 2] = uint8_t(v & 0xFF);
            out[i * 2 + 1] = uint8_t(v >> 8);
        }
        return true;
    }
    case FMT_L8:
    case FMT_A8:
        out.resize(count);
        for (size_t i = 0; i < count; ++i) {
            uint32_t p = argb[i];
            if (format == FMT_A8)
                out[i] = uint8_t(p >> 24);
            else
                out[i] = uint8_t((((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29) >> 8);
        }
        return true;
    // Every format not listed is refused, and CreateTextureFromImage turns that into
    // ERR_NOTAVAILABLE.
    default: return false;
    }
}

// The next mip level: the average of each 2 x 2 group (a single row or column at odd edges).
void HalveLevel(const std::vector<uint32_t>& src, uint32_t w, uint32_t h, std::vector<uint32_t>& dst, uint32_t& dw,
                uint32_t& dh)
{
    // Each side halves with a floor of 1: 5x1 becomes 2x1, and 1x1 stays 1x1.
    dw = std::max(1u, w / 2);
    dh = std::max(1u, h / 2);
    dst.resize(size_t(dw) * dh);
    for (uint32_t y = 0; y < dh; ++y)
        for (uint32_t x = 0; x < dw; ++x) {
            // Reads are clamped to the last row or column, so a side of 1 reads the same texel
            // twice.
            uint32_t x0 = std::min(x * 2, w - 1), x1 = std::min(x * 2 + 1, w - 1);
            uint32_t y0 = std::min(y * 2, h - 1), y1 = std::min(y * 2 + 1, h - 1);
            uint32_t p[4] = {src[size_t(y0) * w + x0], src[size_t(y0) * w + x1], src[size_t(y1) * w + x0],
                             src[size_t(y1) * w + x1]};
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 0;
                for (uint32_t v : p)
                    sum += (v >> shift) & 0xFF;
                // Rounded average of each of the four bytes, alpha included. Adding 2 before
                // dividing by 4 rounds halves up.
                out |= ((sum + 2) / 4) << shift;
            }
            dst[size_t(y) * dw + x] = out;
        }
}

// Locks the level with discard and copies row by row, because the device pitch may exceed the
// data's row size. DXT callers pass one row of blocks as a "row".
HRESULT UploadLevel(Texture* texture, uint32_t level, const std::vector<uint8_t>& data, uint32_t rowBytes,
                    uint32_t rows)
{
    LockedRect locked;
    HRESULT hr = texture->LockRect(level, locked, LOCK_DISCARD);
    if (Failed(hr))
        return hr;
    // Refuses a negative or short pitch, or data shorter than the rows. The level is unlocked
    // before returning so it does not stay locked.
    if (locked.pitch < 0 || uint32_t(locked.pitch) < rowBytes || size_t(rowBytes) * rows > data.size()) {
        texture->UnlockRect(level);
        return E_FAIL;
    }
    auto* dst = static_cast<uint8_t*>(locked.bits);
    for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(dst + size_t(r) * uint32_t(locked.pitch), data.data() + size_t(r) * rowBytes, rowBytes);
    return texture->UnlockRect(level);
}

// Zero marks formats that are not packed as plain pixels. IsConvertibleFormat relies on this to
// refuse them.
uint32_t BytesPerPixel(Format f)
{
    switch (f) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8: return 4;
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
    case FMT_A4R4G4B4: return 2;
    case FMT_L8:
    case FMT_A8: return 1;
    default: return 0;
    }
}

} // namespace

// DXT1 blocks take 8 bytes. Every other format is answered with 16, the DXT3/DXT5 size.
uint32_t DxtBlockBytes(Format format) { return format == FMT_DXT1 ? 8 : 16; }

bool IsConvertibleFormat(Format format) { return IsDxt(format) || BytesPerPixel(format) != 0; }

// DXT3 and DXT5 keep alpha in the first 8 bytes and colour in the last 8, and their colour part
// always uses four colours.
void DecodeDxtBlock(Format format, const uint8_t* block, uint32_t argb[16])
{
    if (format == FMT_DXT1) {
        DecodeColourBlock(block, false, argb);
        return;
    }
    DecodeColourBlock(block + 8, true, argb);
    if (format == FMT_DXT3) {
        for (int i = 0; i < 16; ++i) {
            // Four bits per pixel with the even pixel in the low nibble. Multiplying by 17 maps 15
            // to 255.
            uint32_t a4 = (block[i / 2] >> ((i & 1) * 4)) & 0xF;
            argb[i] = (argb[i] & 0x00FFFFFFu) | (a4 * 17) << 24;
        }
        return;
    }
    uint32_t a0 = block[0], a1 = block[1];
    uint32_t alpha[8] = {a0, a1};
    // a0 > a1 gives six interpolated values; otherwise four are interpolated, plus 0 and 255. With
    // a0 = 255 and a1 = 0, alpha[2] = 1530 / 7 = 218.
    if (a0 > a1) {
        for (uint32_t i = 1; i < 7; ++i)
            alpha[i + 1] = ((7 - i) * a0 + i * a1) / 7;
    } else {
        for (uint32_t i = 1; i < 5; ++i)
            alpha[i + 1] = ((5 - i) * a0 + i * a1) / 5;
        alpha[6] = 0;
        alpha[7] = 255;
    }
    // The 16 three-bit indices fill 48 bits across bytes 2 to 7.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(block[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        argb[i] = (argb[i] & 0x00FFFFFFu) | alpha[(bits >> (3 * i)) & 7] << 24;
}

// Repacks the ARGB words into the RGBA byte order stb_dxt takes, then writes the block layout
// DecodeDxtBlock reads.
void EncodeDxtBlock(Format format, const uint32_t argb[16], uint8_t* block)
{
    unsigned char rgba[64];
    for (int i = 0; i < 16; ++i) {
        rgba[i * 4 + 0] = uint8_t(argb[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(argb[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(argb[i]);
        rgba[i * 4 + 3] = uint8_t(argb[i] >> 24);
    }
    if (format == FMT_DXT5) {
        // stb_dxt's alpha flag of 1 writes the full 16-byte DXT5 block, alpha and colour.
        stb_compress_dxt_block(block, rgba, 1, STB_DXT_HIGHQUAL);
        return;
    }
    if (format == FMT_DXT3) {
        for (int i = 0; i < 8; ++i) {
            // DXT3 alpha keeps the top four bits, with the even pixel in the low nibble to match
            // the decoder.
            uint32_t lo = (argb[i * 2] >> 24) >> 4, hi = (argb[i * 2 + 1] >> 24) >> 4;
            block[i] = uint8_t(lo | hi << 4);
        }
        // The colour half goes after the 8 alpha bytes.
        stb_compress_dxt_block(block + 8, rgba, 0, STB_DXT_HIGHQUAL);
        return;
    }
    stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
}

// Chooses by the magic: DDS goes to the own reader and everything else to stb_image. Fewer than 4
// bytes cannot hold a magic.
bool DecodeImage(const uint8_t* bytes, size_t size, DecodedImage& out)
{
    out = DecodedImage{};
    if (!bytes || size < 4)
        return false;
    if (ReadU32(bytes) == kDdsMagic)
        return DecodeDds(bytes, size, out);
    return DecodeStb(bytes, size, out);
}

bool ImagePixels(const DecodedImage& image, std::vector<uint32_t>& argb)
{
    argb.clear();
    if (image.levels.empty())
        return false;
    const ImageLevel& lv = image.levels[0];
    size_t count = size_t(lv.width) * lv.height;
    // Non-DXT images are taken as 4-byte ARGB words, and level data shorter than that is refused.
    if (!IsDxt(image.format)) {
        if (lv.data.size() < count * 4)
            return false;
        argb.resize(count);
        std::memcpy(argb.data(), lv.data.data(), count * 4);
        return true;
    }
    uint32_t bw = Blocks(lv.width), bh = Blocks(lv.height), blockBytes = DxtBlockBytes(image.format);
    if (lv.data.size() < size_t(bw) * bh * blockBytes)
        return false;
    argb.resize(count);
    uint32_t block[16];
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            DecodeDxtBlock(image.format, &lv.data[(size_t(by) * bw + bx) * blockBytes], block);
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    uint32_t px = bx * 4 + x, py = by * 4 + y;
                    // Pixels of edge blocks that fall past the image are dropped.
                    if (px < lv.width && py < lv.height)
                        argb[size_t(py) * lv.width + px] = block[y * 4 + x];
                }
        }
    return true;
}

// Decodes the bytes, then either uploads the stored DXT chain unchanged or rebuilds every level on
// the CPU. The rebuild path decompresses, resizes, halves, converts and uploads each level in
// turn.
HRESULT CreateTextureFromImage(GfxDevice* device, const uint8_t* bytes, size_t size, uint32_t width, uint32_t height,
                               uint32_t levels, Format format, Texture** texture)
{
    if (!texture)
        return ERR_INVALIDCALL;
    *texture = nullptr;
    if (!device)
        return ERR_INVALIDCALL;
    DecodedImage image;
    if (!DecodeImage(bytes, size, image))
        return E_FAIL;
    // Level 0 exists because DecodeImage only succeeds with at least one level.
    const ImageLevel& top = image.levels[0];
    if (width == 0)
        width = top.width;
    if (height == 0)
        height = top.height;
    if (format == FMT_UNKNOWN)
        format = image.format;
    if (!IsConvertibleFormat(format))
        return ERR_NOTAVAILABLE;
    // Checked after the zero defaults are filled in, so the picture's own size is checked too.
    if (width > kMaxImageSide || height > kMaxImageSide)
        return ERR_OUTOFVIDEOMEMORY;

    // Blocks stored in the asked format and size go up as they are, with the file's own chain.
    bool asStored = IsDxt(format) && format == image.format && width == top.width && height == top.height;
    // Asked levels are clamped to the full chain of the target size: 64x16 allows 7, so asking for
    // 10 gives 7.
    uint32_t full = FullChain(width, height);
    uint32_t levelCount = levels == 0 ? full : std::min(levels, full);
    // The stored chain limits the count. Levels 0 takes all of the file's levels, even beyond the
    // full chain.
    if (asStored)
        levelCount = levels == 0 ? uint32_t(image.levels.size()) : std::min(levelCount, uint32_t(image.levels.size()));

    Texture* tex = nullptr;
    // Created in the managed pool with no usage flags.
    HRESULT hr = device->CreateTexture(width, height, levelCount, 0, format, POOL_MANAGED, &tex);
    if (Failed(hr))
        return hr;
    // The device may create fewer levels than asked, and only those are filled.
    levelCount = std::min(levelCount, tex->LevelCount());

    if (asStored) {
        for (uint32_t l = 0; l < levelCount && Succeeded(hr); ++l) {
            const ImageLevel& lv = image.levels[l];
            // A DXT "row" is one row of blocks, and the level's own stored size gives the row
            // count.
            hr = UploadLevel(tex, l, lv.data, Blocks(lv.width) * DxtBlockBytes(format), Blocks(lv.height));
        }
    } else {
        std::vector<uint32_t> pixels;
        // DXT sources are decompressed here, so a format change works from plain pixels.
        if (!ImagePixels(image, pixels)) {
            tex->Release();
            return E_FAIL;
        }
        // Resizing works on bytes with 4 channels treated alike, so the ARGB word's host byte
        // order does not matter.
        if (width != top.width || height != top.height) {
            std::vector<uint32_t> resized(size_t(width) * height);
            if (!stbir_resize_uint8(reinterpret_cast<const unsigned char*>(pixels.data()), int(top.width),
                                    int(top.height), 0, reinterpret_cast<unsigned char*>(resized.data()), int(width),
                                    int(height), 0, 4)) {
                tex->Release();
                return E_FAIL;
            }
            pixels.swap(resized);
        }
        uint32_t w = width, h = height;
        std::vector<uint8_t> converted;
        std::vector<uint32_t> next;
        for (uint32_t l = 0; l < levelCount && Succeeded(hr); ++l) {
            // Each level after the first is built by halving the one before it, not from level 0.
            if (l > 0) {
                uint32_t nw = 0, nh = 0;
                HalveLevel(pixels, w, h, next, nw, nh);
                pixels.swap(next);
                w = nw;
                h = nh;
            }
            // Converted into the target format, then uploaded with that format's row size.
            if (!ConvertLevel(format, pixels.data(), w, h, converted)) {
                hr = ERR_NOTAVAILABLE;
                break;
            }
            if (IsDxt(format))
                hr = UploadLevel(tex, l, converted, Blocks(w) * DxtBlockBytes(format), Blocks(h));
            else
                hr = UploadLevel(tex, l, converted, w * BytesPerPixel(format), h);
        }
    }
    // Any failure releases the texture, so no partly filled texture reaches the caller.
    if (Failed(hr)) {
        tex->Release();
        return hr;
    }
    *texture = tex;
    return S_OK;
}

} // namespace voxra
