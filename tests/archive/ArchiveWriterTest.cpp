// Our RAR 2.0 writer checked three ways: by our reader, by `unar` and by libunarr, which
// must all give back every file byte for byte; plus the container bytes against a golden
// archive worked out by hand and the names the writer refuses.
#include "ArchiveTestUtil.h"
#include "support/TestPaths.h"

#include "archive/Crc32.h"
#include "archive/MediaArchive.h"
#include "archive/RarWriter.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <unarr.h>

using namespace voxra;
namespace fs = std::filesystem;
using archtest::TempDir;
using Files = std::map<std::string, std::vector<uint8_t>>; // "a/b/c" -> bytes

namespace {

std::vector<uint8_t> Text(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng() >> 24);
    return v;
}

std::vector<uint8_t> Prose(size_t n, uint32_t seed)
{
    static const char* words[] = {"the ",    "scene ",  "renders ", "a ",     "terrain ", "with ",
                                  "water ",  "and ",    "sky ",     "while ", "camera ",  "tracks ",
                                  "follow ", "paths. ", "\r\n",     "<Node val=\"1\"/>\r\n"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n)
        s += words[rng() % 16];
    s.resize(n);
    return Text(s);
}

// A 24-bit BMP with a smooth gradient and a few shapes, as texture-like data.
std::vector<uint8_t> Bitmap(int w, int h)
{
    std::vector<uint8_t> v = {'B', 'M'};
    auto put = [&](uint32_t x, int n) {
        for (int i = 0; i < n; ++i)
            v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    };
    uint32_t row = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    put(54 + row * static_cast<uint32_t>(h), 4);
    put(0, 4);
    put(54, 4);
    put(40, 4);
    put(static_cast<uint32_t>(w), 4);
    put(static_cast<uint32_t>(h), 4);
    put(1, 2);
    put(24, 2);
    put(0, 4);
    put(row * static_cast<uint32_t>(h), 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            bool disc = (x - w / 2) * (x - w / 2) + (y - h / 3) * (y - h / 3) < (w / 5) * (w / 5);
            v.push_back(static_cast<uint8_t>(disc ? 30 : x * 255 / w));
            v.push_back(static_cast<uint8_t>(disc ? 200 : y * 255 / h));
            v.push_back(static_cast<uint8_t>((x ^ y) & 0x3F));
        }
        for (uint32_t p = static_cast<uint32_t>(w) * 3; p < row; ++p)
            v.push_back(0);
    }
    return v;
}

// Vertex-like records: floats that change slowly, in 32-byte strides.
std::vector<uint8_t> Mesh(size_t vertices)
{
    std::vector<uint8_t> v;
    for (size_t i = 0; i < vertices; ++i) {
        float f[8] = {static_cast<float>(i % 64), static_cast<float>(i / 64), 0.5f, 0.0f, 1.0f, 0.0f,
                      static_cast<float>(i % 64) / 64.0f, static_cast<float>(i / 64) / 64.0f};
        const auto* p = reinterpret_cast<const uint8_t*>(f);
        v.insert(v.end(), p, p + sizeof f);
    }
    return v;
}

// Repeats at chosen distances (around the decoder's length-bonus thresholds and far back in
// the window) between random filler, and runs of every length up to past the longest match.
std::vector<uint8_t> DistanceAndLengthProbe()
{
    std::vector<uint8_t> v = RandomBytes(0x220000, 11);
    std::vector<uint8_t> s = Text("0123456789abcdefghij");
    const uint32_t distances[] = {1, 2, 0x100, 0x101, 0x1FFF, 0x2000, 0x3FFFF, 0x40000, 0xF0000, 0xFFF00};
    size_t p = 64;
    for (uint32_t d : distances) {
        for (int k = 0; k < 3; ++k) // the third copy reuses the distance just sent
            std::copy(s.begin(), s.end(), v.begin() + static_cast<std::ptrdiff_t>(p + k * size_t(d)));
        p += 4096;
        s[0]++;
    }
    for (int len = 2; len <= 300; ++len) {
        v.insert(v.end(), static_cast<size_t>(len), static_cast<uint8_t>('A' + len % 26));
        v.push_back(static_cast<uint8_t>(len));
    }
    return v;
}

// Two random blocks, each repeated 600 KB later: compressible only through far distances.
std::vector<uint8_t> FarRepeats()
{
    std::vector<uint8_t> a = RandomBytes(300000, 12), b = RandomBytes(300000, 13), v;
    for (const auto* part : {&a, &b, &a, &b})
        v.insert(v.end(), part->begin(), part->end());
    return v;
}

