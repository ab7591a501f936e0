// Archive benchmarks: (1) our writer against `gzip -6` on one tree (size and MB/s of input),
// (2) decoding the resulting archive with our reader against libunarr (MB/s of output and
// their ratio). The tree is Debian's assimp-testmodels (mixed binary and text), or
// /usr/share/doc when that is not installed, or folders given on the command line.
//   voxra_bench_archive [--input-mb N] [--repeat N] [FOLDER...]
#include "archive/MediaArchive.h"
#include "archive/RarWriter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unarr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }
double Mb(uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

std::vector<uint8_t> Read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Regular files below the folders in path order, until `budget` bytes are taken.
std::vector<voxra::RarEntry> Gather(const std::vector<fs::path>& roots, uint64_t budget, uint64_t& total)
{
    std::vector<fs::path> paths;
    for (const fs::path& root : roots) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec))
                paths.push_back(it->path());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<voxra::RarEntry> entries;
    total = 0;
    for (const fs::path& p : paths) {
        if (total >= budget)
            break;
        std::vector<uint8_t> bytes = Read(p);
        total += bytes.size();
        std::string name = "Data\\" + std::to_string(entries.size()) + "_" + p.filename().string();
        entries.push_back({name, std::move(bytes)});
    }
    return entries;
}

