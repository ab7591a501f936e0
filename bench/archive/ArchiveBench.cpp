// Archive benchmarks (Google Benchmark): (1) our writer against `gzip -6` on one tree (size and
// MB/s of input), (2) decoding the resulting archive with our reader against libunarr in the
// same run (MB/s of output and their ratio). The tree is Debian's assimp-testmodels (mixed
// binary and text), or /usr/share/doc when that is not installed, or folders given.
//   voxra_bench_archive [--input-mb N] [--repeat N] [benchmark flags] [FOLDER...]
// Each repetition is one whole pass; the ratios use the best repetition of each side. On a
// shared machine the processor-time ratio is the steadier one.
#include "archive/MediaArchive.h"
#include "archive/RarWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unarr.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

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

// What every benchmark works on, made once in main().
struct Corpus {
    std::vector<voxra::RarEntry> entries;
    uint64_t total = 0;
    std::vector<uint8_t> archive;
    std::vector<std::string> names; // files only, in archive order
    fs::path tmp;                   // the tree's bytes as one file, for gzip
};
Corpus corpus;

// libunarr logs a warning to stderr for every stream that ends before its packed data does (ours
// end in 3 bytes of padding), some 800 lines a pass; its log has no switch, so the descriptor is
// pointed at /dev/null while it runs.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        saved = ::dup(2);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, 2);
            ::close(null);
        }
    }
    ~QuietStderr()
    {
        std::fflush(stderr);
        if (saved >= 0) {
            ::dup2(saved, 2);
            ::close(saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved;
};

void WriteOurs(benchmark::State& state)
{
    std::vector<uint8_t> archive;
    std::string error;
    for (auto _ : state)
        if (!voxra::WriteRarArchive(corpus.entries, voxra::RarWriteOptions{}, archive, error))
            state.SkipWithError(("writer failed: " + error).c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.total));
    state.counters["out_MB"] = Mb(archive.size());
}

// gzip -6 over the tree's bytes as one stream (as a .tar.gz would be), a process reading a file.
void WriteGzip(benchmark::State& state)
{
    std::string cmd = "gzip -6 -c '" + (corpus.tmp / "all.bin").string() + "' > '" + (corpus.tmp / "all.gz").string() + "'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("gzip failed");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.total));
    state.counters["out_MB"] = Mb(FileSize(corpus.tmp / "all.gz"));
}

// As the screensaver loads its data: one lookup per file.
void DecodeOurs(benchmark::State& state)
{
    voxra::MediaArchive view{corpus.archive.data(), static_cast<uint32_t>(corpus.archive.size())};
    for (auto _ : state) {
        uint64_t n = 0;
        for (const std::string& name : corpus.names) {
            uint8_t* data = nullptr;
            uint32_t size = 0;
            if (!voxra::GetArchivedFile(&data, &size, name.c_str(), view, "")) {
                state.SkipWithError(("our reader failed on " + name).c_str());
                break;
            }
            n += size;
            std::free(data);
        }
        if (n != corpus.total)
            state.SkipWithError("our reader gave a wrong byte count");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.total));
}

void DecodeUnarr(benchmark::State& state)
{
    std::vector<uint8_t> buf;
    for (auto _ : state) {
        QuietStderr quiet;
        uint64_t n = 0;
        ar_stream* s = ar_open_memory(corpus.archive.data(), corpus.archive.size());
        ar_archive* ar = s ? ar_open_rar_archive(s) : nullptr;
        if (!ar) {
            state.SkipWithError("libunarr cannot open the archive");
            ar_close(s);
            break;
        }
        while (ar_parse_entry(ar)) {
            size_t size = ar_entry_get_size(ar);
            buf.resize(size);
            if (size && !ar_entry_uncompress(ar, buf.data(), size)) {
                state.SkipWithError("libunarr failed on an entry");
                break;
            }
            n += size;
        }
        ar_close_archive(ar);
        ar_close(s);
        if (n != corpus.total)
            state.SkipWithError("libunarr gave a wrong byte count");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * corpus.total));
}

