// The media archive reader against archives made by real RAR versions (every row of the
// shared expected.tsv), name matching, and hand-made damaged archives: each damage must fail
// only its own entry, quickly and without reading outside the archive.
#include "ArchiveTestUtil.h"
#include "support/TestPaths.h"

#include "archive/Crc32.h"
#include "archive/MediaArchive.h"
#include "archive/RarWriter.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

using namespace voxra;
using archtest::Bits;
using archtest::RawArchive;

namespace {

struct Lookup {
    int result = 0;
    std::vector<uint8_t> bytes;
    bool nullData = true;
};

Lookup Get(const std::vector<uint8_t>& archive, const std::string& name)
{
    MediaArchive a{archive.data(), static_cast<uint32_t>(archive.size())};
    uint8_t* data = reinterpret_cast<uint8_t*>(1);
    uint32_t size = 12345;
    Lookup r;
    r.result = GetArchivedFile(&data, &size, name.c_str(), a, "");
    r.nullData = data == nullptr;
    if (data) {
        r.bytes.assign(data, data + size);
        std::free(data);
    } else {
        EXPECT_EQ(size, 0u);
    }
    return r;
}

std::vector<ArchiveEntryInfo> List(const std::vector<uint8_t>& archive, std::vector<std::string>& names)
{
    MediaArchive a{archive.data(), static_cast<uint32_t>(archive.size())};
    ArchiveEntryInfo* list = nullptr;
    int n = ListArchivedFiles(a, &list);
    std::vector<ArchiveEntryInfo> out;
    names.clear();
    for (ArchiveEntryInfo* e = list; e; e = e->next) {
        out.push_back(*e);
        out.back().name = nullptr;
        out.back().next = nullptr;
        names.emplace_back(e->name);
    }
    FreeArchiveList(list);
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return out;
}

std::vector<std::map<std::string, std::string>> ReadExpected(const std::filesystem::path& tsv)
{
    std::ifstream in(tsv);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header;
    {
        std::stringstream ss(line);
        std::string f;
        while (std::getline(ss, f, '\t'))
            header.push_back(f);
    }
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::map<std::string, std::string> row;
        size_t i = 0, start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            if (i < header.size())
                row[header[i]] = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
            ++i;
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> SampleText(size_t n)
{
    std::string s;
    const char* words[] = {"mesh ", "texture ", "scene ", "node ", "light ", "terrain ", "water ", "\r\n"};
    uint32_t x = 7;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += words[(x >> 16) % 8];
    }
    s.resize(n);
    return Text(s);
}

ArchiveWalkStatus Walk(const std::vector<uint8_t>& archive, int* listed = nullptr)
{
    MediaArchive a{archive.data(), static_cast<uint32_t>(archive.size())};
    ArchiveEntryInfo* list = nullptr;
    ArchiveWalkStatus status;
    int n = ListArchivedFiles(a, &list, &status);
    FreeArchiveList(list);
    if (listed)
        *listed = n;
    return status;
}

// The one-walk reader against a lookup of each name, reading every entry and then every
// other one (the entries passed over must still feed a solid stream). Entries whose name an
// earlier entry answers are passed over: their lookup finds the earlier one.
void ExpectReaderAgreesWithLookups(const std::vector<uint8_t>& archive)
{
    MediaArchive a{archive.data(), static_cast<uint32_t>(archive.size())};
    std::vector<std::string> names;
    std::vector<ArchiveEntryInfo> entries = List(archive, names);
    std::vector<Lookup> lookups;
    std::set<std::string> keys;
    std::vector<bool> first;
    for (const std::string& n : names) {
        first.push_back(keys.insert(ArchiveNameKey(n.c_str())).second);
        lookups.push_back(first.back() ? Get(archive, n) : Lookup{});
    }
    for (size_t step : {1u, 2u}) {
        ArchiveFileReader reader(a);
        for (size_t i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i] + " step " + std::to_string(step));
            ASSERT_TRUE(reader.Next());
            EXPECT_EQ(reader.Entry().unpSize, entries[i].unpSize);
            EXPECT_EQ(reader.Entry().fileCrc, entries[i].fileCrc);
            if (!first[i] || (step == 2 && i % 2 == 0))
                continue;
            uint8_t* data = reinterpret_cast<uint8_t*>(1);
            uint32_t size = 7;
            int r = reader.Read(&data, &size);
            EXPECT_EQ(r, lookups[i].result);
            EXPECT_EQ(data == nullptr, lookups[i].nullData);
            if (data) {
                EXPECT_EQ(std::vector<uint8_t>(data, data + size), lookups[i].bytes);
                std::free(data);
            }
        }
        EXPECT_FALSE(reader.Next());
        EXPECT_FALSE(reader.Next());
    }
}

