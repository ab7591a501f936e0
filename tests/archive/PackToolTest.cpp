// voxra-pack as users and tests run it: extraction agrees with every expected row of the real
// archives, names never write outside the target folder, and create / list / embed / dump
// give archives back byte for byte, also out of an executable.
#include "ArchiveTestUtil.h"
#include "support/TestPaths.h"

#include "archive/RarWriter.h"

#include <gtest/gtest.h>
#include <map>
#include <sstream>

using namespace voxra;
namespace fs = std::filesystem;
using archtest::Quote;
using archtest::TempDir;

namespace {

std::string Pack() { return Quote(testpaths::BinDir() / "voxra-pack"); }

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

fs::path Under(const fs::path& root, const std::string& archiveName)
{
    fs::path p = root;
    std::stringstream ss(archiveName);
    std::string part;
    while (std::getline(ss, part, '\\'))
        p /= part;
    return p;
}

} // namespace

TEST(PackTool, ExtractGivesEveryExpectedRow)
{
    fs::path dir = testpaths::SharedTestData("rar");
    if (dir.empty())
        GTEST_SKIP() << "shared test data absent";
    std::ifstream tsv(dir / "expected.tsv");
    std::string line;
    std::getline(tsv, line);
    // archive -> rows (name, kind, sha256, expect)
    std::map<std::string, std::vector<std::vector<std::string>>> rows;
    while (std::getline(tsv, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string x;
        while (std::getline(ss, x, '\t'))
            f.push_back(x);
        f.resize(12);
        rows[f[0]].push_back({f[1], f[2], f[10], f[11]});
    }
    ASSERT_GE(rows.size(), 12u);

    TempDir tmp("pack-extract");
    for (const auto& [archive, entries] : rows) {
        SCOPED_TRACE(archive);
        fs::path out = tmp / archive;
        auto r = archtest::Run(Pack() + " extract " + Quote(dir / archive) + " " + Quote(out), tmp.Path());
        bool anyAbsent = false;
        for (const auto& e : entries) {
            const std::string &name = e[0], &sha = e[2], &expect = e[3];
            SCOPED_TRACE(name);
            fs::path p = Under(out, name);
            if (expect == "ok") {
                ASSERT_TRUE(fs::is_regular_file(p));
                EXPECT_EQ(archtest::Sha256(archtest::ReadBytes(p)), sha);
            } else if (expect == "dir") {
                EXPECT_TRUE(fs::is_directory(p));
            } else {
                anyAbsent = true;
                EXPECT_FALSE(fs::exists(p));
                EXPECT_NE(r.err.find("error: " + name + ":"), std::string::npos) << r.err;
            }
        }
        EXPECT_EQ(r.status, anyAbsent ? 1 : 0) << r.err;
    }
}

TEST(PackTool, ExtractNeverWritesOutsideItsFolder)
{
    TempDir tmp("pack-escape");
    fs::path out = tmp / "out", outside = tmp / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, out / "link"); // planted before extraction

    archtest::RawArchive raw;
    const char* unsafe[] = {"..\\evil1.txt", "\\evil2.txt", "/evil3.txt", "C:\\evil4.txt",
                            "sub\\..\\..\\evil5.txt", "link\\evil6.txt", "..", "sub/../../evil7.txt"};
    for (const char* n : unsafe)
        raw.AddStored(n, Text("evil"));
    raw.AddStored("good\\ok.txt", Text("good"));
    archtest::WriteBytes(tmp / "escape.rar", raw.bytes);

    auto r = archtest::Run(Pack() + " extract " + Quote(tmp / "escape.rar") + " " + Quote(out), tmp.Path());
    EXPECT_EQ(r.status, 1);
    for (const char* n : unsafe)
        EXPECT_NE(r.err.find(std::string("error: ") + n + ":"), std::string::npos) << n << "\n" << r.err;
    EXPECT_EQ(archtest::ReadBytes(out / "good" / "ok.txt"), Text("good"));
    EXPECT_TRUE(fs::is_empty(outside));
    for (auto& e : fs::recursive_directory_iterator(tmp.Path()))
        EXPECT_EQ(e.path().filename().string().find("evil"), std::string::npos) << e.path();
}

// Two entries that one lookup cannot tell apart: the later one is reported, not written with
// the first one's bytes.
TEST(PackTool, ExtractRefusesEntriesShadowedByAnEarlierName)
{
    TempDir tmp("pack-shadow");
    archtest::RawArchive raw;
    raw.AddStored("Data\\a.txt", Text("first"));
    raw.AddStored("data/A.TXT", Text("second"));
    raw.AddStored("Data\\b.txt", Text("other"));
    archtest::WriteBytes(tmp / "shadow.rar", raw.bytes);
    auto r = archtest::Run(Pack() + " extract " + Quote(tmp / "shadow.rar") + " " + Quote(tmp / "out"), tmp.Path());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("error: data/A.TXT: the earlier entry Data\\a.txt"), std::string::npos) << r.err;
    EXPECT_EQ(archtest::ReadBytes(tmp / "out" / "Data" / "a.txt"), Text("first"));
    EXPECT_FALSE(fs::exists(tmp / "out" / "data" / "A.TXT"));
    EXPECT_EQ(archtest::ReadBytes(tmp / "out" / "Data" / "b.txt"), Text("other"));
}

