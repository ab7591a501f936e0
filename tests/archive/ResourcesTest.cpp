// The resource table appended to our executables: writing into a copy, replacing by type
// (any letter case) and id, keeping the program runnable and finding the archive through
// /proc/self/exe; damaged tables are refused rather than trusted.
#include "ArchiveTestUtil.h"
#include "support/TestPaths.h"

#include "archive/RarWriter.h"
#include "platform/Resources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace voxra;
namespace fs = std::filesystem;
using archtest::TempDir;

namespace {

// Builds a one-entry archive with default options. EXPECT rather than ASSERT is used because the
// helper returns a value; on failure it returns whatever out holds.
std::vector<uint8_t> ArchiveWith(const std::string& name, const std::string& content)
{
    std::vector<RarEntry> entries = {{name, std::vector<uint8_t>(content.begin(), content.end())}};
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(WriteRarArchive(entries, RarWriteOptions{}, out, error)) << error;
    return out;
}

fs::path Probe() { return testpaths::BinDir() / "voxra_resource_probe"; }

} // namespace

TEST(Resources, EmbeddedProgramFindsItsArchive)
{
    TempDir tmp("resources");
    fs::path copy = tmp / "probe";
    std::vector<uint8_t> original = archtest::ReadBytes(Probe());
    ASSERT_FALSE(original.empty());
    std::vector<uint8_t> first = ArchiveWith("Data\\cfg\\Text.txt", "hello from the archive");
    std::string error;
    // The resource goes into a new copy of the probe; the next check shows the source file is left
    // byte for byte as it was.
    ASSERT_TRUE(platform::WriteResource(Probe().string(), copy.string(), "MEDIADATA", 455, first.data(),
                                        first.size(), error))
        << error;
    EXPECT_EQ(archtest::ReadBytes(Probe()), original);

    // The copy must keep the source's permission bits and stay executable by its owner, so it can
    // be run below.
    struct stat so {}, sc {};
    ASSERT_EQ(::stat(Probe().c_str(), &so), 0);
    ASSERT_EQ(::stat(copy.c_str(), &sc), 0);
    EXPECT_EQ(sc.st_mode & 0777, so.st_mode & 0777);
    EXPECT_TRUE(sc.st_mode & S_IXUSR);

    std::vector<uint8_t> back;
    // The type is given in another letter case than it was written with, and must still match. The
    // id must match exactly: 456 is not found.
    ASSERT_TRUE(platform::ReadExecutableResource(copy.string(), "MediaData", 455, back, error)) << error;
    EXPECT_EQ(back, first);
    EXPECT_FALSE(platform::ReadExecutableResource(copy.string(), "MediaData", 456, back, error));

    // The probe looks the name up with different case and forward slashes and prints the file's
    // raw contents after the size line, with no newline added.
    auto run = archtest::Run(archtest::Quote(copy) + " data/CFG/text.txt", tmp.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "archive " + std::to_string(first.size()) + " bytes\nhello from the archive");
    // The untouched probe has no table, so it prints "none" and exits 3.
    auto bare = archtest::Run(archtest::Quote(Probe()), tmp.Path());
    EXPECT_EQ(bare.status, 3);
    EXPECT_EQ(bare.out, "none\n");

    // Replace in place (another letter case), then add resources of another type and id.
    std::vector<uint8_t> second = ArchiveWith("Data\\Scene.xml", "<Scene/>");
    // Writing with the lowercase type and the same id replaces the 455 resource rather than adding
    // one.
    ASSERT_TRUE(platform::WriteResource(copy.string(), copy.string(), "mediadata", 455, second.data(),
                                        second.size(), error))
        << error;
    const uint8_t dll[] = {1, 2, 3};
    ASSERT_TRUE(platform::WriteResource(copy.string(), copy.string(), "BASS", 1, dll, sizeof dll, error));
    // The same type with another id is a separate resource, giving three in all.
    ASSERT_TRUE(platform::WriteResource(copy.string(), copy.string(), "MediaData", 456, dll, sizeof dll, error));
    std::vector<platform::ResourceInfo> list;
    ASSERT_TRUE(platform::ListResources(copy.string(), list, error)) << error;
    ASSERT_EQ(list.size(), 3u);
    ASSERT_TRUE(platform::ReadExecutableResource(copy.string(), "MediaData", 455, back, error));
    EXPECT_EQ(back, second);
    ASSERT_TRUE(platform::ReadExecutableResource(copy.string(), "bass", 1, back, error));
    EXPECT_EQ(back, std::vector<uint8_t>(dll, dll + 3));

    run = archtest::Run(archtest::Quote(copy), tmp.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The probe's listing of the replaced archive shows a Data folder entry and the 8-byte
    // Scene.xml.
    EXPECT_EQ(run.out, "archive " + std::to_string(second.size()) + " bytes\nData 0\nData\\Scene.xml 8\n");

    // The program part is untouched: the copy minus its table is the original.
    std::vector<uint8_t> now = archtest::ReadBytes(copy);
    ASSERT_GT(now.size(), original.size());
    // The table is appended after the program bytes, so the original is an exact prefix of the
    // grown copy.
    EXPECT_TRUE(std::equal(original.begin(), original.end(), now.begin()));
}

TEST(Resources, DamagedTablesAreRefused)
{
    TempDir tmp("resources-bad");
    fs::path good = tmp / "good";
    std::vector<uint8_t> archive = ArchiveWith("a.txt", "a");
    std::string error;
    ASSERT_TRUE(platform::WriteResource(Probe().string(), good.string(), "MediaData", 455, archive.data(),
                                        archive.size(), error));
    std::vector<uint8_t> bytes = archtest::ReadBytes(good);
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The same lookup works on bytes in memory and returns a pointer into that buffer.
    ASSERT_TRUE(platform::FindResourceInImage(bytes.data(), bytes.size(), "MEDIADATA", 455, &data, &size));
    EXPECT_EQ(std::vector<uint8_t>(data, data + size), archive);

    struct Case {
        const char* what;
        size_t fromEnd; // byte counted from the end of the file
        uint8_t value;
    } cases[] = {
        {"directory byte", 32 + 3, 'x'},       // inside the type name
        {"directory offset", 9, 0x7F},         // trailer: directory offset far past the end
        {"image size", 17, 0x7F},              // trailer: image size past the directory
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, so exactly one byte differs from the good file.
        std::vector<uint8_t> damaged = bytes;
        damaged[damaged.size() - c.fromEnd] = c.value;
        fs::path p = tmp / "damaged";
        archtest::WriteBytes(p, damaged);
        std::vector<platform::ResourceInfo> list;
        // Listing, reading, writing with the damaged file as source, and the in-memory lookup must
        // all refuse it.
        EXPECT_FALSE(platform::ListResources(p.string(), list, error));
        EXPECT_FALSE(error.empty());
        std::vector<uint8_t> back;
        EXPECT_FALSE(platform::ReadExecutableResource(p.string(), "MediaData", 455, back, error));
        EXPECT_FALSE(platform::WriteResource(p.string(), (tmp / "out").string(), "MediaData", 455, archive.data(),
                                             archive.size(), error));
        EXPECT_FALSE(platform::FindResourceInImage(damaged.data(), damaged.size(), "MediaData", 455, &data, &size));
        // A failed lookup resets the out pointer, even though it still held the valid pointer from
        // the earlier successful lookup.
        EXPECT_EQ(data, nullptr);
    }

    // Not an executable, and an executable without a table.
    fs::path text = tmp / "text";
    // Archive bytes on their own are not an executable, so writing a resource into them fails and
    // names the reason.
    archtest::WriteBytes(text, archive);
    EXPECT_FALSE(platform::WriteResource(text.string(), (tmp / "out").string(), "MediaData", 455, archive.data(),
                                         archive.size(), error));
    EXPECT_NE(error.find("not an ELF"), std::string::npos);
    std::vector<platform::ResourceInfo> list;
    // An executable without a table is not an error: listing succeeds and returns no resources.
    EXPECT_TRUE(platform::ListResources(Probe().string(), list, error));
    EXPECT_TRUE(list.empty());
}