// The console report, keeping the best repetition of each benchmark, by wall and by processor
// time, for the ratios.
class BestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0)
                continue;
            double n = static_cast<double>(r.iterations);
            auto [it, added] = best.try_emplace(r.run_name.function_name, Times{r.real_accumulated_time / n, r.cpu_accumulated_time / n});
            if (!added) {
                it->second.wall = std::min(it->second.wall, r.real_accumulated_time / n);
                it->second.cpu = std::min(it->second.cpu, r.cpu_accumulated_time / n);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // MB/s of the tree's bytes in the best repetition, 0 when the benchmark did not run.
    double MbPerSecond(const std::string& name, bool cpu) const
    {
        auto it = best.find(name);
        double t = it == best.end() ? 0.0 : cpu ? it->second.cpu : it->second.wall;
        return t <= 0 ? 0.0 : Mb(corpus.total) / t;
    }

private:
    struct Times {
        double wall, cpu;
    };
    std::map<std::string, Times> best;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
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

    corpus.entries = Gather(roots, inputMb << 20, corpus.total);
    std::printf("tree: %zu files, %.1f MB from", corpus.entries.size(), Mb(corpus.total));
    for (const fs::path& r : roots)
        std::printf(" %s", r.c_str());
    std::printf("\n");
    std::string error;
    if (!voxra::WriteRarArchive(corpus.entries, voxra::RarWriteOptions{}, corpus.archive, error)) {
        std::fprintf(stderr, "writer failed: %s\n", error.c_str());
        return 1;
    }
    voxra::MediaArchive view{corpus.archive.data(), static_cast<uint32_t>(corpus.archive.size())};
    voxra::ArchiveEntryInfo* list = nullptr;
    voxra::ListArchivedFiles(view, &list);
    for (voxra::ArchiveEntryInfo* e = list; e; e = e->next)
        if (!voxra::IsFolderEntry(*e))
            corpus.names.emplace_back(e->name);
    voxra::FreeArchiveList(list);

    // gzip's sizes: the stream from its benchmark, and per file (as our non-solid archive is).
    corpus.tmp = fs::temp_directory_path() / ("voxra-bench-" + std::to_string(::getpid()));
    fs::create_directories(corpus.tmp);
    uint64_t gzipPerFile = 0;
    {
        std::ofstream all(corpus.tmp / "all.bin", std::ios::binary);
        for (const auto& e : corpus.entries) {
            all.write(reinterpret_cast<const char*>(e.bytes.data()), static_cast<std::streamsize>(e.bytes.size()));
            {
                std::ofstream f(corpus.tmp / "one.bin", std::ios::binary);
                f.write(reinterpret_cast<const char*>(e.bytes.data()), static_cast<std::streamsize>(e.bytes.size()));
            }
            std::string cmd = "gzip -6 -n -c '" + (corpus.tmp / "one.bin").string() + "' > '" +
                              (corpus.tmp / "one.gz").string() + "'";
            if (std::system(cmd.c_str()) != 0)
                return 1;
            gzipPerFile += FileSize(corpus.tmp / "one.gz");
        }
    }
    std::printf("archive %.3f MB (%.1f%% of input); gzip -6 per file %.3f MB (%.1f%%)\n\n", Mb(corpus.archive.size()),
                100.0 * static_cast<double>(corpus.archive.size()) / static_cast<double>(corpus.total),
                Mb(gzipPerFile), 100.0 * static_cast<double>(gzipPerFile) / static_cast<double>(corpus.total));

    // The decoders take turns, one pass each, so a change in the machine's load between them
    // falls on both.
    int writes = std::min(repeat, 3);
    benchmark::RegisterBenchmark("write/ours", WriteOurs)->Iterations(1)->Repetitions(writes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("write/gzip-6", WriteGzip)->Iterations(1)->Repetitions(writes)->Unit(benchmark::kMillisecond);
    for (int r = 0; r < repeat; ++r) {
        benchmark::RegisterBenchmark("decode/ours", DecodeOurs)->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("decode/libunarr", DecodeUnarr)->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    BestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    fs::remove_all(corpus.tmp);

    // gzip runs in a child process, so only wall time compares the writers.
    auto ratio = [&](const char* ours, const char* theirs, bool cpu) {
        double a = reporter.MbPerSecond(ours, cpu), b = reporter.MbPerSecond(theirs, cpu);
        if (a > 0 && b > 0)
            std::printf("  %-4s %-16s %7.1f MB/s, %-16s %7.1f MB/s: ratio %.2f\n", cpu ? "cpu" : "wall", ours, a, theirs,
                        b, a / b);
    };
    std::printf("\nbest repetition of each, MB/s of the tree's %.1f MB:\n", Mb(corpus.total));
    ratio("write/ours", "write/gzip-6", false);
    ratio("decode/ours", "decode/libunarr", false);
    ratio("decode/ours", "decode/libunarr", true);
    return 0;
}