uint64_t FileSize(const fs::path& p)
{
    std::error_code ec;
    auto n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t inputMb = 60;
    int repeat = 5;
    std::vector<fs::path> roots;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--input-mb" && i + 1 < argc)
            inputMb = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else
            roots.emplace_back(a);
    }
    if (roots.empty())
        roots.emplace_back(fs::is_directory("/usr/share/assimp") ? "/usr/share/assimp" : "/usr/share/doc");

    uint64_t total = 0;
    std::vector<voxra::RarEntry> entries = Gather(roots, inputMb << 20, total);
    std::printf("tree: %zu files, %.1f MB from", entries.size(), Mb(total));
    for (const fs::path& r : roots)
        std::printf(" %s", r.c_str());
    std::printf("\n\n");

    // ---- writer against gzip -6 ----
    std::vector<uint8_t> archive;
    std::string error;
    double best = 1e30;
    for (int r = 0; r < std::min(repeat, 3); ++r) {
        auto t0 = Clock::now();
        if (!voxra::WriteRarArchive(entries, voxra::RarWriteOptions{}, archive, error)) {
            std::fprintf(stderr, "writer failed: %s\n", error.c_str());
            return 1;
        }
        best = std::min(best, Seconds(t0, Clock::now()));
    }
    double writerMbs = Mb(total) / best;

    // gzip -6 over the same bytes: once as one stream (as a .tar.gz would be) and once per file
    // (as our non-solid archive is). Speed from the single stream, a process reading a file.
    fs::path tmp = fs::temp_directory_path() / ("voxra-bench-" + std::to_string(::getpid()));
    fs::create_directories(tmp);
    {
        std::ofstream all(tmp / "all.bin", std::ios::binary);
        for (const auto& e : entries)
            all.write(reinterpret_cast<const char*>(e.bytes.data()), static_cast<std::streamsize>(e.bytes.size()));
    }
    double gzipBest = 1e30;
    for (int r = 0; r < std::min(repeat, 3); ++r) {
        auto t0 = Clock::now();
        std::string cmd = "gzip -6 -c '" + (tmp / "all.bin").string() + "' > '" + (tmp / "all.gz").string() + "'";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "gzip failed\n");
            return 1;
        }
        gzipBest = std::min(gzipBest, Seconds(t0, Clock::now()));
    }
    uint64_t gzipStream = FileSize(tmp / "all.gz");
    uint64_t gzipPerFile = 0;
    for (const auto& e : entries) {
        {
            std::ofstream f(tmp / "one.bin", std::ios::binary);
            f.write(reinterpret_cast<const char*>(e.bytes.data()), static_cast<std::streamsize>(e.bytes.size()));
        }
        std::string cmd = "gzip -6 -n -c '" + (tmp / "one.bin").string() + "' > '" + (tmp / "one.gz").string() + "'";
        if (std::system(cmd.c_str()) != 0)
            return 1;
        gzipPerFile += FileSize(tmp / "one.gz");
    }
    fs::remove_all(tmp);

    std::printf("writer (compressed, per-file streams):\n");
    std::printf("  our archive      %10.3f MB  (%.1f%% of input)  %7.1f MB/s\n", Mb(archive.size()),
                100.0 * static_cast<double>(archive.size()) / static_cast<double>(total), writerMbs);
    std::printf("  gzip -6 per file %10.3f MB  (%.1f%% of input)\n", Mb(gzipPerFile),
                100.0 * static_cast<double>(gzipPerFile) / static_cast<double>(total));
    std::printf("  gzip -6 stream   %10.3f MB  (%.1f%% of input)  %7.1f MB/s\n", Mb(gzipStream),
                100.0 * static_cast<double>(gzipStream) / static_cast<double>(total), Mb(total) / gzipBest);
    std::printf("  size ours/gzip per file %.3f, ours/gzip stream %.3f; speed ours/gzip %.2f\n\n",
                static_cast<double>(archive.size()) / static_cast<double>(gzipPerFile),
                static_cast<double>(archive.size()) / static_cast<double>(gzipStream),
                writerMbs / (Mb(total) / gzipBest));

    // ---- decoding: our reader against libunarr ----
    voxra::MediaArchive view{archive.data(), static_cast<uint32_t>(archive.size())};
    voxra::ArchiveEntryInfo* list = nullptr;
    voxra::ListArchivedFiles(view, &list);
    std::vector<std::string> names;
    for (voxra::ArchiveEntryInfo* e = list; e; e = e->next)
        if (!voxra::IsFolderEntry(*e))
            names.emplace_back(e->name);
    voxra::FreeArchiveList(list);

    double oursBest = 1e30, unarrBest = 1e30;
    uint64_t oursBytes = 0, unarrBytes = 0;
    std::vector<uint8_t> buf;
    for (int r = 0; r < repeat; ++r) {
        auto t0 = Clock::now();
        uint64_t n = 0;
        for (const std::string& name : names) {
            uint8_t* data = nullptr;
            uint32_t size = 0;
            if (!voxra::GetArchivedFile(&data, &size, name.c_str(), view, "")) {
                std::fprintf(stderr, "our reader failed on %s\n", name.c_str());
                return 1;
            }
            n += size;
            std::free(data);
        }
        oursBest = std::min(oursBest, Seconds(t0, Clock::now()));
        oursBytes = n;

        t0 = Clock::now();
        n = 0;
        ar_stream* s = ar_open_memory(archive.data(), archive.size());
        ar_archive* ar = s ? ar_open_rar_archive(s) : nullptr;
        if (!ar) {
            std::fprintf(stderr, "libunarr cannot open the archive\n");
            return 1;
        }
        while (ar_parse_entry(ar)) {
            size_t size = ar_entry_get_size(ar);
            buf.resize(size);
            if (size && !ar_entry_uncompress(ar, buf.data(), size)) {
                std::fprintf(stderr, "libunarr failed on %s\n", ar_entry_get_name(ar));
                return 1;
            }
            n += size;
        }
        ar_close_archive(ar);
        ar_close(s);
        unarrBest = std::min(unarrBest, Seconds(t0, Clock::now()));
        unarrBytes = n;
    }
    if (oursBytes != total || unarrBytes != total) {
        std::fprintf(stderr, "decoded %llu / %llu bytes, expected %llu\n", (unsigned long long)oursBytes,
                     (unsigned long long)unarrBytes, (unsigned long long)total);
        return 1;
    }
    double ours = Mb(total) / oursBest, theirs = Mb(total) / unarrBest;
    std::printf("decoding the %.1f MB archive (%zu files, %.1f MB out), best of %d:\n", Mb(archive.size()),
                names.size(), Mb(total), repeat);
    std::printf("  our reader  %7.1f MB/s\n  libunarr    %7.1f MB/s\n  ratio ours/libunarr %.2f\n", ours, theirs,
                ours / theirs);
    return 0;
}
