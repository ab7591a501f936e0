// CRC-32 against a bit-by-bit reference: every length around the 16- and 64-byte steps of the
// folded path, at every alignment, continued from any earlier result, and known check values.
#include "archive/Crc32.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using voxra::Crc32;

namespace {

uint32_t Reference(const uint8_t* p, size_t n, uint32_t previous)
{
    uint32_t c = ~previous;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

} // namespace

TEST(Crc32, KnownValues)
{
    struct Case {
        std::string text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        {std::string(1000, 'a'), 0x9A38DA03},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Crc32(c.text.data(), c.text.size()), c.crc) << c.text.substr(0, 20);
}

TEST(Crc32, AgreesWithTheBitwiseReference)
{
    std::vector<uint8_t> bytes(1100);
    uint32_t x = 5;
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    for (size_t offset = 0; offset < 16; ++offset)
        for (size_t n = 0; n + offset <= 1024 + 64; ++n) {
            uint32_t previous = static_cast<uint32_t>(n * 2654435761u);
            ASSERT_EQ(Crc32(bytes.data() + offset, n, previous), Reference(bytes.data() + offset, n, previous))
                << "offset " << offset << " length " << n;
        }
    // A block checked in two parts gives the CRC of the whole, wherever it is split.
    uint32_t whole = Crc32(bytes.data(), bytes.size());
    for (size_t split = 0; split <= bytes.size(); split += 7)
        ASSERT_EQ(Crc32(bytes.data() + split, bytes.size() - split, Crc32(bytes.data(), split)), whole) << split;
}
