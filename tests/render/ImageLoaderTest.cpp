// Our DDS reader against damaged files: every seed layout decodes whole, every truncated
// prefix and every header field set to an extreme is refused or decodes consistently.
#include "fuzz/DdsSeedWriter.h"
#include "render/ImageLoader.h"

#include <gtest/gtest.h>

using namespace voxra;
using namespace voxra::platform;

namespace {

// What a decoded image must satisfy whatever the input.
void ExpectConsistent(const DecodedImage& image)
{
    ASSERT_FALSE(image.levels.empty());
    for (const ImageLevel& level : image.levels) {
        uint64_t expected = image.format == FMT_A8R8G8B8 || image.format == FMT_X8R8G8B8
                                ? uint64_t(level.width) * level.height * 4
                                : uint64_t((level.width + 3) / 4) * ((level.height + 3) / 4) * DxtBlockBytes(image.format);
        EXPECT_EQ(level.data.size(), expected);
    }
}

// A cut inside the first level is refused; a cut in the mip chain keeps the whole levels.
TEST(DdsReader, SeedLayoutsDecodeAndTruncationsAreRefusedOrKeepWholeLevels)
{
    const Format formats[] = {FMT_DXT1, FMT_DXT5, FMT_A8R8G8B8, FMT_X8R8G8B8, FMT_X8R8G8B8, FMT_X8R8G8B8, FMT_A8R8G8B8};
    auto seeds = ddsseed::Seeds();
    ASSERT_EQ(seeds.size(), std::size(formats));
    for (size_t s = 0; s < seeds.size(); ++s) {
        DecodedImage image;
        ASSERT_TRUE(DecodeImage(seeds[s].data(), seeds[s].size(), image)) << "seed " << s;
        EXPECT_EQ(image.format, formats[s]) << "seed " << s;
        ExpectConsistent(image);
        std::vector<uint32_t> argb;
        EXPECT_TRUE(ImagePixels(image, argb));
        // Seed 0 carries three levels of DXT1 blocks: 32 bytes for 8 x 8, then 8 and 8.
        size_t firstLevelEnd = s == 0 ? 128 + 32 : seeds[s].size();
        for (size_t cut = 0; cut < seeds[s].size(); ++cut) {
            DecodedImage partial;
            bool ok = DecodeImage(seeds[s].data(), cut, partial);
            EXPECT_EQ(ok, cut >= firstLevelEnd) << "seed " << s << " cut at " << cut;
            if (ok) {
                ExpectConsistent(partial);
                EXPECT_LT(partial.levels.size(), image.levels.size());
            }
        }
    }
}

TEST(DdsReader, ExtremeHeaderFieldsAreRefusedOrConsistent)
{
    const std::vector<uint8_t> base = ddsseed::Seeds()[0];
    const size_t fields[] = {4, 8, 12, 16, 20, 28, 76, 80, 84, 88, 92, 96, 100, 104};
    const uint32_t values[] = {0, 1, 3, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x10000u, 65537};
    int decoded = 0;
    for (size_t field : fields)
        for (uint32_t v : values) {
            std::vector<uint8_t> bytes = base;
            for (int i = 0; i < 4; ++i)
                bytes[field + i] = uint8_t(v >> (8 * i));
            DecodedImage image;
            if (DecodeImage(bytes.data(), bytes.size(), image)) {
                ++decoded;
                SCOPED_TRACE("field " + std::to_string(field) + " = " + std::to_string(v));
                ExpectConsistent(image);
            }
        }
    EXPECT_GT(decoded, 0) << "fields the reader ignores still decode";
}

} // namespace
