// Writes the archive fuzzer's seeds: small archives from our own writer (stored and packed,
// folders, text, binary and repeats) and copies of the shared test archives when present.
#include "archive/RarWriter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

static void Save(const fs::path& p, const std::vector<uint8_t>& v)
{
    // Writes the bytes unchanged in binary mode; the temporary stream closes at the end of the
    // statement.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size()));
}

int main(int argc, char** argv)
{
    // Without an output folder the program exits with 2.
    if (argc < 2)
        return 2;
    fs::path out = argv[1];
    fs::create_directories(out);

    // Lines of markup grow the text past 3000 bytes; names repeat every 17 lines, so a packer
    // finds matches.
    std::string text;
    for (int i = 0; text.size() < 3000; ++i)
        text += "<Node type=\"Model\" name=\"tree" + std::to_string(i % 17) + "\"/>\r\n";
    std::vector<uint8_t> binary(2000);
    uint32_t x = 1;
    // In each 64-byte span the first 32 bytes are a constant run of i/64 and the rest take the top
    // byte of a linear congruential sequence: runs mixed with noise.
    for (size_t i = 0; i < binary.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        binary[i] = static_cast<uint8_t>(i % 64 < 32 ? i / 64 : x >> 24);
    }
    // Backslash folder paths, an empty file and a 400-byte run of 'a' cover folders, zero size and
    // long repeats.
    std::vector<voxra::RarEntry> entries = {
        {"Data\\Scene.xml", std::vector<uint8_t>(text.begin(), text.end())},
        {"Data\\Meshes\\m.emd", binary},
        {"Data\\empty.txt", {}},
        {"Data\\cfg\\Text.txt", std::vector<uint8_t>(400, 'a')},
    };
    // The same entries are written once packed and once stored; if a write fails, that seed is
    // skipped.
    for (bool compress : {true, false}) {
        voxra::RarWriteOptions opt;
        opt.compress = compress;
        std::vector<uint8_t> bytes;
        std::string error;
        if (voxra::WriteRarArchive(entries, opt, bytes, error))
            Save(out / (compress ? "own-packed.rar" : "own-stored.rar"), bytes);
    }
    std::vector<voxra::RarEntry> one = {{"a", std::vector<uint8_t>(text.begin(), text.begin() + 200)}};
    std::vector<uint8_t> bytes;
    std::string error;
    if (voxra::WriteRarArchive(one, voxra::RarWriteOptions{}, bytes, error))
        Save(out / "own-one.rar", bytes);

    // An optional second argument names a folder whose .rar files of at most 100000 bytes are
    // copied in as extra seeds.
    if (argc > 2 && fs::is_directory(argv[2]))
        for (auto& e : fs::directory_iterator(argv[2]))
            if (e.path().extension() == ".rar" && fs::file_size(e.path()) <= 100000)
                fs::copy_file(e.path(), out / e.path().filename(), fs::copy_options::overwrite_existing);
    return 0;
}
