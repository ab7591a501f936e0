// Stored resource names to host paths and archive names; names that leave the Data folder
// are refused; files are found whatever the letter case of the stored name.
#include "render/ResourcePath.h"
#include "core/Text.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using namespace voxra;

// One table drives both MakeHostPath and MakeArchivePath, and each case expects the two to agree
// on acceptance. Host paths come out with forward slashes and archive names with backslashes.
// Doubled, leading and trailing separators and a "./" prefix collapse, and letter case is kept.
// Names are refused if they climb with "..", carry a drive, are absolute, sit outside a Data
// folder, or are empty.
TEST(ResourcePath, StoredNamesBecomeHostAndArchivePaths)
{
    struct Case {
        const char* folder;
        const char* name;
        // A null host marks a refused case, and in every such row the archive column is null too.
        const char* host; // null: refused
        const char* archive;
    };
    const Case cases[] = {
        {"Data\\Textures\\", "Grass.bmp", "Data/Textures/Grass.bmp", "Data\\Textures\\Grass.bmp"},
        {"Data//Shaders", "\\Simple.vsh", "Data/Shaders/Simple.vsh", "Data\\Shaders\\Simple.vsh"},
        {"\\Data\\Meshes\\", "Man.ESA", "Data/Meshes/Man.ESA", "Data\\Meshes\\Man.ESA"},
        {"Data/Textures/Water/", "./WaterBump.ifl", "Data/Textures/Water/WaterBump.ifl",
         "Data\\Textures\\Water\\WaterBump.ifl"},
        {"data\\gui\\", "Font.tga", "data/gui/Font.tga", "data\\gui\\Font.tga"},
        {"Data\\Textures\\", "..\\..\\etc\\passwd", nullptr, nullptr},
        {"Data\\Textures\\", "sub\\..\\x.bmp", nullptr, nullptr},
        {"C:\\Data\\", "x.bmp", nullptr, nullptr},
        {"Data\\", "C:x.bmp", nullptr, nullptr},
        {"", "/etc/passwd", nullptr, nullptr},
        {"Textures\\", "x.bmp", nullptr, nullptr},
        {"Data\\", "", nullptr, nullptr},
        {"", "", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::string host, archive;
        EXPECT_EQ(MakeHostPath(c.folder, c.name, host), c.host != nullptr) << c.folder << c.name;
        EXPECT_EQ(MakeArchivePath(c.folder, c.name, archive), c.archive != nullptr) << c.folder << c.name;
        // A refused name must leave the output string empty, not half-built.
        EXPECT_EQ(host, c.host ? c.host : "");
        EXPECT_EQ(archive, c.archive ? c.archive : "");
    }
}

TEST(ResourcePath, FilesAreFoundIgnoringLetterCase)
{
    testsupport::TempDir dir(true);
    std::filesystem::create_directories(dir / "Data" / "Textures");
    testsupport::WriteFile(dir / "Data" / "Textures" / "Grass.BMP", "abc");
    std::vector<uint8_t> bytes;
    // Neither the folder nor the file name matches the case on disk ("Grass.BMP"), yet the file is
    // read.
    ASSERT_TRUE(ReadDataFile("DATA\\textures\\", "grass.bmp", false, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
    EXPECT_FALSE(ReadDataFile("Data\\Textures\\", "Missing.bmp", false, bytes));
    // A failed read empties the vector even though it still held "abc" from the previous call.
    EXPECT_TRUE(bytes.empty());
    // A folder is no file.
    EXPECT_FALSE(ReadDataFile("Data\\", "Textures", false, bytes));
}

TEST(ResourcePath, NamesAreCutToTheirField)
{
    char field[8];
    // An 8-byte field keeps 7 characters plus the terminator, so "0123456789" becomes "0123456".
    CopyName(field, "0123456789");
    EXPECT_STREQ(field, "0123456");
    CopyName(field, nullptr);
    EXPECT_STREQ(field, "");
    // The scene's node names go through this same helper: a character that does not fit whole
    // goes entirely.
    char small[4];
    // The 4-byte field leaves room for 3 bytes after the terminator, and "ab" takes 2. The
    // trailing two-byte sequence would need 2 more, so neither of its bytes is kept.
    CopyName(small, "ab\xC3\xA9");
    EXPECT_STREQ(small, "ab");
    EXPECT_TRUE(EqualsNoCase("Phong_Dir.vsh", "phong_dir.VSH"));
    // Comparison covers the whole string, so a shorter name that is only a prefix does not match.
    EXPECT_FALSE(EqualsNoCase("Phong_Dir.vsh", "Phong_Dir.vs"));
    EXPECT_TRUE(EndsWithNoCase("Water.IFL", "ifl"));
}

} // namespace