// libunarr over an archive in memory; names with "/" between folders, folders left out.
bool UnarrExtract(const std::vector<uint8_t>& archive, Files& files)
{
    ar_stream* stream = ar_open_memory(archive.data(), archive.size());
    if (!stream)
        return false;
    ar_archive* ar = ar_open_rar_archive(stream);
    if (!ar) {
        ar_close(stream);
        return false;
    }
    bool ok = true;
    while (ar_parse_entry(ar)) {
        std::string name = ar_entry_get_name(ar);
        std::replace(name.begin(), name.end(), '\\', '/');
        std::vector<uint8_t> buf(ar_entry_get_size(ar));
        if (!buf.empty() && !ar_entry_uncompress(ar, buf.data(), buf.size())) {
            ok = false;
            break;
        }
        files[name] = std::move(buf);
    }
    ok = ok && ar_at_eof(ar);
    ar_close_archive(ar);
    ar_close(stream);
    return ok;
}

// Regular files below `root`, by "/"-joined relative name; folders go into `folders`.
Files ReadTree(const fs::path& root, std::vector<std::string>* folders = nullptr)
{
    Files files;
    for (auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).generic_string();
        if (e.is_directory()) {
            if (folders)
                folders->push_back(rel);
        } else {
            files[rel] = archtest::ReadBytes(e.path());
        }
    }
    return files;
}

Files ThroughOurReader(const std::vector<uint8_t>& archive, std::vector<std::string>* folders = nullptr)
{
    MediaArchive a{archive.data(), static_cast<uint32_t>(archive.size())};
    ArchiveEntryInfo* list = nullptr;
    ListArchivedFiles(a, &list);
    Files files;
    for (ArchiveEntryInfo* e = list; e; e = e->next) {
        std::string name = e->name;
        std::replace(name.begin(), name.end(), '\\', '/');
        if (IsFolderEntry(*e)) {
            if (folders)
                folders->push_back(name);
            continue;
        }
        uint8_t* data = nullptr;
        uint32_t size = 0;
        EXPECT_EQ(GetArchivedFile(&data, &size, e->name, a, ""), 1) << name;
        if (data)
            files[name].assign(data, data + size);
        std::free(data);
    }
    FreeArchiveList(list);
    return files;
}

void ExpectSameFiles(const Files& expected, const Files& actual, const char* who)
{
    SCOPED_TRACE(who);
    EXPECT_EQ(expected.size(), actual.size());
    for (const auto& [name, bytes] : expected) {
        auto it = actual.find(name);
        if (it == actual.end()) {
            ADD_FAILURE() << name << " missing";
            continue;
        }
        EXPECT_TRUE(it->second == bytes) << name << ": " << it->second.size() << " bytes, expected " << bytes.size();
    }
}

archtest::RunResult Unar(const fs::path& archive, const fs::path& out, const TempDir& scratch)
{
    return archtest::Run("unar -q -f -D -nr -o " + archtest::Quote(out) + " " + archtest::Quote(archive),
                         scratch.Path());
}

} // namespace