// Puts the CRC of the header at `start` (HEAD_SIZE bytes) back after an edit.
void Reseal(std::vector<uint8_t>& bytes, size_t start)
{
    size_t headSize = bytes[start + 5] | bytes[start + 6] << 8;
    uint32_t crc = Crc32(bytes.data() + start + 2, headSize - 2);
    bytes[start] = static_cast<uint8_t>(crc);
    bytes[start + 1] = static_cast<uint8_t>(crc >> 8);
}

// A block that is neither a file nor the main header, with `data` after its 7 + 4 bytes.
void AddBlock(RawArchive& raw, uint8_t type, const std::vector<uint8_t>& data)
{
    size_t start = raw.bytes.size();
    raw.Put(0, 2);
    raw.bytes.push_back(type);
    raw.Put(0x8000, 2);
    raw.Put(11, 2);
    raw.Put(data.size(), 4);
    raw.Seal(start);
    raw.bytes.insert(raw.bytes.end(), data.begin(), data.end());
}

} // namespace

TEST(ArchiveReader, EveryExpectedRowHolds)
{
    std::filesystem::path dir = testpaths::SharedTestData("rar");
    if (dir.empty())
        GTEST_SKIP() << "shared test data absent";
    auto rows = ReadExpected(dir / "expected.tsv");
    ASSERT_GT(rows.size(), 50u);
    std::map<std::string, std::vector<uint8_t>> archives;
    for (const auto& row : rows) {
        const std::string& file = row.at("archive");
        const std::string& name = row.at("name");
        SCOPED_TRACE(file + " : " + name);
        if (!archives.count(file))
            archives[file] = archtest::ReadBytes(dir / file);
        const std::vector<uint8_t>& archive = archives[file];

        // The header fields as listed.
        std::vector<std::string> names;
        auto entries = List(archive, names);
        // A Unicode name (flag 0x200) is listed and found by the ASCII form before its zero.
        auto it = std::find(names.begin(), names.end(), name);
        ASSERT_NE(it, names.end());
        const ArchiveEntryInfo& e = entries[static_cast<size_t>(it - names.begin())];
        EXPECT_EQ(e.unpVer, std::stoul(row.at("unp_ver")));
        EXPECT_EQ(e.method, std::stoul(row.at("method"), nullptr, 16));
        EXPECT_EQ(e.flags, std::stoul(row.at("flags"), nullptr, 16));
        EXPECT_EQ(e.packSize, std::stoul(row.at("pack_size")));
        EXPECT_EQ(e.unpSize, std::stoul(row.at("unp_size")));
        EXPECT_EQ(e.fileCrc, std::stoul(row.at("crc32"), nullptr, 16));
        EXPECT_EQ(IsFolderEntry(e), row.at("kind") == "dir");

        Lookup r = Get(archive, name);
        const std::string& expect = row.at("expect");
        if (expect == "ok") {
            EXPECT_EQ(r.result, 1);
            EXPECT_EQ(archtest::Sha256(r.bytes), row.at("sha256"));
        } else if (expect == "dir") {
            EXPECT_EQ(r.result, 1);
            EXPECT_FALSE(r.nullData);
            EXPECT_TRUE(r.bytes.empty());
        } else {
            ASSERT_EQ(expect, "absent");
            EXPECT_EQ(r.result, 0);
            EXPECT_TRUE(r.nullData);
        }
    }
    // Each walk ends where the data does, but in the archive cut inside a file; the sub-block
    // of one ends the walk by design and nothing readable follows it.
    for (const auto& [file, archive] : archives) {
        SCOPED_TRACE(file);
        ArchiveWalkStatus status = Walk(archive);
        bool cut = file.find("truncated") != std::string::npos;
        EXPECT_EQ(status.Whole(), !cut);
        EXPECT_EQ(status.end, cut ? ArchiveWalkEnd::CutData
                              : file.find("subblock") != std::string::npos ? ArchiveWalkEnd::SubBlock
                                                                             : ArchiveWalkEnd::Complete);
        ExpectReaderAgreesWithLookups(archive);
    }
}