TEST(PackTool, CreateListEmbedDump)
{
    TempDir tmp("pack-tool");
    archtest::WriteBytes(tmp / "Data" / "Scene.xml", Text(std::string(5000, 'x') + "<Scene/>"));
    archtest::WriteBytes(tmp / "Data" / "cfg" / "Text.txt", Text("Saver"));
    archtest::WriteBytes(tmp / "Data" / "empty.txt", {});
    fs::path rar = tmp / "data.rar";
    auto r = archtest::Run(Pack() + " create " + Quote(rar) + " " + Quote(tmp / "Data"), tmp.Path());
    ASSERT_EQ(r.status, 0) << r.err;

    auto list = archtest::Run(Pack() + " list " + Quote(rar), tmp.Path());
    EXPECT_EQ(list.status, 0);
    auto crc = [](const std::string& s) {
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08x", Crc32(s.data(), s.size()));
        return std::string(buf);
    };
    std::vector<std::string> lines;
    std::stringstream ss(list.out);
    for (std::string l; std::getline(ss, l);)
        lines.push_back(l);
    ASSERT_EQ(lines.size(), 5u) << list.out;
    EXPECT_EQ(lines[0], "Data\\\t0\t0\t0x30\t00000000");
    EXPECT_EQ(lines[1], "Data\\cfg\\\t0\t0\t0x30\t00000000");
    // The packed size is the packer's choice; name, size, method and CRC are not.
    EXPECT_EQ(lines[2].rfind("Data\\Scene.xml\t5008\t", 0), 0u) << lines[2];
    EXPECT_EQ(lines[2].substr(lines[2].size() - 14), "\t0x33\t" + crc(std::string(5000, 'x') + "<Scene/>"));
    EXPECT_EQ(lines[3], "Data\\cfg\\Text.txt\t5\t5\t0x30\t" + crc("Saver"));
    EXPECT_EQ(lines[4], "Data\\empty.txt\t0\t0\t0x30\t00000000");

    // Embed into a copy of the tool itself; the copy still runs and carries the archive.
    fs::path exe = tmp / "packed-tool";
    r = archtest::Run(Pack() + " embed " + Pack() + " " + Quote(rar) + " " + Quote(exe), tmp.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    auto help = archtest::Run(Quote(exe) + " --help", tmp.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: voxra-pack", 0), 0u);
    r = archtest::Run(Pack() + " dump " + Quote(exe) + " " + Quote(tmp / "back.rar"), tmp.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(archtest::ReadBytes(tmp / "back.rar"), archtest::ReadBytes(rar));

    // The executable serves as the archive too.
    EXPECT_EQ(archtest::Run(Pack() + " list " + Quote(exe), tmp.Path()).out, list.out);
    r = archtest::Run(Pack() + " extract " + Quote(exe) + " " + Quote(tmp / "x"), tmp.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(archtest::ReadBytes(tmp / "x" / "Data" / "cfg" / "Text.txt"), Text("Saver"));
    EXPECT_TRUE(fs::is_regular_file(tmp / "x" / "Data" / "empty.txt"));

    // Embedding again replaces the resource; --store writes stored files.
    fs::path stored = tmp / "stored.rar";
    r = archtest::Run(Pack() + " create " + Quote(stored) + " " + Quote(tmp / "Data") + " --store", tmp.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(archtest::Run(Pack() + " list " + Quote(stored), tmp.Path()).out.find("0x33"), std::string::npos);
    r = archtest::Run(Pack() + " embed " + Quote(exe) + " " + Quote(stored) + " " + Quote(exe), tmp.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    r = archtest::Run(Pack() + " dump " + Quote(exe) + " " + Quote(tmp / "back2.rar"), tmp.Path());
    EXPECT_EQ(archtest::ReadBytes(tmp / "back2.rar"), archtest::ReadBytes(stored));
    EXPECT_EQ(archtest::Run(Quote(exe) + " --help", tmp.Path()).status, 0);
}

TEST(PackTool, UsageAndErrors)
{
    TempDir tmp("pack-usage");
    archtest::WriteBytes(tmp / "not.rar", Text("plain text"));
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"", 2},
        {"frobnicate", 2},
        {"list", 2},
        {"create a b --fast", 2},
        {"--help", 0},
        {"list " + Quote(tmp / "missing.rar"), 1},
        {"embed " + Pack() + " " + Quote(tmp / "not.rar") + " " + Quote(tmp / "o"), 1},
        {"embed " + Quote(tmp / "not.rar") + " " + Quote(tmp / "not.rar") + " " + Quote(tmp / "o"), 1},
        {"dump " + Pack() + " " + Quote(tmp / "o.rar"), 1},
        {"create " + Quote(tmp / "o.rar") + " " + Quote(tmp / "no-such-folder"), 1},
    };
    for (const Case& c : cases) {
        auto r = archtest::Run(Pack() + " " + c.args, tmp.Path());
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        if (c.status != 0) {
            EXPECT_FALSE(r.err.empty()) << c.args;
        }
    }
    EXPECT_FALSE(fs::exists(tmp / "o"));
}