// The acceptance case: voxra-pack create of a tree with folders (one empty), a 0-byte
// file, text, an image, a mesh, random data and a file reaching across the whole window,
// compressed and stored; our reader, unar and libunarr each give every byte back.
TEST(ArchiveWriter, PackedTreeExtractsEverywhere)
{
    TempDir tmp("writer-tree");
    fs::path data = tmp / "Data";
    Files source = {
        {"Data/Scene.xml", Prose(60000, 1)},
        {"Data/empty.txt", {}},
        {"Data/cfg/settings.txt", Text("ExitOnMouseMove=1\r\nShowClock=0\r\n")},
        {"Data/Textures/ground.bmp", Bitmap(200, 150)},
        {"Data/Meshes/tree.emd", Mesh(9000)},
        {"Data/Sound/noise.raw", RandomBytes(150000, 2)},
        {"Data/Sound/far.bin", FarRepeats()},
    };
    for (const auto& [name, bytes] : source)
        archtest::WriteBytes(tmp / name, bytes);
    fs::create_directories(data / "Empty" / "Deeper");
    Files expected;
    for (const auto& [name, bytes] : source)
        expected[name] = bytes;

    for (bool store : {false, true}) {
        SCOPED_TRACE(store ? "stored" : "compressed");
        fs::path rar = tmp / (store ? "stored.rar" : "packed.rar");
        auto r = archtest::Run((testpaths::BinDir() / "voxra-pack").string() + " create " + archtest::Quote(rar) +
                                   " " + archtest::Quote(data) + (store ? " --store" : ""),
                               tmp.Path());
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<uint8_t> archive = archtest::ReadBytes(rar);

        // Our reader; folders come first and every name starts with "Data\".
        std::vector<std::string> folders;
        ExpectSameFiles(expected, ThroughOurReader(archive, &folders), "our reader");
        std::sort(folders.begin(), folders.end());
        EXPECT_EQ(folders, (std::vector<std::string>{"Data", "Data/Empty", "Data/Empty/Deeper", "Data/Meshes",
                                                     "Data/Sound", "Data/Textures", "Data/cfg"}));
        MediaArchive a{archive.data(), static_cast<uint32_t>(archive.size())};
        ArchiveEntryInfo* list = nullptr;
        ListArchivedFiles(a, &list);
        bool seenFile = false;
        for (ArchiveEntryInfo* e = list; e; e = e->next) {
            EXPECT_EQ(std::string(e->name).rfind("Data", 0), 0u);
            EXPECT_FALSE(seenFile && IsFolderEntry(*e)) << "folder after a file: " << e->name;
            seenFile = seenFile || !IsFolderEntry(*e);
            std::string name = e->name;
            // Files that do not shrink (empty, random, tiny) are stored even when compressing.
            if (store || IsFolderEntry(*e) || name == "Data\\empty.txt" || name == "Data\\Sound\\noise.raw" ||
                name == "Data\\cfg\\settings.txt")
                EXPECT_EQ(e->method, 0x30) << name;
            else
                EXPECT_EQ(e->method, 0x33) << name;
        }
        FreeArchiveList(list);

        // unar, which also recreates the empty folders.
        fs::path out = tmp / (store ? "unar-stored" : "unar-packed");
        auto u = Unar(rar, out, tmp);
        ASSERT_EQ(u.status, 0) << u.err << u.out;
        std::vector<std::string> unarFolders;
        ExpectSameFiles(expected, ReadTree(out, &unarFolders), "unar");
        EXPECT_TRUE(fs::is_directory(out / "Data" / "Empty" / "Deeper"));

        Files viaUnarr;
        EXPECT_TRUE(UnarrExtract(archive, viaUnarr));
        for (auto it = viaUnarr.begin(); it != viaUnarr.end();) // libunarr lists folders as empty entries
            it = (it->second.empty() && !expected.count(it->first)) ? viaUnarr.erase(it) : std::next(it);
        ExpectSameFiles(expected, viaUnarr, "libunarr");
    }
}

// The packer itself, forced to METHOD 0x33 even where storing would be smaller, over data
// shaped to reach every kind of symbol: literals only, short and long runs, repeated
// distances, the distance thresholds where the decoder adds to a length, far matches and
// several table blocks.
TEST(ArchiveWriter, PackedStreamsDecodeEverywhere)
{
    Files cases = {
        {"one", Text("x")},
        {"two", Text("xy")},
        {"three", Text("aaa")},
        {"zeros", std::vector<uint8_t>(300000, 0)},
        {"random", RandomBytes(70000, 3)},
        {"prose", Prose(400000, 4)},
        {"mesh", Mesh(20000)},
        {"probe", DistanceAndLengthProbe()},
    };
    // Streams ending at every bit position of their last byte: extractors read ahead of the
    // last code, and a stream cut right after it fails in unar.
    for (int i = 0; i < 48; ++i)
        cases["end" + std::to_string(i)] = i % 2 ? Prose(static_cast<size_t>(37 * i + 1), static_cast<uint32_t>(i))
                                                  : RandomBytes(static_cast<size_t>(29 * i + 1), static_cast<uint32_t>(i));
    archtest::RawArchive raw;
    for (const auto& [name, bytes] : cases) {
        std::vector<uint8_t> packed = PackRar20(bytes.data(), bytes.size());
        raw.AddFile(name, packed, static_cast<uint32_t>(bytes.size()), Crc32(bytes.data(), bytes.size()), 0x33);
    }
    ExpectSameFiles(cases, ThroughOurReader(raw.bytes), "our reader");
    Files viaUnarr;
    EXPECT_TRUE(UnarrExtract(raw.bytes, viaUnarr));
    ExpectSameFiles(cases, viaUnarr, "libunarr");

    TempDir tmp("writer-streams");
    archtest::WriteBytes(tmp / "streams.rar", raw.bytes);
    auto u = Unar(tmp / "streams.rar", tmp / "out", tmp);
    ASSERT_EQ(u.status, 0) << u.err << u.out;
    ExpectSameFiles(cases, ReadTree(tmp / "out"), "unar");

    // Compression actually happens where it can.
    auto packedSize = [&](const std::string& n) {
        return PackRar20(cases[n].data(), cases[n].size()).size();
    };
    EXPECT_LT(packedSize("zeros"), 1000u);
    EXPECT_LT(packedSize("prose"), cases["prose"].size() / 3);
    EXPECT_LT(packedSize("random"), cases["random"].size() + cases["random"].size() / 50);
}