TEST(ArchiveReader, NamesMatchWithoutCaseOrSeparator)
{
    RarWriteOptions opt;
    std::vector<RarEntry> entries = {{"Data\\Scene.xml", SampleText(5000)},
                                     {"Data\\Bitmap\\Preview.bmp", SampleText(300)},
                                     {"Data\\my_file.txt", Text("under")}};
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(WriteRarArchive(entries, opt, archive, error)) << error;

    struct Case {
        const char* name;
        int entry; // -1: absent
    } cases[] = {
        {"Data\\Scene.xml", 0},         {"data/scene.XML", 0},     {"DATA_SCENE.XML", 0},
        {"Data/Bitmap/Preview.bmp", 1}, {"data\\bitmap/preview.BMP", 1},
        {"Data/my/file.txt", 2},        {"Data\\Scene.xm", -1},    {"Data\\Scene.xml2", -1},
        {"Scene.xml", -1},              {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lookup r = Get(archive, c.name);
        if (c.entry < 0) {
            EXPECT_EQ(r.result, 0);
            continue;
        }
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.bytes, entries[static_cast<size_t>(c.entry)].bytes);
    }
    // A folder entry comes back as an empty block.
    Lookup folder = Get(archive, "data/BITMAP");
    EXPECT_EQ(folder.result, 1);
    EXPECT_FALSE(folder.nullData);
    EXPECT_TRUE(folder.bytes.empty());
}

TEST(ArchiveReader, ZeroByteFilesSucceedWithAnEmptyBlock)
{
    for (uint8_t method : {uint8_t(0x30), uint8_t(0x33)}) {
        RawArchive raw;
        raw.AddFile("empty.txt", {}, 0, 0, method);
        Lookup r = Get(raw.bytes, "empty.txt");
        EXPECT_EQ(r.result, 1);
        EXPECT_FALSE(r.nullData); // a real block even where malloc(0) would return null
        EXPECT_TRUE(r.bytes.empty());
    }
}

