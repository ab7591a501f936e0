// voxra-pack as users and tests run it: extraction agrees with every expected row of the real
// archives, names never write outside the target folder, and create / list / embed / dump
// give archives back byte for byte, also out of an executable.
#include "ArchiveTestUtil.h"
#include "support/TestPaths.h"

#include "archive/RarWriter.h"

#include <algorithm>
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

// Archive names use backslash separators, so the name is split on '\\' and each part is appended:
// "Data\\cfg\\Text.txt" under out becomes out/Data/cfg/Text.txt. Forward slashes are not split
// here and stay inside one part.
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
    // An empty path means the shared archives are not installed; the test is skipped rather than
    // failed.
    fs::path dir = testpaths::SharedTestData("rar");
    if (dir.empty())
        GTEST_SKIP() << "shared test data absent";
    std::ifstream tsv(dir / "expected.tsv");
    std::string line;
    // The first line of expected.tsv is the column header and is discarded.
    std::getline(tsv, line);
    // archive -> rows (name, kind, sha256, expect)
    std::map<std::string, std::vector<std::vector<std::string>>> rows;
    while (std::getline(tsv, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string x;
        while (std::getline(ss, x, '\t'))
            f.push_back(x);
        // Short rows are padded with empty strings so columns 10 and 11 can always be indexed;
        // column 0 is the archive, 1 the entry name, 2 the kind, 10 the hash and 11 the
        // expectation.
        f.resize(12);
        rows[f[0]].push_back({f[1], f[2], f[10], f[11]});
    }
    // Guards against a table that was not found or not read, which would otherwise pass with no
    // rows checked.
    ASSERT_GE(rows.size(), 12u);

    TempDir tmp("pack-extract");
    for (const auto& [archive, entries] : rows) {
        SCOPED_TRACE(archive);
        fs::path out = tmp / archive;
        // Each archive is extracted once into its own folder; that one run's stderr and status are
        // checked against all of its rows.
        auto r = archtest::Run(Pack() + " extract " + Quote(dir / archive) + " " + Quote(out), tmp.Path());
        bool anyAbsent = false;
        for (const auto& e : entries) {
            const std::string &name = e[0], &sha = e[2], &expect = e[3];
            SCOPED_TRACE(name);
            fs::path p = Under(out, name);
            // "ok" rows must be regular files with the listed SHA-256 and "dir" rows must be
            // folders. Any other value means the entry must not exist and must be reported on an
            // "error: <name>:" line.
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
        // A single refused entry makes the whole run exit 1, yet the other rows above must still
        // have been written; an archive with no such row must exit 0.
        EXPECT_EQ(r.status, anyAbsent ? 1 : 0) << r.err;
    }
}

TEST(PackTool, ExtractNeverWritesOutsideItsFolder)
{
    TempDir tmp("pack-escape");
    fs::path out = tmp / "out", outside = tmp / "outside";
    fs::create_directories(out);
    fs::create_directories(outside);
    // The link points outside the target, so the entry "link\\evil6.txt" would land in outside if
    // extraction followed symlinks already present in the folder.
    fs::create_directory_symlink(outside, out / "link"); // planted before extraction

    archtest::RawArchive raw;
    // The names cover parent references, absolute paths with either separator, a drive letter,
    // climbing out after a subfolder, the planted link, a bare "..", and forward-slash traversal.
    const char* unsafe[] = {"..\\evil1.txt", "\\evil2.txt", "/evil3.txt", "C:\\evil4.txt",
                            "sub\\..\\..\\evil5.txt", "link\\evil6.txt", "..", "sub/../../evil7.txt"};
    for (const char* n : unsafe)
        raw.AddStored(n, Text("evil"));
    // The safe entry comes last, so refusing the earlier ones must not stop the walk.
    raw.AddStored("good\\ok.txt", Text("good"));
    archtest::WriteBytes(tmp / "escape.rar", raw.bytes);

    auto r = archtest::Run(Pack() + " extract " + Quote(tmp / "escape.rar") + " " + Quote(out), tmp.Path());
    EXPECT_EQ(r.status, 1);
    for (const char* n : unsafe)
        EXPECT_NE(r.err.find(std::string("error: ") + n + ":"), std::string::npos) << n << "\n" << r.err;
    EXPECT_EQ(archtest::ReadBytes(out / "good" / "ok.txt"), Text("good"));
    EXPECT_TRUE(fs::is_empty(outside));
    // The whole temp tree is scanned, not just out, so an entry that escaped one level into tmp
    // itself is caught too.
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
    // This name differs from the first only by letter case and separator, so a case-insensitive
    // lookup of it finds the earlier entry.
    raw.AddStored("data/A.TXT", Text("second"));
    raw.AddStored("Data\\b.txt", Text("other"));
    archtest::WriteBytes(tmp / "shadow.rar", raw.bytes);
    auto r = archtest::Run(Pack() + " extract " + Quote(tmp / "shadow.rar") + " " + Quote(tmp / "out"), tmp.Path());
    EXPECT_EQ(r.status, 1) << r.err;
    // The error line names both the refused entry and the earlier entry it collides with.
    EXPECT_NE(r.err.find("error: data/A.TXT: the earlier entry Data\\a.txt"), std::string::npos) << r.err;
    EXPECT_EQ(archtest::ReadBytes(tmp / "out" / "Data" / "a.txt"), Text("first"));
    // On a case-sensitive file system this path would be a separate file; it must not be created
    // either way.
    EXPECT_FALSE(fs::exists(tmp / "out" / "data" / "A.TXT"));
    // The unrelated entry after the refused one is still written.
    EXPECT_EQ(archtest::ReadBytes(tmp / "out" / "Data" / "b.txt"), Text("other"));
}

TEST(PackTool, CreateListEmbedDump)
{
    TempDir tmp("pack-tool");
    // 5000 repeated bytes make this file worth compressing; the listing below expects method 0x33
    // for it and 0x30 (stored) for the others.
    archtest::WriteBytes(tmp / "Data" / "Scene.xml", Text(std::string(5000, 'x') + "<Scene/>"));
    archtest::WriteBytes(tmp / "Data" / "cfg" / "Text.txt", Text("Saver"));
    archtest::WriteBytes(tmp / "Data" / "empty.txt", {});
    fs::path rar = tmp / "data.rar";
    auto r = archtest::Run(Pack() + " create " + Quote(rar) + " " + Quote(tmp / "Data"), tmp.Path());
    ASSERT_EQ(r.status, 0) << r.err;

    auto list = archtest::Run(Pack() + " list " + Quote(rar), tmp.Path());
    EXPECT_EQ(list.status, 0);
    // Formats a CRC as eight lowercase hex digits, the form the listing's last column uses.
    auto crc = [](const std::string& s) {
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08x", Crc32(s.data(), s.size()));
        return std::string(buf);
    };
    std::vector<std::string> lines;
    std::stringstream ss(list.out);
    for (std::string l; std::getline(ss, l);)
        lines.push_back(l);
    // Five lines: the two folders, then the three files. Each line holds name, unpacked size,
    // packed size, method and CRC, separated by tabs. Folders carry a trailing backslash, zero
    // sizes and CRC 00000000.
    ASSERT_EQ(lines.size(), 5u) << list.out;
    EXPECT_EQ(lines[0], "Data\\\t0\t0\t0x30\t00000000");
    EXPECT_EQ(lines[1], "Data\\cfg\\\t0\t0\t0x30\t00000000");
    // The packed size is the packer's choice; name, size, method and CRC are not.
    EXPECT_EQ(lines[2].rfind("Data\\Scene.xml\t5008\t", 0), 0u) << lines[2];
    // The last 14 characters are a tab, "0x33", a tab and the eight CRC digits (1 + 4 + 1 + 8).
    EXPECT_EQ(lines[2].substr(lines[2].size() - 14), "\t0x33\t" + crc(std::string(5000, 'x') + "<Scene/>"));
    EXPECT_EQ(lines[3], "Data\\cfg\\Text.txt\t5\t5\t0x30\t" + crc("Saver"));
    EXPECT_EQ(lines[4], "Data\\empty.txt\t0\t0\t0x30\t00000000");

    // Embed into a copy of the tool itself; the copy still runs and carries the archive.
    fs::path exe = tmp / "packed-tool";
    // The tool binary itself is the executable being embedded into; the output is a new file, so
    // the installed tool is left as it was.
    r = archtest::Run(Pack() + " embed " + Pack() + " " + Quote(rar) + " " + Quote(exe), tmp.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    auto help = archtest::Run(Quote(exe) + " --help", tmp.Path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: voxra-pack", 0), 0u);
    // dump writes the embedded resource out again, and it must equal the archive byte for byte.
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
    // The option follows the positional arguments.
    r = archtest::Run(Pack() + " create " + Quote(stored) + " " + Quote(tmp / "Data") + " --store", tmp.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    // No "0x33" anywhere in the listing means every entry was stored.
    EXPECT_EQ(archtest::Run(Pack() + " list " + Quote(stored), tmp.Path()).out.find("0x33"), std::string::npos);
    // Input and output are the same file, so this replaces the resource in place rather than
    // adding a second one.
    r = archtest::Run(Pack() + " embed " + Quote(exe) + " " + Quote(stored) + " " + Quote(exe), tmp.Path());
    ASSERT_EQ(r.status, 0) << r.err;
    r = archtest::Run(Pack() + " dump " + Quote(exe) + " " + Quote(tmp / "back2.rar"), tmp.Path());
    // Getting back the stored archive, not the first one, shows the earlier resource was replaced.
    EXPECT_EQ(archtest::ReadBytes(tmp / "back2.rar"), archtest::ReadBytes(stored));
    // The executable must still run after being rewritten a second time.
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
    // Usage mistakes exit 2: no command, an unknown command, missing arguments, an unknown option.
    // --help exits 0. Failures on real input exit 1: a missing archive, a non-archive to embed, a
    // non-executable to embed into, dumping a tool with no resource, creating from a missing
    // folder.
    for (const Case& c : cases) {
        auto r = archtest::Run(Pack() + " " + c.args, tmp.Path());
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        if (c.status != 0) {
            // Every failing case must say something on stderr, not just set the status.
            EXPECT_FALSE(r.err.empty()) << c.args;
        }
    }
    // The failed embeds name tmp/o as output; none of them may leave it behind.
    EXPECT_FALSE(fs::exists(tmp / "o"));
}

// Files that are no archive, and archives cut short or broken in the middle: list and extract
// exit 1 with a line naming the file and what was lost. The entries before the damage are still
// listed and written; nothing at all is written for a file that is no archive.
TEST(PackTool, BadArchivesAreErrors)
{
    TempDir tmp("pack-bad");
    archtest::RawArchive good;
    // Headers at 20, 64 and 2106; the second entry's data starts at 106.
    good.AddStored("first.txt", Text("one"));
    good.AddStored("second.txt", Text(std::string(2000, 's')));
    good.AddStored("third.txt", Text("three"));
    // Keeps the first n bytes of the good archive, simulating a file cut short at that offset.
    auto cut = [&](size_t n) {
        return std::vector<uint8_t>(good.bytes.begin(), good.bytes.begin() + static_cast<std::ptrdiff_t>(n));
    };
    std::vector<uint8_t> random(4096);
    uint32_t x = 1;
    for (uint8_t& b : random)
        b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    // Seven bytes are inserted at offset 64, ahead of the second header, so the walk fails there
    // while the two original entries still follow intact.
    std::vector<uint8_t> broken = cut(64);
    broken.insert(broken.end(), {0, 0, 0x74, 0, 0x80, 3, 0});
    broken.insert(broken.end(), good.bytes.begin() + 64, good.bytes.end());

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
        std::vector<std::string> written; // by extract; empty: not even the folder
    } cases[] = {
        {"empty file", {}, "empty file, not an archive", {}},
        {"random bytes", random, "not an archive (no RAR marker at the start)", {}},
        {"text file", Text("root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"),
         "not an archive (no RAR marker at the start)", {}},
        {"marker only", cut(7), "damaged archive: its main header", {}},
        {"cut inside a header", cut(64 + 20),
         "the archive ends inside the header of a block at offset 64 after 1 entry, so any entries after it are lost",
         {"first.txt"}},
        {"cut inside file data", cut(106 + 500),
         "the archive ends inside the data of entry 2 (second.txt) at offset 64, so it and any entries after it are lost",
         {"first.txt"}},
        {"damaged block header", broken,
         "damaged block header at offset 64 after 1 entry: the walk stops there, and the 2 entries found after it are lost",
         {"first.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path file = tmp / (std::string(c.what) + ".rar"), out = tmp / (std::string(c.what) + " out");
        archtest::WriteBytes(file, c.bytes);
        // Every case expects the same line shape: the tool name, the file's path, then the
        // message.
        std::string line = "voxra-pack: " + file.string() + ": " + c.message;

        auto list = archtest::Run(Pack() + " list " + Quote(file), tmp.Path());
        EXPECT_EQ(list.status, 1);
        // list must put the error first on stderr, and it must be the only line there.
        EXPECT_EQ(list.err.rfind(line, 0), 0u) << list.err;
        EXPECT_EQ(std::count(list.err.begin(), list.err.end(), '\n'), 1) << list.err;
        // list prints entries on stdout exactly when some entries precede the damage.
        EXPECT_EQ(list.out.empty(), c.written.empty()) << list.out;

        auto extract = archtest::Run(Pack() + " extract " + Quote(file) + " " + Quote(out), tmp.Path());
        EXPECT_EQ(extract.status, 1);
        // extract may print other lines besides this one, so the line is searched for rather than
        // matched at the start.
        EXPECT_NE(extract.err.find(line), std::string::npos) << extract.err;
        // The output folder is created only when at least one entry was written; a file that is no
        // archive leaves nothing behind.
        EXPECT_EQ(fs::exists(out), !c.written.empty());
        for (const std::string& name : c.written)
            EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
        if (c.written.empty()) {
            EXPECT_EQ(std::count(extract.err.begin(), extract.err.end(), '\n'), 1) << extract.err;
        }
    }
}

// Stored names are bytes from a file: control bytes and broken UTF-8 reach the terminal as
// \xHH, in the listing and in error lines alike; well-formed UTF-8 is shown as it is.
TEST(PackTool, NamesAreEscapedWhenPrinted)
{
    TempDir tmp("pack-names");
    archtest::RawArchive raw;
    // An escape sequence, a newline and a tab: printed raw, they could clear the screen or forge
    // an extra listing line.
    raw.AddStored("clear\x1b[2J\nfake line\tx.txt", Text("a"));
    raw.AddStored("caf\xc3\xa9 \xc2\x9b\xff\x7f.txt", Text("b"));
    // This name is also unsafe to extract, so it shows the escaping in an error line as well as in
    // the listing.
    raw.AddStored("..\\\x1b]0;title\x07", Text("c"));
    archtest::WriteBytes(tmp / "names.rar", raw.bytes);

    auto list = archtest::Run(Pack() + " list " + Quote(tmp / "names.rar"), tmp.Path());
    EXPECT_EQ(list.status, 0) << list.err;
    std::vector<std::string> lines;
    std::stringstream ss(list.out);
    for (std::string l; std::getline(ss, l);)
        lines.push_back(l.substr(0, l.find('\t')));
    // Escapes use uppercase hex and cover each byte on its own; valid multi-byte text stays as it
    // is, and a literal backslash is printed unchanged.
    EXPECT_EQ(lines, (std::vector<std::string>{"clear\\x1B[2J\\x0Afake line\\x09x.txt", "caf\xc3\xa9 \\xC2\\x9B\\xFF\\x7F.txt",
                                               "..\\\\x1B]0;title\\x07"}));

    auto extract = archtest::Run(Pack() + " extract " + Quote(tmp / "names.rar") + " " + Quote(tmp / "out"), tmp.Path());
    EXPECT_EQ(extract.status, 1);
    // Only the unsafe name is refused; the other two entries are extracted, and the error line is
    // matched exactly.
    EXPECT_EQ(extract.err, "error: ..\\\\x1B]0;title\\x07: unsafe name, not extracted\n");
    // Neither output may contain any of the raw bytes used above.
    for (const std::string& s : {list.out, extract.err})
        EXPECT_EQ(s.find_first_of("\x1b\x07\x7f\x9b\xff"), std::string::npos) << s;
}