// Container bytes for one folder and one stored file, worked out field by field.
TEST(ArchiveWriter, ContainerMatchesGoldenBytes)
{
    const uint32_t t = 0x58A14C21;
    std::vector<RarEntry> entries = {{"D\\a.txt", Text("hi"), false, t}, {"D", {}, true, t}};
    std::vector<uint8_t> out;
    std::string error;
    RarWriteOptions opt;
    opt.compress = false;
    ASSERT_TRUE(WriteRarArchive(entries, opt, out, error)) << error;
    const std::vector<uint8_t> golden = {
        0x52, 0x61, 0x72, 0x21, 0x1a, 0x07, 0x00,                         // marker
        0xcf, 0x90, 0x73, 0x00, 0x00, 0x0d, 0x00, 0, 0, 0, 0, 0, 0,       // main header
        0x82, 0x1e, 0x74, 0xe0, 0x80, 0x21, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, // folder "D"
        0x02, 0, 0, 0, 0, 0x21, 0x4c, 0xa1, 0x58, 0x14, 0x30, 0x01, 0x00, 0x10, 0, 0, 0, 'D',
        0x37, 0x21, 0x74, 0x80, 0x80, 0x27, 0x00, 0x02, 0, 0, 0, 0x02, 0, 0, 0, // file "D\a.txt"
        0x02, 0xac, 0x2a, 0x93, 0xd8, 0x21, 0x4c, 0xa1, 0x58, 0x14, 0x30, 0x07, 0x00, 0x20, 0, 0, 0,
        'D', '\\', 'a', '.', 't', 'x', 't', 'h', 'i'};
    EXPECT_EQ(out, golden);
}

TEST(ArchiveWriter, NamesAreCheckedAndFoldersImplied)
{
    struct Case {
        std::vector<std::string> names;
        bool ok;
    } cases[] = {
        {{"Data/a.txt", "Data\\B\\c.txt"}, true},
        {{""}, false},
        {{"/abs.txt"}, false},
        {{"\\abs.txt"}, false},
        {{"Data/../x.txt"}, false},
        {{"./x.txt"}, false},
        {{"Data//x.txt"}, false},
        {{"C:\\x.txt"}, false},
        {{"Data/x.txt", "DATA\\X.TXT"}, false},   // one name for every lookup
        {{"Data/x", "Data/x/y"}, false},          // a file and a folder of one name
        {{std::string(65503, 'n')}, true},        // HEAD_SIZE (32 + name) is 16 bits
        {{std::string(65504, 'n')}, false},
    };
    for (const Case& c : cases) {
        std::vector<RarEntry> entries;
        for (const std::string& n : c.names)
            entries.push_back({n, Text("z")});
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_EQ(WriteRarArchive(entries, RarWriteOptions{}, out, error), c.ok) << c.names[0].substr(0, 20);
        EXPECT_EQ(error.empty(), c.ok);
        if (c.ok) {
            MediaArchive a{out.data(), static_cast<uint32_t>(out.size())};
            uint8_t* data = nullptr;
            uint32_t size = 0;
            EXPECT_EQ(GetArchivedFile(&data, &size, c.names.back().c_str(), a, ""), 1);
            std::free(data);
        }
    }

    std::vector<RarEntry> entries = {{"Data/Meshes/m.emd", Text("m")}, {"Data/Scene.xml", Text("s")}};
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(WriteRarArchive(entries, RarWriteOptions{}, out, error));
    MediaArchive a{out.data(), static_cast<uint32_t>(out.size())};
    ArchiveEntryInfo* list = nullptr;
    ASSERT_EQ(ListArchivedFiles(a, &list), 4);
    std::vector<std::string> names;
    for (ArchiveEntryInfo* e = list; e; e = e->next) {
        names.emplace_back(e->name);
        EXPECT_EQ(e->hostOs, 2);
        EXPECT_EQ(e->unpVer, 20);
        EXPECT_EQ(e->flags, IsFolderEntry(*e) ? 0x80E0 : 0x8080);
    }
    FreeArchiveList(list);
    EXPECT_EQ(names, (std::vector<std::string>{"Data", "Data\\Meshes", "Data\\Meshes\\m.emd", "Data\\Scene.xml"}));
}