// Each damaged archive below also holds good entries that must still load.
TEST(ArchiveReader, DamageFailsOnlyItsOwnEntry)
{
    std::vector<uint8_t> good = SampleText(20000);
    std::vector<uint8_t> packedGood = PackRar20(good.data(), good.size());
    uint32_t goodCrc = Crc32(good.data(), good.size());
    std::vector<uint8_t> stored = Text("stored content");

    struct Case {
        const char* what;
        std::function<void(RawArchive&)> addBad; // adds the damaged entry "bad"
        bool laterEntriesReachable;
    } cases[] = {
        {"compressed data byte flipped",
         [&](RawArchive& a) {
             std::vector<uint8_t> p = packedGood;
             p[p.size() / 2] ^= 0x20;
             a.AddFile("bad", p, static_cast<uint32_t>(good.size()), goodCrc, 0x33);
         },
         true},
        {"FILE_CRC wrong",
         [&](RawArchive& a) { a.AddFile("bad", packedGood, static_cast<uint32_t>(good.size()), goodCrc ^ 1, 0x33); },
         true},
        {"packed data cut short",
         [&](RawArchive& a) {
             std::vector<uint8_t> p(packedGood.begin(), packedGood.begin() + packedGood.size() / 3);
             a.AddFile("bad", p, static_cast<uint32_t>(good.size()), goodCrc, 0x33);
         },
         true},
        {"UNP_SIZE beyond what the packed data can hold",
         [&](RawArchive& a) { a.AddFile("bad", packedGood, 0xFFFFFFF0u, goodCrc, 0x33); }, true},
        {"stored UNP_SIZE larger than PACK_SIZE",
         [&](RawArchive& a) { a.AddFile("bad", stored, 0x7FFFFFFF, 0, 0x30); }, true},
        {"unpack version 29", [&](RawArchive& a) { a.AddFile("bad", packedGood, 20000, goodCrc, 0x33, 0x8080, 29); },
         true},
        {"encrypted", [&](RawArchive& a) { a.AddFile("bad", stored, 14, Crc32(stored.data(), 14), 0x30, 0x8084); },
         true},
        {"PACK_SIZE past the end of the archive",
         [&](RawArchive& a) {
             a.AddFile("bad", stored, 14, Crc32(stored.data(), 14));
             size_t header = a.bytes.size() - stored.size() - 32 - 3;
             a.bytes[header + 7 + 3] = 0x40; // PACK_SIZE += 0x40000000
         },
         false},
        {"name running past its header",
         [&](RawArchive& a) {
             a.AddFile("bad", {}, 0, 0);
             size_t header = a.bytes.size() - 32 - 3;
             a.bytes[header + 26] = 0xFF; // NAME_SIZE 0x00FF, beyond its header
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawArchive raw;
        raw.AddStored("first.txt", stored);
        raw.AddFile("packed.txt", packedGood, static_cast<uint32_t>(good.size()), goodCrc, 0x33);
        c.addBad(raw);
        raw.AddStored("last.txt", stored);

        auto start = std::chrono::steady_clock::now();
        Lookup bad = Get(raw.bytes, "bad");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(bad.result, 0);
        EXPECT_TRUE(bad.nullData);
        EXPECT_EQ(Get(raw.bytes, "first.txt").bytes, stored);
        EXPECT_EQ(Get(raw.bytes, "packed.txt").bytes, good);
        EXPECT_EQ(Get(raw.bytes, "last.txt").result, c.laterEntriesReachable ? 1 : 0);
        ExpectReaderAgreesWithLookups(raw.bytes);
    }
}

TEST(ArchiveReader, TruncationAtEveryLengthIsSafe)
{
    std::vector<uint8_t> a1 = SampleText(3000), a2 = SampleText(700);
    std::vector<RarEntry> entries = {{"a.txt", a1}, {"b.txt", a2}, {"c.txt", Text("tiny")}};
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(WriteRarArchive(entries, RarWriteOptions{}, archive, error)) << error;
    // Where each entry's data ends: the archive of the first k entries is a prefix.
    std::vector<size_t> ends;
    for (size_t k = 1; k <= entries.size(); ++k) {
        std::vector<RarEntry> first(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(k));
        std::vector<uint8_t> prefix;
        ASSERT_TRUE(WriteRarArchive(first, RarWriteOptions{}, prefix, error));
        ASSERT_TRUE(std::equal(prefix.begin(), prefix.end(), archive.begin()));
        ends.push_back(prefix.size());
    }
    for (size_t cut = 0; cut <= archive.size(); ++cut) {
        // A copy of exactly `cut` bytes: ASan sees any read past it.
        std::vector<uint8_t> t(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(cut));
        for (size_t i = 0; i < entries.size(); ++i) {
            Lookup r = Get(t, entries[i].name);
            EXPECT_EQ(r.result, cut >= ends[i] ? 1 : 0) << entries[i].name << " cut " << cut;
            if (r.result) {
                EXPECT_EQ(r.bytes, entries[i].bytes) << "cut " << cut;
            }
        }

        // The listing says where the cut fell: the entries before it are listed, a file header
        // with its 32 fixed bytes present is listed as the entry cut off.
        SCOPED_TRACE("cut " + std::to_string(cut));
        int listed = 0;
        ArchiveWalkStatus s = Walk(t, &listed);
        ArchiveWalkEnd end = ArchiveWalkEnd::Complete;
        int expectListed = 0;
        bool lastCut = false;
        size_t start = 20; // marker and main header
        if (cut < 7) {
            end = ArchiveWalkEnd::NoMarker;
        } else if (cut < 20) {
            end = ArchiveWalkEnd::BadMainHeader;
        } else {
            for (size_t i = 0; i < entries.size() && cut > start; start = ends[i++]) {
                size_t headerEnd = start + (archive[start + 5] | archive[start + 6] << 8);
                expectListed = static_cast<int>(i) + (cut - start >= 32 ? 1 : 0);
                lastCut = cut < ends[i] && cut - start >= 32;
                end = cut < headerEnd ? ArchiveWalkEnd::CutHeader
                                      : cut < ends[i] ? ArchiveWalkEnd::CutData : ArchiveWalkEnd::Complete;
                if (cut <= ends[i])
                    break;
            }
        }
        EXPECT_EQ(s.end, end);
        EXPECT_EQ(s.Whole(), cut == archive.size() || cut == 20 || std::count(ends.begin(), ends.end(), cut));
        EXPECT_EQ(s.lastCut, lastCut);
        EXPECT_EQ(s.unreached, 0);
        if (!s.NotAnArchive()) {
            EXPECT_EQ(listed, expectListed);
            EXPECT_EQ(s.offset, end == ArchiveWalkEnd::Complete ? cut : start);
        }
        ExpectReaderAgreesWithLookups(t);
    }
}

// Damage in the middle of the chain: the walk stops, and the file headers lying after the
// stop are counted as lost.
TEST(ArchiveReader, ListingCountsTheEntriesAWalkCannotReach)
{
    std::vector<uint8_t> content = Text("some content");
    auto entries = [&](RawArchive& raw, const char* prefix, int n) {
        for (int i = 0; i < n; ++i)
            raw.AddStored(std::string(prefix) + std::to_string(i), content);
    };
    struct Case {
        const char* what;
        std::function<void(RawArchive&)> make;
        ArchiveWalkEnd end;
        int listed;
        int unreached;
        bool whole;
    } cases[] = {
        {"two entries", [&](RawArchive& r) { entries(r, "a", 2); }, ArchiveWalkEnd::Complete, 2, 0, true},
        {"no entries", [&](RawArchive&) {}, ArchiveWalkEnd::Complete, 0, 0, true},
        {"end-of-archive block",
         [&](RawArchive& r) {
             entries(r, "a", 2);
             r.bytes.insert(r.bytes.end(), {0x3D, 0x7B, 0x7B, 0x00, 0x40, 0x07, 0x00});
         },
         ArchiveWalkEnd::Complete, 2, 0, true},
        {"block header of 3 bytes",
         [&](RawArchive& r) {
             entries(r, "a", 2);
             r.bytes.insert(r.bytes.end(), {0, 0, 0x74, 0, 0x80, 3, 0});
             entries(r, "b", 3);
         },
         ArchiveWalkEnd::BadHeader, 2, 3, false},
        {"sub-block before entries",
         [&](RawArchive& r) {
             entries(r, "a", 1);
             AddBlock(r, 0x77, Text("owner"));
             entries(r, "b", 2);
         },
         ArchiveWalkEnd::SubBlock, 1, 2, false},
        {"sub-block and recovery data at the end",
         [&](RawArchive& r) {
             entries(r, "a", 2);
             AddBlock(r, 0x77, Text("owner"));
             AddBlock(r, 0x78, std::vector<uint8_t>(600, 0x74));
         },
         ArchiveWalkEnd::SubBlock, 2, 0, true},
        {"PACK_SIZE past the end",
         [&](RawArchive& r) {
             entries(r, "a", 1);
             size_t header = r.bytes.size();
             entries(r, "b", 1);
             r.bytes[header + 10] = 0x40;
             Reseal(r.bytes, header);
             entries(r, "c", 4);
         },
         ArchiveWalkEnd::CutData, 2, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawArchive raw;
        c.make(raw);
        int listed = 0;
        ArchiveWalkStatus s = Walk(raw.bytes, &listed);
        EXPECT_EQ(s.end, c.end);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(s.unreached, c.unreached);
        EXPECT_EQ(s.Whole(), c.whole);
        EXPECT_FALSE(s.NotAnArchive());
        ExpectReaderAgreesWithLookups(raw.bytes);
    }
}

TEST(ArchiveReader, EverySingleByteChangeIsSafe)
{
    std::vector<uint8_t> text = SampleText(1500);
    std::vector<RarEntry> entries = {{"Data\\a.txt", text}, {"Data\\b.bin", Text("0123456789")}};
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(WriteRarArchive(entries, RarWriteOptions{}, archive, error)) << error;
    for (size_t i = 0; i < archive.size(); ++i) {
        for (uint8_t flip : {uint8_t(0x01), uint8_t(0x80), uint8_t(0xFF)}) {
            std::vector<uint8_t> t = archive;
            t[i] ^= flip;
            for (const RarEntry& e : entries) {
                Lookup r = Get(t, e.name);
                // Success always means the right bytes: the CRC guards every file.
                if (r.result) {
                    EXPECT_EQ(r.bytes, e.bytes) << "byte " << i;
                }
            }
            if (flip == 0x80)
                ExpectReaderAgreesWithLookups(t);
        }
    }
}

// Hand-made streams for the decoder's own faults.
namespace {

// A table block header and 19 bit-length code lengths where only the given two symbols have
// length 1 (code 0 for the smaller symbol, 1 for the larger).
void BitLengthCode(Bits& b, int symA, int symB)
{
    b.Put(0, 2);
    for (int i = 0; i < 19; ++i)
        b.Put(i == symA || i == symB ? 1 : 0, 4);
}

} // namespace

TEST(ArchiveReader, MalformedStreamsFailQuickly)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> packed;
    };
    std::vector<Case> cases;
    {
        // Bit-length symbol 16 (repeat the previous length) at the first position.
        Bits b;
        BitLengthCode(b, 0, 16);
        b.Put(1, 1);
        b.Put(0, 2);
        cases.push_back({"repeat at position 0", b.Done()});
    }
    {
        // Literal table holding only 256 ("repeat the last copy", still of length 0) and 257:
        // every symbol makes no progress, and the stream ends at once.
        Bits b;
        BitLengthCode(b, 0, 1);
        for (int i = 0; i < 374; ++i)
            b.Put(i == 256 || i == 257 ? 1 : 0, 1);
        cases.push_back({"symbols without progress", b.Done()});
    }
    {
        // Only new-table symbols, each followed by the same table again, to the end of data.
        Bits b;
        BitLengthCode(b, 0, 1);
        for (int i = 0; i < 374; ++i)
            b.Put(i == 269 || i == 270 ? 1 : 0, 1);
        cases.push_back({"endless table blocks", b.Done()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawArchive raw;
        raw.AddFile("bad", c.packed, 100000, 0x12345678, 0x33);
        raw.AddStored("good", Text("fine"));
        auto start = std::chrono::steady_clock::now();
        Lookup r = Get(raw.bytes, "bad");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(Get(raw.bytes, "good").bytes, Text("fine"));
    }
}

// A solid archive made by hand: the literal table codes byte b as the 9-bit value b, symbol
// 270 (a 3-byte copy) as 256, and the one distance symbol 8 (17 + 3 bits) as a single 0 bit.
// The second file continues the stream: no table block, and it copies from the first file.
TEST(ArchiveReader, SolidContinuationKeepsTheWindowAndTables)
{
    auto literalBits = [](Bits& b, const std::string& s) {
        for (unsigned char c : s)
            b.Put(c, 9);
    };
    // Bit-length code: symbol 9 (length 9) is "0", symbol 0 is "10", symbol 1 is "11".
    Bits first;
    first.Put(0, 2);
    for (int i = 0; i < 19; ++i)
        first.Put(i == 9 ? 1 : (i == 0 || i == 1) ? 2 : 0, 4);
    for (int i = 0; i < 374; ++i) {
        if (i < 256 || i == 270)
            first.Put(0, 1); // length 9
        else if (i == 298 + 8)
            first.Put(3, 2); // length 1
        else
            first.Put(2, 2); // length 0
    }
    const std::string one = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    literalBits(first, one);
    Bits second;
    literalBits(second, "xy");
    // 28 bytes are in the window when the copy starts; distance 17 + 2 reaches back to 'J'.
    second.Put(256, 9);
    second.Put(0, 1);
    second.Put(2, 3);
    const std::string two = "xyJKL";

    std::vector<uint8_t> oneBytes = Text(one), twoBytes = Text(two);
    RawArchive raw(0x08);
    raw.AddFile("one.txt", first.Done(), 26, Crc32(oneBytes.data(), oneBytes.size()), 0x33);
    raw.AddFile("two.txt", second.Done(), 5, Crc32(twoBytes.data(), twoBytes.size()), 0x33, 0x8090);
    EXPECT_EQ(Get(raw.bytes, "one.txt").bytes, oneBytes);
    EXPECT_EQ(Get(raw.bytes, "two.txt").bytes, twoBytes);
    ExpectReaderAgreesWithLookups(raw.bytes);
    {
        // An encrypted file between them is still decoded into the stream by every later
        // lookup; an unsupported version there fails every later lookup.
        for (uint8_t version : {uint8_t(20), uint8_t(29)}) {
            RawArchive mixed(0x08);
            mixed.AddFile("one.txt", first.Done(), 26, Crc32(oneBytes.data(), oneBytes.size()), 0x33);
            mixed.AddFile("locked", second.Done(), 5, 0, 0x33, 0x8094, version);
            mixed.AddFile("two.txt", second.Done(), 5, 0, 0x33, 0x8090);
            mixed.AddStored("plain.txt", Text("plain"));
            EXPECT_EQ(Get(mixed.bytes, "locked").result, 0);
            EXPECT_EQ(Get(mixed.bytes, "plain.txt").result, version == 20 ? 1 : 0);
            ExpectReaderAgreesWithLookups(mixed.bytes);
        }
    }

    // Without the solid flag the second file starts from an empty state and fails its CRC.
    raw.bytes[7 + 3] = 0;
    raw.Seal(7);
    EXPECT_EQ(Get(raw.bytes, "two.txt").result, 0);
    EXPECT_EQ(Get(raw.bytes, "one.txt").bytes, oneBytes);
}

TEST(ArchiveReader, NotAnArchive)
{
    std::vector<uint8_t> empty, tiny = Text("Rar!"), noMain = Text("Rar!\x1A\x07");
    noMain.push_back(0);
    for (const auto& a : {empty, tiny, noMain}) {
        EXPECT_EQ(Get(a, "x").result, 0);
        std::vector<std::string> names;
        EXPECT_TRUE(List(a, names).empty());
        EXPECT_TRUE(Walk(a).NotAnArchive());
    }
    // Text is walked from offset 7 as lookups do, but it is no archive; nor is an archive whose
    // main header fails its CRC or is of another type.
    EXPECT_EQ(Walk(Text("root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin\n")).end,
              ArchiveWalkEnd::NoMarker);
    RawArchive raw;
    raw.AddStored("a.txt", Text("a"));
    EXPECT_EQ(Walk(raw.bytes).end, ArchiveWalkEnd::Complete);
    std::vector<uint8_t> badCrc = raw.bytes;
    badCrc[7] ^= 1;
    EXPECT_EQ(Walk(badCrc).end, ArchiveWalkEnd::BadMainHeader);
    std::vector<uint8_t> wrongType = raw.bytes;
    wrongType[9] = 0x74;
    Reseal(wrongType, 7);
    EXPECT_EQ(Walk(wrongType).end, ArchiveWalkEnd::BadMainHeader);
    MediaArchive none;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(GetArchivedFile(&data, &size, "x", none, ""), 0);
    ArchiveEntryInfo* list = reinterpret_cast<ArchiveEntryInfo*>(1);
    EXPECT_EQ(ListArchivedFiles(none, &list), 0);
    EXPECT_EQ(list, nullptr);
}
